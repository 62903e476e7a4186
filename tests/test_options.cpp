// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI options through "setoption": each option by name in any case, the
// lines refused and why, and Hash's word when it gets less than asked.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "level.h"
#include "move.h"
#include "options.h"
#include "search.h"
#include "table_cache.h"
#include "test_support.h"
#include "uci.h"
#include "uci_lines.h"

namespace {
// Carries out one line with the options at their defaults first; the
// options go back to their defaults after it.
struct UciOptions : testing::Test {
    void SetUp() override { uci_options = OPTIONS_DEFAULT; }
    void TearDown() override {
        uci_options = OPTIONS_DEFAULT;
        table_cache_resize(TABLE_HASH_DEFAULT_MB);
    }
};

// The first option whose value differs between `a` and `b`, or "" when none.
std::string option_differing(const EngineOptions &a, const EngineOptions &b) {
    for (int i = 0; i < OPTION_COUNT; i++)
        if (options_value(&a, &OPTION_ROWS[i]) != options_value(&b, &OPTION_ROWS[i]))
            return OPTION_ROWS[i].name;
    return "";
}
} // namespace

TEST_F(UciOptions, SetoptionTakesEachOptionByNameInAnyCase) {
    struct Case {
        const char *line;
        int32_t EngineOptions::*field;
        int32_t value;
    };
    const Case cases[] = {
        {"setoption name MultiPV value 3", &EngineOptions::multipv, 3},
        {"setoption name multipv value 500", &EngineOptions::multipv, 500},
        {"setoption name MultiPV value +7", &EngineOptions::multipv, 7},
        {"setoption name Ponder value true", &EngineOptions::ponder, 1},
        {"setoption name PONDER value TRUE", &EngineOptions::ponder, 1},
        {"setoption name OwnBook value false", &EngineOptions::own_book, 0},
        {"setoption name ownbook value False", &EngineOptions::own_book, 0},
        {"setoption name Move Overhead value 100", &EngineOptions::move_overhead_ms, 100},
        {"setoption name move overhead value 100", &EngineOptions::move_overhead_ms, 100},
        {"setoption  name  Move   Overhead  value  5000 ", &EngineOptions::move_overhead_ms, 5000},
        {"setoption name Max Move Time value 0", &EngineOptions::max_move_time_ms, 0},
        {"setoption name MAX MOVE TIME value 86400000", &EngineOptions::max_move_time_ms, 86400000},
        {"setoption name Draw Rules value true", &EngineOptions::draw_rules, 1},
        {"setoption name draw rules VALUE true", &EngineOptions::draw_rules, 1},
        {"setoption name Threads value 1", &EngineOptions::threads, 1},
        {"setoption name UCI_LimitStrength value true", &EngineOptions::limit_strength, 1},
        {"setoption name uci_limitstrength value TRUE", &EngineOptions::limit_strength, 1},
        {"setoption name UCI_Elo value 800", &EngineOptions::elo, 800},
        {"setoption name uci_elo value 1350", &EngineOptions::elo, 1350},
        {"setoption name UCI_Chess960 value true", &EngineOptions::chess960, 1},
        {"setoption name uci_chess960 value TRUE", &EngineOptions::chess960, 1},
    };
    for (const Case &c : cases) {
        execute("setoption name UCI_Chess960 value false");
        uci_options = OPTIONS_DEFAULT;
        EXPECT_EQ(execute(c.line), "") << c.line;
        EXPECT_EQ(uci_options.*c.field, c.value) << c.line;
        // Nothing else moved.
        EngineOptions expected = OPTIONS_DEFAULT;
        expected.*c.field = c.value;
        EXPECT_EQ(option_differing(uci_options, expected), "") << c.line;
        // The castling text follows the option.
        EXPECT_EQ(move_chess960(), uci_options.chess960) << c.line;
    }
    execute("setoption name UCI_Chess960 value false");
    // A button needs no value; one after it means nothing.
    uci_options = OPTIONS_DEFAULT;
    for (const char *line : {"setoption name Clear Hash", "setoption name CLEAR HASH",
                             "setoption name clear hash value now"}) {
        EXPECT_EQ(execute(line), "") << line;
        EXPECT_EQ(option_differing(uci_options, OPTIONS_DEFAULT), "") << line;
    }
}

TEST_F(UciOptions, BadSetoptionSaysWhyAndChangesNothing) {
    const std::string hash_past = std::to_string(TABLE_HASH_MAX_MB + 1);
    const std::string threads_past = std::to_string(search_max_threads() + 1);
    const std::vector<std::string> lines = {
        // Names: none, unknown, near misses.
        "setoption",
        "setoption name",
        "setoption Hash value 16",
        "setoption name value 3",
        "setoption name Foo value 1",
        "setoption name Hashes value 16",
        "setoption name Move value 100",
        "setoption name MoveOverhead value 100",
        // Values: missing, empty, malformed.
        "setoption name MultiPV",
        "setoption name MultiPV value",
        "setoption name MultiPV value 3x",
        "setoption name MultiPV value 3 4",
        "setoption name MultiPV value -",
        "setoption name MultiPV value 0x10",
        "setoption name Ponder",
        "setoption name Ponder value yes",
        "setoption name Ponder value 1",
        "setoption name Draw Rules value true false",
        "setoption name UCI_Chess960 value 1",
        "setoption name UCI Chess960 value true",
        // Out of range, at both ends.
        "setoption name MultiPV value 0",
        "setoption name MultiPV value 501",
        "setoption name MultiPV value 99999999999999999999999",
        "setoption name Move Overhead value -1",
        "setoption name Move Overhead value 5001",
        "setoption name Max Move Time value -1",
        "setoption name Max Move Time value 86400001",
        "setoption name Hash value 0",
        "setoption name Hash value " + hash_past,
        "setoption name Threads value 0",
        "setoption name Threads value " + threads_past,
        "setoption name UCI_LimitStrength value 1",
        "setoption name UCI Elo value 1200",
        "setoption name UCI_Elo value 799",
        "setoption name UCI_Elo value " + std::to_string(LEVEL_ELO_MAX + 1),
        "setoption name UCI_Elo value 1200.5",
    };
    for (const std::string &line : lines) {
        std::string out = execute(line);
        EXPECT_EQ(out.rfind("info string ", 0), 0u) << line << ": " << out;
        EXPECT_EQ(split_lines(out).size(), 1u) << line << ": " << out;
        EXPECT_EQ(option_differing(uci_options, OPTIONS_DEFAULT), "") << line;
    }
}

TEST_F(UciOptions, HashSaysWhenItGetsLessThanAsked) {
    for (int64_t mib : {int64_t{1}, int64_t{3}, TABLE_HASH_DEFAULT_MB, int64_t{24}}) {
        std::string out = execute("setoption name Hash value " + std::to_string(mib));
        EXPECT_EQ(uci_options.hash_mb, mib);
        // The same request again gives what the option got.
        int64_t used = table_cache_resize(mib);
        std::string expected = used < mib
                                   ? "info string Hash: " + std::to_string(mib) +
                                         " MiB asked for, " + std::to_string(used) + " MiB used\n"
                                   : "";
        EXPECT_EQ(out, expected) << mib;
    }
}
