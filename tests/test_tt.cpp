// SPDX-License-Identifier: GPL-3.0-or-later
// The Modern search's table: what a store gives back, what a later store of
// the same key keeps, which entry of a full bucket goes, and the table
// emptied, resized and counted.

#include <gtest/gtest.h>

#include <cstdint>

#include "tt.h"

namespace {
struct Tt : testing::Test {
    void SetUp() override {
        tt_resize(1);
        tt_clear();
    }
    void TearDown() override { tt_free(); }
};

// Keys of one bucket: the bucket is picked by the key's high bits, so keys
// that differ only in their low bits share it.
uint64_t bucket_key(int i) {
    return 0x123456789ABC0000ull + static_cast<uint64_t>(i);
}
} // namespace

TEST_F(Tt, StoresAndProbes) {
    const Move move{12, 28, 0};
    tt_store(bucket_key(0), 7, -31990, 45, TT_LOWER, &move);
    TtHit hit{};
    ASSERT_TRUE(tt_probe(bucket_key(0), &hit));
    EXPECT_EQ(hit.move.src, 12);
    EXPECT_EQ(hit.move.dst, 28);
    EXPECT_EQ(hit.depth, 7);
    EXPECT_EQ(hit.score, -31990);
    EXPECT_EQ(hit.eval, 45);
    EXPECT_EQ(hit.bound, TT_LOWER);
    EXPECT_FALSE(tt_probe(bucket_key(1), &hit));
    // The quiescence search's depths fit too.
    const Move none{0, 0, 0};
    tt_store(bucket_key(2), -1, 3, 3, TT_UPPER, &none);
    ASSERT_TRUE(tt_probe(bucket_key(2), &hit));
    EXPECT_EQ(hit.depth, -1);
    tt_clear();
    EXPECT_FALSE(tt_probe(bucket_key(0), &hit));
}

TEST_F(Tt, ASecondStoreOfAKey) {
    struct Case {
        const char *what;
        int depth, bound;
        Move move;
        int kept_depth; // the depth found after it
        int kept_src;   // the move's source found after it
    } cases[] = {
        {"deeper replaces", 9, TT_UPPER, {1, 2, 0}, 9, 1},
        {"no move keeps the old move", 9, TT_UPPER, {0, 0, 0}, 9, 12},
        {"a much shallower bound is dropped", 2, TT_UPPER, {1, 2, 0}, 8, 12},
        {"a shallower exact score replaces", 2, TT_EXACT, {1, 2, 0}, 2, 1},
        {"a little shallower replaces", 6, TT_LOWER, {1, 2, 0}, 6, 1},
    };
    for (const Case &c : cases) {
        tt_clear();
        const Move first{12, 28, 0};
        tt_store(bucket_key(0), 8, 10, 10, TT_EXACT, &first);
        tt_new_search(); // the rules hold across searches as well
        tt_store(bucket_key(0), c.depth, 20, 20, c.bound, &c.move);
        TtHit hit{};
        ASSERT_TRUE(tt_probe(bucket_key(0), &hit)) << c.what;
        EXPECT_EQ(hit.depth, c.kept_depth) << c.what;
        EXPECT_EQ(hit.move.src, c.kept_src) << c.what;
    }
}

TEST_F(Tt, AFullBucketLosesItsShallowestOldestEntry) {
    const Move move{1, 2, 0};
    // Four entries fill the bucket; the shallow one of an old search goes first.
    tt_store(bucket_key(0), 10, 0, 0, TT_EXACT, &move);
    tt_store(bucket_key(1), 3, 0, 0, TT_EXACT, &move);
    tt_new_search();
    tt_store(bucket_key(2), 4, 0, 0, TT_EXACT, &move);
    tt_store(bucket_key(3), 2, 0, 0, TT_EXACT, &move);
    tt_store(bucket_key(4), 1, 0, 0, TT_EXACT, &move);
    TtHit hit{};
    EXPECT_TRUE(tt_probe(bucket_key(0), &hit));
    EXPECT_FALSE(tt_probe(bucket_key(1), &hit));
    for (int i = 2; i <= 4; i++) EXPECT_TRUE(tt_probe(bucket_key(i), &hit)) << i;
}

TEST_F(Tt, SizeAndFill) {
    EXPECT_EQ(tt_resize(4), 4);
    EXPECT_EQ(tt_mib(), 4);
    EXPECT_EQ(tt_hashfull(), 0);
    // Four keys in each of the first 250 buckets, the ones hashfull counts.
    const Move move{1, 2, 0};
    const uint64_t buckets = uint64_t{4} << 20 >> 6;
    const uint64_t span = ~uint64_t{0} / buckets; // the keys of one bucket
    for (uint64_t b = 0; b < 250; b++)
        for (uint64_t i = 0; i < 4; i++)
            tt_store(span * b + span / 2 + i, 5, 0, 0, TT_EXACT, &move);
    EXPECT_EQ(tt_hashfull(), 1000);
    tt_new_search();
    EXPECT_EQ(tt_hashfull(), 0); // only this search's entries count
    tt_free();
    TtHit hit{};
    EXPECT_FALSE(tt_probe(1, &hit));
    EXPECT_EQ(tt_mib(), 0);
}
