// SPDX-License-Identifier: GPL-3.0-or-later
// The clock rule: the budget of a move from the clock, the increment and the
// moves to go, and the deadline of an explicit limit.

#include <gtest/gtest.h>

#include <cstdint>

#include "timeman.h"

TEST(Go, ClockBudget) {
    struct Case {
        int64_t time, inc, movestogo;
        int budget;
    };
    const Case cases[] = {
        {10000, 0, 0, 331},    // (10000 - 50) / 30
        {10000, 100, 0, 406},  // plus three quarters of the increment
        {1000, 10, 0, 38},     // 950 / 30 + 7
        {60000, 600, 0, 2448}, // 59950 / 30 + 450
        {10000, 0, 40, 248},   // 9950 / 40
        {10000, 0, 1, 4975},   // the last move before the control: half of what is left
        {10000, 0, 500, 199},  // movestogo counts as 50 at most
        {200, 1000, 0, 75},    // a large increment never spends more than half the clock
        {60, 0, 0, 1},         // nearly out of time: answer at once
        {0, 0, 0, 1},
        {-500, 100, 0, 1},  // a clock already past zero
        {10000, 3, 0, 333}, // floor(3 * 3 / 4) = 2 of the increment
        // The ends of the 64-bit range: nothing overflows.
        {INT64_MIN, INT64_MAX, INT64_MIN, 1},
        {1, INT64_MAX, 0, 1},
        {INT64_MAX, INT64_MAX, INT64_MAX, INT32_MAX},
        {INT64_MAX, 0, 0, INT32_MAX},
        {2000, INT64_MAX, 0, 975}, // half of what is left
    };
    for (const Case &c : cases)
        EXPECT_EQ(time_clock_budget(c.time, c.inc, c.movestogo), c.budget)
            << c.time << " " << c.inc << " " << c.movestogo;
    // The explicit deadline: 20 ms early, or a tenth for short limits.
    EXPECT_DOUBLE_EQ(time_deadline(4.0), 3.98);
    EXPECT_DOUBLE_EQ(time_deadline(0.1), 0.09);
}
