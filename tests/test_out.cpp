// SPDX-License-Identifier: GPL-3.0-or-later
// The checked output (src/out.cpp): a "readyok" from another thread never
// lands inside a line; it goes out after the line end that closes the open
// line, or at once when none is open.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "out.h"

TEST(Out, ReadyokWaitsForTheEndOfTheOpenLine) {
    // Each step is a write ("w:" and its text) or an answer ("ready"); the
    // command ends after the last.
    struct Case {
        const char *name;
        std::vector<std::string> steps;
        const char *printed;
    } cases[] = {
        {"no line open", {"ready", "w:info depth 1\n"}, "readyok\ninfo depth 1\n"},
        {"a line written in pieces",
         {"w:info", "ready", "w: pv e2e4", "w:\n"},
         "info pv e2e4\nreadyok\n"},
        {"after the last line end of a write",
         {"w:PPPP", "ready", "w:PPPP\n\nrnbq"},
         "PPPPPPPP\n\nreadyok\nrnbq\n"},
        {"a tally ending in a carriage return",
         {"w:1 of 1 passed.\r", "ready", "w:  2) PASS\n"},
         "1 of 1 passed.\r  2) PASS\nreadyok\n"},
        {"the tally standing when its command ends",
         {"w:2 of 2 passed.\r", "ready", "ready"},
         "2 of 2 passed.\r\nreadyok\nreadyok\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        for (const std::string &step : c.steps) {
            if (step == "ready")
                out_ready();
            else
                out_write(step.data() + 2, step.size() - 2);
        }
        out_end_line(); // as the command loop does after every command
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}
