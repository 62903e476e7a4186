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

// The Modern budget: a soft limit of the clock shared over the moves to go
// with most of the increment, a hard one a few times longer but within a
// share of the clock that grows as the control nears; both at least 1 ms.
TEST(Go, ModernBudget) {
    struct Case {
        int64_t time, inc, movestogo;
        double soft, hard;
    } cases[] = {
        {10000, 100, 0, 0.473, 2.1285},    // 9950 / 25 + 75; 4.5 soft
        {10000, 0, 0, 0.398, 1.791},       // sudden death
        {60000, 0, 40, 1.49875, 6.744375}, // 59950 / 40
        {10000, 0, 1, 7.96, 7.96},         // one move to go: 0.8 of the clock
        {10000, 0, 2, 4.975, 4.975},       // two: half, soft capped by hard
        {1000, 1000, 0, 0.285, 0.285},     // a large increment on a short clock
        {40, 0, 0, 0.001, 0.001},          // less than the reserve
        {0, 0, 0, 0.001, 0.001},
        {10000, 0, 500, 0.199, 0.8955}, // more than 50 moves count as 50
    };
    for (const Case &c : cases) {
        double soft = -1, hard = -1;
        time_modern_budget(c.time, c.inc, c.movestogo, &soft, &hard);
        EXPECT_NEAR(soft, c.soft, 1e-9) << c.time << " " << c.inc << " " << c.movestogo;
        EXPECT_NEAR(hard, c.hard, 1e-9) << c.time << " " << c.inc << " " << c.movestogo;
        EXPECT_LE(soft, hard);
    }
}
