// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The positions of `tarvolin bench`, in the order it searches them. The total
// node count of a bench run is the search's signature, so any change to this
// list changes it (see the README on updating it).

// The FEN texts (first four fields), one per position.
extern const char *const BENCH_POSITIONS[];
// The number of rows of BENCH_POSITIONS.
extern const int BENCH_POSITION_COUNT;
