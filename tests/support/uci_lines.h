// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers the tests of the UCI loop share, in this process and through the
// engine process: carrying out one line, the answer to "uci", long games.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "board.h"
#include "search.h"
#include "table_cache.h"
#include "test_support.h"
#include "uci.h"

// Carries out one command line in this process; returns what it printed.
inline std::string execute(const std::string &line, int *result = nullptr) {
    std::string copy = line;
    testing::internal::CaptureStdout();
    const std::atomic<int> never{0};
    int r = uci_execute(copy.data(), &never);
    std::string out = testing::internal::GetCapturedStdout();
    if (result) *result = r;
    return out;
}

// Returns the starting position.
inline Board start_position() {
    Board b;
    board_reset(&b);
    return b;
}

// A game of `plies` random legal moves from the start that never runs out of moves.
inline std::vector<std::string> long_game(int plies) {
    Board end;
    return random_game(start_position(), plies, 1, &end);
}

// Returns the moves joined by single blanks.
inline std::string joined(const std::vector<std::string> &moves) {
    std::string out;
    for (const std::string &m : moves) out += (out.empty() ? "" : " ") + m;
    return out;
}

// The whole answer to "uci", with this build's maxima.
inline std::string uci_answer() {
    std::string out = "id name Tarvolin\nid author Brenvik\n";
    out += "option name Hash type spin default 16 min 1 max ";
    out += std::to_string(TABLE_HASH_MAX_MB);
    out += "\noption name Threads type spin default 1 min 1 max ";
    out += std::to_string(search_max_threads());
    out += "\noption name MultiPV type spin default 1 min 1 max 500\n"
           "option name Ponder type check default false\n"
           "option name OwnBook type check default true\n"
           "option name Move Overhead type spin default 0 min 0 max 5000\n"
           "option name Max Move Time type spin default 4000 min 0 max 86400000\n"
           "option name Draw Rules type check default false\n"
           "option name Clear Hash type button\n"
           "option name UCI_LimitStrength type check default false\n"
           "option name UCI_Elo type spin default 1850 min 800 max 1850\n"
           "option name UCI_Chess960 type check default false\n"
           "uciok\n";
    return out;
}
