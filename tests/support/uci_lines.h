// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers the tests of the UCI loop share, in this process and through the
// engine process: carrying out one line, the answer to "uci", long games.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "board.h"
#include "options.h"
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

// The whole answer to "uci", written out from the option rows in the
// protocol's words, with this build's maxima.
inline std::string uci_answer() {
    std::string out = "id name Tarvolin\nid author Brenvik\n";
    for (int i = 0; i < OPTION_COUNT; i++) {
        const OptionRow &row = OPTION_ROWS[i];
        out += "option name " + std::string(row.name) + " type ";
        if (row.kind == OPTION_SPIN)
            out += "spin default " + std::to_string(row.fallback) + " min " +
                   std::to_string(row.min) + " max " + std::to_string(options_max(&row));
        else if (row.kind == OPTION_CHECK)
            out += std::string("check default ") + (row.fallback ? "true" : "false");
        else if (row.kind == OPTION_COMBO) {
            out += std::string("combo default ") + row.words[row.fallback];
            for (int64_t v = row.min; v <= row.max; v++) out += std::string(" var ") + row.words[v];
        } else
            out += "button";
        out += "\n";
    }
    return out + "uciok\n";
}
