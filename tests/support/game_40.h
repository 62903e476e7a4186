// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real game for the tests of the book builder and of its tree.

// A real 40-ply game (a closed Ruy Lopez), in the builder's SAN.
inline const char *const GAME_40 =
    "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 "
    "Nbd2 Bb7 Bc2 Re8 Nf1 Bf8 Ng3 g6 a4 c5 d5 c4 Bg5 h6 Be3 Nc5 Qd2 h5 Bg5 Be7";
