// SPDX-License-Identifier: GPL-3.0-or-later
// The playing levels: what each UCI_Elo makes of a search, and the choice
// among the best lines, which may never fall further below the best than the
// level's spread.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "level.h"

TEST(LevelSettings, WeakerBelowAndUnlimitedAtTheTop) {
    // The top plays at full strength.
    LevelSettings top = level_settings(LEVEL_ELO_MAX);
    EXPECT_EQ(top.nodes, 0u);
    EXPECT_EQ(top.lines, 1);
    EXPECT_EQ(top.spread, 0);
    // Settings outside the range are clamped to it.
    struct Clamp {
        int elo, as;
    };
    for (const Clamp c : {Clamp{0, LEVEL_ELO_MIN}, Clamp{-5000, LEVEL_ELO_MIN},
                          Clamp{LEVEL_ELO_MAX + 1, LEVEL_ELO_MAX}, Clamp{100000, LEVEL_ELO_MAX}}) {
        LevelSettings a = level_settings(c.elo), b = level_settings(c.as);
        EXPECT_EQ(a.nodes, b.nodes) << c.elo;
        EXPECT_EQ(a.lines, b.lines) << c.elo;
        EXPECT_EQ(a.spread, b.spread) << c.elo;
    }
    // Below the top, every step down takes nodes away and never narrows the
    // spread or the lines; a spread always has lines to choose from.
    LevelSettings above = level_settings(LEVEL_ELO_MAX - 1);
    EXPECT_GT(above.nodes, 0u);
    for (int elo = LEVEL_ELO_MAX - 2; elo >= LEVEL_ELO_MIN; elo--) {
        LevelSettings s = level_settings(elo);
        EXPECT_GT(s.nodes, 0u) << elo;
        EXPECT_LE(s.nodes, above.nodes) << elo;
        EXPECT_GE(s.spread, above.spread) << elo;
        EXPECT_GE(s.lines, above.lines) << elo;
        EXPECT_EQ(s.spread > 0, s.lines > 1) << elo;
        above = s;
    }
    EXPECT_LT(level_settings(LEVEL_ELO_MIN).nodes, level_settings(LEVEL_ELO_MAX - 1).nodes / 100);
}

TEST(LevelPick, ChoosesOnlyWithinTheSpreadAndVariesWithTheSeed) {
    struct Case {
        std::vector<int> scores;
        int spread;
        std::set<int> allowed; // the indices that may be chosen
        int varies;            // 1: more than one of them over the seeds
    };
    const Case cases[] = {
        // No choice: the best, the first of equals.
        {{10, 50, 30}, 0, {1}, 0},
        {{40, 40, 40}, 0, {0}, 0},
        {{-20}, 100, {0}, 0},
        {{}, 100, {0}, 0},
        // The spread reaches some lines, in any order of the scores.
        {{100, 90, 20}, 30, {0, 1}, 1},
        {{20, 90, 100}, 30, {1, 2}, 1},
        {{0, 0, 0, 0}, 1, {0}, 0}, // a spread of 1 adds nothing: ties go to the first
        {{0, 0, 0, 0}, 2, {0, 1, 2, 3}, 1},
        // A mate is never traded for a line far below it.
        {{99990, 150, 140}, 300, {0}, 0},
        {{-99990, -99980, 0}, 300, {2}, 0},
    };
    for (const Case &c : cases) {
        std::set<int> chosen;
        for (uint64_t seed = 0; seed < 300; seed++) {
            const int i = level_pick(c.scores.data(), static_cast<int>(c.scores.size()), c.spread,
                                     level_seed(seed * 7919, 1200, seed));
            EXPECT_TRUE(c.allowed.count(i)) << "spread " << c.spread << " chose " << i;
            chosen.insert(i);
        }
        if (c.varies) {
            // Every allowed line comes up over 300 seeds.
            EXPECT_EQ(chosen, c.allowed) << "spread " << c.spread;
        } else {
            EXPECT_EQ(chosen.size(), 1u) << "spread " << c.spread;
        }
    }
}

TEST(LevelSeed, EachSearchOfASessionDrawsAfresh) {
    // The same position at the same level draws differently search by search,
    // and differently at another level or in another position.
    std::set<uint64_t> seeds;
    for (uint64_t count = 0; count < 50; count++) seeds.insert(level_seed(0x1234, 1200, count));
    seeds.insert(level_seed(0x1234, 1250, 0));
    seeds.insert(level_seed(0x1235, 1200, 0));
    EXPECT_EQ(seeds.size(), 52u);
}
