// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <bit>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "search.h"
#include "table.h"
#include "table_cache.h"
#include "test_support.h"

namespace {
// Every rule holds alike for the small tables' whole-key slots (the tests'
// 2^10, the fuzz builds' 2^12) and the compact ones: 2^20 slots (the tag
// holds six key bits and one generation), 2^21 (three generations) and 2^23
// (fifteen).
struct TableTest : ::testing::TestWithParam<int> {
    Table table{};
    PawnTable pawns{};
    void SetUp() override {
        ASSERT_EQ(table_alloc(&table, GetParam()), 1);
        ASSERT_EQ(pawn_table_alloc(&pawns, GetParam()), 1);
    }
    void TearDown() override {
        table_free(&table);
        pawn_table_free(&pawns);
    }
};

const uint64_t K = 0x123456789abcd005ULL;
const uint64_t OTHER = 0x0fedcba99abcd005ULL; // the same slot as K in every size tested
} // namespace

TEST_P(TableTest, FreshTableAnswersNothing) {
    EXPECT_EQ(table.size, int64_t{1} << GetParam());
    EXPECT_EQ(table.mask, (uint64_t{1} << GetParam()) - 1);
    int score = 7;
    for (uint64_t key : {uint64_t{0}, K, OTHER}) {
        EXPECT_EQ(table_get(&table, key, 0, -INT32_MAX, INT32_MAX, &score), 0);
    }
    EXPECT_EQ(score, 7);
    // Every slot holds key 0, so only the key 0 finds a move (a1a1).
    Move m{1, 2, 3};
    ASSERT_EQ(table_get_move(&table, 0, &m), 1);
    EXPECT_EQ(m.src | m.dst | m.promotion, 0);
    m = Move{1, 2, 3};
    EXPECT_EQ(table_get_move(&table, K, &m), 0);
    EXPECT_EQ(m.promotion, 3); // untouched
    int value = 9;
    EXPECT_EQ(pawn_table_get(&pawns, K, &value), 0);
    EXPECT_EQ(value, 9);
}

TEST_P(TableTest, ProbeRulesByBound) {
    struct Probe {
        int depth, alpha, beta, hit;
    };
    struct Case {
        int depth, score;
        uint8_t flag;
        Probe probes[4];
    };
    const Case cases[] = {
        {5, 30, TABLE_BETA, {{5, 0, 30, 1}, {5, 0, 40, 0}, {6, 0, 30, 0}, {0, 0, 30, 1}}},
        {4, 10, TABLE_ALPHA, {{4, 10, 50, 1}, {4, 9, 50, 0}, {3, 11, 12, 1}, {5, 10, 50, 0}}},
        // An exact score answers any window, unclipped.
        {3, 55, TABLE_EXACT, {{3, -10, 10, 1}, {-2, 60, 70, 1}, {4, 0, 100, 0}, {3, 0, 1, 1}}},
    };
    for (const Case &c : cases) {
        table_set(&table, K, c.depth, c.score, c.flag);
        for (const Probe &p : c.probes) {
            int score = -1;
            EXPECT_EQ(table_get(&table, K, p.depth, p.alpha, p.beta, &score), p.hit)
                << "flag " << int(c.flag) << " probe depth " << p.depth;
            EXPECT_EQ(score, p.hit ? c.score : -1);
        }
        int score = -1;
        EXPECT_EQ(table_get(&table, OTHER, 0, -1000, 1000, &score), 0) << "another key";
        // The next case writes the same slot at a lower depth: start afresh.
        table_free(&table);
        ASSERT_EQ(table_alloc(&table, GetParam()), 1);
    }
}

TEST_P(TableTest, MoveStoreClearsTheBoundAndKeepsTheScore) {
    Move m{12, 28, 0};
    table_set(&table, K, 3, 55, TABLE_EXACT);
    table_set_move(&table, K, 3, &m);
    int score = 0;
    EXPECT_EQ(table_get(&table, K, 3, -100, 100, &score), 0);
    Move t{};
    ASSERT_EQ(table_get_move(&table, K, &t), 1);
    EXPECT_EQ(t.src, 12);
    EXPECT_EQ(t.dst, 28);
    TableSlot e = table_slot(&table, K);
    EXPECT_EQ(e.score, 55);
    EXPECT_EQ(e.flag, 0);
    // A later score store makes the slot answer again and keeps the move.
    table_set(&table, K, 3, 20, TABLE_BETA);
    EXPECT_EQ(table_get(&table, K, 3, -100, 20, &score), 1);
    EXPECT_EQ(score, 20);
    ASSERT_EQ(table_get_move(&table, K, &t), 1);
    EXPECT_EQ(t.dst, 28);
}

TEST_P(TableTest, ReplacementPrefersDepthThenTheNewer) {
    Move m{1, 18, 0}, n{6, 21, 0};
    table_set(&table, K, 3, 40, TABLE_EXACT);
    table_set_move(&table, K, 3, &m);
    table_set(&table, K, 3, 40, TABLE_EXACT);
    // Shallower stores of another key change nothing.
    table_set(&table, OTHER, 2, -5, TABLE_EXACT);
    table_set_move(&table, OTHER, 2, &n);
    int score = 0;
    EXPECT_EQ(table_get(&table, K, 3, 0, 0, &score), 1);
    EXPECT_EQ(score, 40);
    Move t{};
    EXPECT_EQ(table_get_move(&table, OTHER, &t), 0);
    // A negative depth never stores.
    table_set(&table, K, -1, 99, TABLE_EXACT);
    EXPECT_EQ(table_get(&table, K, 0, 0, 0, &score), 1);
    EXPECT_EQ(score, 40);
    // Equal depth: the newer wins; the slot passes to OTHER with K's move.
    table_set(&table, OTHER, 3, -5, TABLE_ALPHA);
    EXPECT_EQ(table_get(&table, K, 0, 0, 0, &score), 0);
    EXPECT_EQ(table_get(&table, OTHER, 3, -5, 0, &score), 1);
    EXPECT_EQ(score, -5);
    ASSERT_EQ(table_get_move(&table, OTHER, &t), 1);
    EXPECT_EQ(t.src, 1);
    EXPECT_EQ(t.dst, 18);
    // A deeper move store takes the slot back, leaving the score in place.
    table_set_move(&table, K, 4, &n);
    ASSERT_EQ(table_get_move(&table, K, &t), 1);
    EXPECT_EQ(t.src, 6);
    EXPECT_EQ(table_slot(&table, K).score, -5);
}

TEST_P(TableTest, ProbeAnswersAsGetAndGetMove) {
    // One read answers both questions as the two separate calls would, in
    // every state a slot can be in.
    Move m{12, 28, 0};
    struct Probe {
        uint64_t key;
        int depth, alpha, beta;
    };
    const Probe probes[] = {{K, 3, -100, 100},
                            {K, 4, -100, 100},
                            {K, 3, 30, 31},
                            {OTHER, 0, -100, 100},
                            {0, 0, -100, 100}};
    auto check = [&](const char *state) {
        for (const Probe &p : probes) {
            int want_score = -7, got_score = -7;
            Move want_move{9, 9, 9};
            int want_hit = table_get(&table, p.key, p.depth, p.alpha, p.beta, &want_score);
            int want_found = table_get_move(&table, p.key, &want_move);
            TableMove got{};
            EXPECT_EQ(table_probe(&table, p.key, p.depth, p.alpha, p.beta, &got_score, &got),
                      want_hit)
                << state;
            EXPECT_EQ(got_score, want_score) << state;
            EXPECT_EQ(got.found, want_found) << state;
            if (want_found) { EXPECT_EQ(move_text(got.move), move_text(want_move)) << state; }
        }
    };
    check("fresh");
    table_set(&table, K, 3, 30, TABLE_BETA);
    check("score stored");
    table_set_move(&table, K, 3, &m);
    check("move stored");
    table_set(&table, K, 3, 55, TABLE_EXACT);
    check("score and move");
    table_set(&table, OTHER, 5, 1, TABLE_ALPHA);
    check("taken by another key");
    table_clear(&table);
    check("cleared");
}

TEST_P(TableTest, ProbesCompareTheWholeKey) {
    // Keys in one slot with the same top byte (the slot's tag): only the
    // whole key decides.
    const uint64_t twin = K ^ (1ULL << 40);
    Move m{1, 18, 0}, t{};
    table_set(&table, K, 3, 40, TABLE_EXACT);
    table_set_move(&table, K, 3, &m);
    table_set(&table, K, 3, 40, TABLE_EXACT);
    int score = 0;
    EXPECT_EQ(table_get(&table, twin, 0, -100, 100, &score), 0);
    EXPECT_EQ(table_get_move(&table, twin, &t), 0);
    TableMove probe{};
    EXPECT_EQ(table_probe(&table, twin, 0, -100, 100, &score, &probe), 0);
    EXPECT_EQ(probe.found, 0);
    EXPECT_EQ(table_get(&table, K, 3, -100, 100, &score), 1);
    EXPECT_EQ(score, 40);
}

TEST_P(TableTest, KeyZeroFindsAClearedSlotWhateverWroteIt) {
    // The slot of the key 0 last held a key with a non-zero top byte; once
    // cleared it reads as empty, key 0 with the move a1a1, as a fresh one.
    const uint64_t zero_slot = 0xab00000000000000ULL;
    Move m{12, 28, 0}, t{9, 9, 9};
    table_set_move(&table, zero_slot, 2, &m);
    EXPECT_EQ(table_get_move(&table, 0, &t), 0);
    table_clear(&table);
    ASSERT_EQ(table_get_move(&table, 0, &t), 1);
    EXPECT_EQ(t.src | t.dst | t.promotion, 0);
    int score = 0;
    TableMove probe{};
    EXPECT_EQ(table_probe(&table, 0, 0, -100, 100, &score, &probe), 0);
    EXPECT_EQ(probe.found, 1);
}

TEST_P(TableTest, PawnCacheAlwaysOverwrites) {
    int value = 0;
    pawn_table_set(&pawns, K, -50);
    EXPECT_EQ(pawn_table_get(&pawns, K, &value), 1);
    EXPECT_EQ(value, -50);
    pawn_table_set(&pawns, OTHER, 100);
    EXPECT_EQ(pawn_table_get(&pawns, K, &value), 0);
    EXPECT_EQ(pawn_table_get(&pawns, OTHER, &value), 1);
    EXPECT_EQ(value, 100);
}

TEST_P(TableTest, ClearedTablesAnswerAsFreshOnes) {
    // After one clear, and after 128 or 256 (the transposition table's
    // generation counter wraps at 128, the pawn cache's at 256), the slots
    // written before answer as never written: no score, no move, and a new
    // score store does not inherit the old move.
    for (int clears : {1, 127, 128, 129, 255, 256, 257}) {
        Move m{12, 28, QUEEN};
        table_set(&table, K, 5, 30, TABLE_EXACT);
        table_set_move(&table, K, 5, &m);
        table_set(&table, K, 5, 30, TABLE_EXACT);
        pawn_table_set(&pawns, K, -50);
        for (int i = 0; i < clears; i++) {
            table_clear(&table);
            pawn_table_clear(&pawns);
        }
        int score = -1, value = -1;
        EXPECT_EQ(table_get(&table, K, 0, -1000, 1000, &score), 0) << clears;
        Move t{1, 2, 3};
        EXPECT_EQ(table_get_move(&table, K, &t), 0) << clears;
        EXPECT_EQ(pawn_table_get(&pawns, K, &value), 0) << clears;
        TableSlot e = table_slot(&table, K);
        EXPECT_EQ(e.key, 0u);
        EXPECT_EQ(e.depth, 0);
        EXPECT_EQ(e.move.src | e.move.dst | e.move.promotion, 0);
        // As in a fresh table, the key 0 finds the empty slot's moves and values.
        ASSERT_EQ(table_get_move(&table, 0, &t), 1);
        EXPECT_EQ(t.src | t.dst | t.promotion, 0);
        EXPECT_EQ(pawn_table_get(&pawns, 0, &value), 1);
        EXPECT_EQ(value, 0);
        // A shallow store is not refused by the old depth, and keeps no old move.
        table_set(&table, K, 1, 7, TABLE_BETA);
        EXPECT_EQ(table_get(&table, K, 1, -1000, 7, &score), 1) << clears;
        EXPECT_EQ(score, 7);
        t = Move{1, 2, 3};
        ASSERT_EQ(table_get_move(&table, K, &t), 1);
        EXPECT_EQ(t.src | t.dst | t.promotion, 0) << clears;
        // A negative depth still stores nothing.
        table_set(&table, OTHER, -1, 9, TABLE_EXACT);
        EXPECT_EQ(table_get(&table, OTHER, -1, -1000, 1000, &score), 0);
        table_clear(&table);
        pawn_table_clear(&pawns);
    }
}

TEST(Table, RefusedSizesLeaveAnEmptyTable) {
    Table t{};
    PawnTable p{};
    for (int bits : {-1, TABLE_MAX_BITS + 1, 64}) {
        EXPECT_EQ(table_alloc(&t, bits), 0);
        EXPECT_EQ(t.entries, nullptr);
        EXPECT_EQ(t.size, 0);
        EXPECT_EQ(pawn_table_alloc(&p, bits), 0);
        EXPECT_EQ(p.entries, nullptr);
    }
    table_free(&t); // freeing an empty table is harmless
    pawn_table_free(&p);
}

TEST_P(TableTest, HorizonStoresAndDeepSlots) {
    // A store at depth 0 into a slot of another key: refused by a deeper
    // slot, taken over from one of depth 0 (keeping its move), and a later
    // deeper store of either key wins.
    Move m{12, 28, 0}, t{};
    int score = 0;
    table_set_move(&table, K, 1, &m);
    table_set(&table, K, 1, 40, TABLE_EXACT);
    table_set(&table, OTHER, 0, -3, TABLE_EXACT);
    EXPECT_EQ(table_get(&table, OTHER, 0, -100, 100, &score), 0);
    EXPECT_EQ(table_get(&table, K, 1, -100, 100, &score), 1);
    EXPECT_EQ(score, 40);
    table_free(&table);
    ASSERT_EQ(table_alloc(&table, GetParam()), 1);
    table_set_move(&table, K, 0, &m);
    table_set(&table, OTHER, 0, -3, TABLE_EXACT);
    EXPECT_EQ(table_get(&table, OTHER, 0, -100, 100, &score), 1);
    EXPECT_EQ(score, -3);
    ASSERT_EQ(table_get_move(&table, OTHER, &t), 1);
    EXPECT_EQ(move_text(t), "e2e4");
    EXPECT_EQ(table_get_move(&table, K, &t), 0);
    table_set(&table, K, 2, 7, TABLE_BETA);
    table_set(&table, OTHER, 0, 9, TABLE_EXACT); // refused: depth 2 is there
    EXPECT_EQ(table_get(&table, K, 2, -100, 7, &score), 1);
    EXPECT_EQ(score, 7);
    EXPECT_EQ(table_slot(&table, K).depth, 2);
}

TEST_P(TableTest, FieldsKeepTheirWholeRange) {
    // Scores as far out as the search can store (aspiration bounds past
    // +-INF, up to 11 * INF) and beyond, every square and promotion, the
    // deepest search, the pawn term's range and the cache's limits.
    const int32_t scores[] = {INT32_MIN, -11000001, -1000000, -1, 0, 1, 99999, 11000001, INT32_MAX};
    for (int32_t v : scores) {
        table_set(&table, K, 99, v, TABLE_EXACT);
        int score = 0;
        ASSERT_EQ(table_get(&table, K, 99, 0, 0, &score), 1) << v;
        EXPECT_EQ(score, v);
        EXPECT_EQ(table_slot(&table, K).score, v);
    }
    const Move moves[] = {{0, 0, 0}, {63, 62, 0}, {52, 60, KNIGHT}, {11, 2, QUEEN}, {8, 63, ROOK}};
    for (const Move &m : moves) {
        table_set_move(&table, K, 99, &m);
        Move t{9, 9, 9};
        ASSERT_EQ(table_get_move(&table, K, &t), 1);
        EXPECT_EQ(t.src, m.src);
        EXPECT_EQ(t.dst, m.dst);
        EXPECT_EQ(t.promotion, m.promotion);
        TableSlot e = table_slot(&table, K);
        EXPECT_EQ(e.key, K);
        EXPECT_EQ(e.depth, 99);
        EXPECT_EQ(e.score, INT32_MAX); // the last score store's, kept
    }
    for (int v : {-800, -50, 0, 100, 800, PAWN_VALUE_MIN, PAWN_VALUE_MAX}) {
        pawn_table_set(&pawns, K, v);
        int value = 1;
        ASSERT_EQ(pawn_table_get(&pawns, K, &value), 1);
        EXPECT_EQ(value, v);
    }
}

// Why a compact slot cannot answer for another key (table.h): a probe
// compares the key bits the slot's index does not give, bits 20 to 63 of a
// 2^20 table, in its tag (20-25) and the slot (26-63); the pawn cache keeps
// bits 20-63 in its word. A key that differs from the stored one in any bit
// at or above the index bits falls in the same slot and must miss; one that
// differs below falls in another slot. Equality on a set of bits can only
// miss a difference in a bit outside the set, so a miss for each single
// flipped bit shows that no other key can match. The same for the keys whose
// kept bits are all zero (a key below 2^20 is its own index): an empty slot
// reads as key 0, not as its index.
namespace {
// The compact layout at sizes where its tag differs: six key bits and one
// generation (2^20), three key bits and fifteen generations (2^23), no key
// bits and 127 generations (2^26, where the slot's key bits overlap the
// index).
struct TableCompact : ::testing::TestWithParam<int> {};
} // namespace

TEST_P(TableCompact, NoOtherKeyMatches) {
    const int bits = GetParam();
    Table table{};
    PawnTable pawns{};
    ASSERT_EQ(table_alloc(&table, bits), 1);
    ASSERT_EQ(pawn_table_alloc(&pawns, TABLE_BITS), 1); // the pawn caches keep 2^20
    EXPECT_EQ(table.shift, bits);
    EXPECT_EQ(pawns.shift, TABLE_BITS);
    for (uint64_t key : {K, ~K, uint64_t{1} << bits, uint64_t{0x5}}) {
        Move m{12, 28, 0};
        table_set(&table, key, 3, 40, TABLE_EXACT);
        table_set_move(&table, key, 3, &m);
        table_set(&table, key, 3, 40, TABLE_EXACT);
        pawn_table_set(&pawns, key, -50);
        EXPECT_EQ(table_slot(&table, key).key, key);
        for (int b = 0; b < 64; b++) {
            const uint64_t other = key ^ (uint64_t{1} << b);
            int score = 0, value = 0;
            Move t{};
            TableMove probe{};
            // The key 0 finds an empty slot; every other key misses.
            const int empty_hit = other == 0 && (key & static_cast<uint64_t>(table.mask)) != 0;
            EXPECT_EQ(table_get(&table, other, 0, -100, 100, &score), 0) << bits << " " << b;
            EXPECT_EQ(table_get_move(&table, other, &t), empty_hit) << bits << " " << b;
            EXPECT_EQ(table_probe(&table, other, 0, -100, 100, &score, &probe), 0);
            EXPECT_EQ(probe.found, empty_hit) << bits << " " << b;
            EXPECT_EQ(pawn_table_get(&pawns, other, &value), empty_hit) << bits << " " << b;
        }
        int score = 0, value = 0;
        EXPECT_EQ(table_get(&table, key, 3, -100, 100, &score), 1);
        EXPECT_EQ(pawn_table_get(&pawns, key, &value), 1);
        table_clear(&table);
        pawn_table_clear(&pawns);
    }
    // Fresh or cleared, a slot is key 0's: keys that are their own index
    // (nothing kept but zeros) find nothing.
    for (uint64_t key : {uint64_t{1}, uint64_t{0x5}, (uint64_t{1} << bits) - 1}) {
        Move t{};
        int value = 0;
        EXPECT_EQ(table_get_move(&table, key, &t), 0) << key;
        EXPECT_EQ(pawn_table_get(&pawns, key, &value), 0) << key;
    }
    table_free(&table);
    pawn_table_free(&pawns);
}

// Each clear zeroes only a slice of a large table's tags: a slice must be
// zeroed before the generation its tags hold comes back. Each slot is
// written once, in one of more rounds than two cycles of the generations,
// and left; after every clear none may be found. The slots are spread over
// the table, with some at either side of each slice's edge.
TEST_P(TableCompact, ClearsOutlastEveryGeneration) {
    const int bits = GetParam();
    const int64_t size = int64_t{1} << bits;
    Table table{};
    ASSERT_EQ(table_alloc(&table, bits), 1);
    const int generations = bits >= 26 ? 127 : (1 << (bits - 19)) - 1;
    const int rounds = 2 * generations + 3;
    std::vector<int64_t> slots;
    for (int64_t i = 0; i < size; i += size / 8192) slots.push_back(i);
    const int64_t slice = (size + generations - 1) / generations;
    for (int64_t edge = slice; edge < size; edge += slice) {
        slots.push_back(edge - 1);
        slots.push_back(edge);
    }
    slots.push_back(size - 1);
    auto key_of = [&](int64_t i) { return static_cast<uint64_t>(i) | (K * (i + 1)) << bits; };
    for (int round = 0; round < rounds; round++) {
        Move m{static_cast<uint8_t>(round % 64), 9, 0};
        for (size_t j = static_cast<size_t>(round); j < slots.size(); j += rounds) {
            table_set(&table, key_of(slots[j]), 1 + round % 100, round, TABLE_EXACT);
            table_set_move(&table, key_of(slots[j]), 1 + round % 100, &m);
        }
        table_clear(&table);
        int found = 0;
        for (int64_t i : slots) {
            Move t{};
            found +=
                table_get_move(&table, key_of(i), &t) + (table_slot(&table, key_of(i)).depth != 0);
        }
        ASSERT_EQ(found, 0) << "after clear " << round + 1;
    }
    table_free(&table);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TableCompact, ::testing::Values(TABLE_BITS, 23, 26),
                         [](const ::testing::TestParamInfo<int> &param) {
                             return "Bits" + std::to_string(param.param);
                         });

TEST(Table, FullSizeTablesAreZeroFilled) {
    Table t{};
    PawnTable p{};
    ASSERT_EQ(table_alloc(&t, TABLE_BITS), 1);
    ASSERT_EQ(pawn_table_alloc(&p, TABLE_BITS), 1);
    EXPECT_EQ(t.size, 1 << 20);
    EXPECT_EQ(p.mask, (1u << 20) - 1);
    for (uint64_t i : {0, 1, 4095, 1 << 19, (1 << 20) - 1}) {
        const uint64_t key = i | K << 20;
        TableSlot e = table_slot(&t, key);
        EXPECT_EQ(e.key, 0u);
        EXPECT_EQ(e.flag, 0);
        EXPECT_EQ(e.depth, 0);
        EXPECT_EQ(e.score, 0);
        int value = 1;
        EXPECT_EQ(pawn_table_get(&p, key, &value), 0);
        EXPECT_EQ(pawn_table_get(&p, i == 0 ? 0 : key, &value), i == 0);
    }
    // The whole range is writable: the last slot of each table.
    const uint64_t last = ~uint64_t{0};
    table_set(&t, last, 4, 5, TABLE_EXACT);
    pawn_table_set(&p, last, 6);
    int score = 0, value = 0;
    EXPECT_EQ(table_get(&t, last, 4, 0, 0, &score), 1);
    EXPECT_EQ(score, 5);
    EXPECT_EQ(pawn_table_get(&p, last, &value), 1);
    EXPECT_EQ(value, 6);
    table_free(&t);
    pawn_table_free(&p);
    EXPECT_EQ(t.entries, nullptr);
}

// A thread's kept pair serves each of its searches while the process's pair
// is held elsewhere: the same memory every time, found empty every time, and
// never handed to a search on another thread.
TEST(Table, KeptPairServesOnlyItsThread) {
    Table held{}, mine{};
    PawnTable held_pawns{}, mine_pawns{};
    TableSpare spare{};
    ASSERT_EQ(table_cache_open(&held, &held_pawns, &spare), 1);
    ASSERT_EQ(table_thread_reserve(), 1);
    const Entry *kept = nullptr;
    for (int search = 0; search < 2; search++) {
        ASSERT_EQ(table_cache_open(&mine, &mine_pawns, &spare), 1);
        EXPECT_NE(mine.entries, held.entries);
        if (search == 0) kept = mine.entries;
        EXPECT_EQ(mine.entries, kept) << "a fresh pair instead of the kept one";
        int score = 0, value = 0;
        EXPECT_EQ(table_get(&mine, K, 0, -INT32_MAX, INT32_MAX, &score), 0) << search;
        EXPECT_EQ(pawn_table_get(&mine_pawns, K, &value), 0) << search;
        table_set(&mine, K, 5, 42, TABLE_EXACT);
        pawn_table_set(&mine_pawns, K, 7);
        table_cache_close(&mine, &mine_pawns, &spare);
        EXPECT_EQ(mine.entries, nullptr);
    }
    const Entry *other_thread = nullptr;
    std::thread other([&] {
        Table t{};
        PawnTable p{};
        TableSpare s{};
        table_cache_open(&t, &p, &s);
        other_thread = t.entries;
        table_cache_close(&t, &p, &s);
    });
    other.join();
    EXPECT_NE(other_thread, kept);
    table_thread_release();
    table_cache_close(&held, &held_pawns, &spare);
}

// ---- The size of the process's table (Hash).

TEST(TableHash, SizeIsTheLargestPowerOfTwoThatFits) {
    const uint64_t plenty = ~uint64_t{0};
    const uint64_t gib = uint64_t{1} << 30;
    struct Case {
        int64_t mib;
        uint64_t available;
        int bits;
    };
    const Case cases[] = {
        // 2^20 compact slots take 13.8 MiB, 2^21 27.6; Entry slots 17 bytes each.
        {TABLE_HASH_DEFAULT_MB, plenty, TABLE_BITS},
        {14, plenty, 20},
        {13, plenty, 19},
        {27, plenty, 20},
        {28, plenty, 21},
        {TABLE_HASH_MIN_MB, plenty, 15}, // 544 KiB of Entry slots and tags
        {2, plenty, 16},
        {0, plenty, 15}, // clamped to the smallest
        {-5, plenty, 15},
        {1024, plenty, 26},
        {883, plenty, 25},
        {884, plenty, 26},
        {TABLE_HASH_MAX_MB, plenty, 31},
        {TABLE_HASH_MAX_MB * 4, plenty, 31}, // clamped to the largest
        // At most half of the free memory; never below the smallest table.
        {TABLE_HASH_MAX_MB, 24 * gib, 29},
        {TABLE_HASH_MAX_MB, 2 * 926102336, 26},
        {TABLE_HASH_MAX_MB, 2 * 926102336 - 1, 25},
        {16, uint64_t{20} << 20, 19},
        {16, 0, 15},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table_hash_bits(c.mib, c.available), c.bits) << c.mib << " MiB, " << c.available;
    EXPECT_EQ(table_bytes_of(15), 557056u);
    EXPECT_EQ(table_bytes_of(20), 14470400u);    // 209716 lines and 2^20 tags
    EXPECT_EQ(table_bytes_of(31), 29635274368u); // past 32 bits
}

// The largest table's slot addresses: line i / 5, word 8 * (i % 5), for the
// top indices of 2^31 slots (the division is a multiply, exact below 2^32).
TEST(TableHash, LargestTablesAddressEverySlot) {
    Table t{};
    t.size = int64_t{1} << TABLE_MAX_BITS;
    t.mask = (uint64_t{1} << TABLE_MAX_BITS) - 1;
    t.shift = TABLE_MAX_BITS;
    // No memory behind: the addresses are only computed, never read.
    const uintptr_t at = uintptr_t{1} << 40;
    t.entries = reinterpret_cast<Entry *>(at);
    t.tags = reinterpret_cast<uint8_t *>(at);
    uint64_t wrong = 0;
    for (uint64_t i = t.mask; i > t.mask - (1u << 20); i--) {
        const uintptr_t want = at + i / 5 * 64 + i % 5 * 8;
        wrong += reinterpret_cast<uintptr_t>(table_slot_address(&t, i | K << 31)) != want;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table_slot_address(&t, ~uint64_t{0})),
              at + uint64_t{429496729} * 64 + 2 * 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table_tag_address(&t, ~uint64_t{0})), at + t.mask);
}

namespace {
// The process's table as a search gets it.
Table opened_table() {
    Table table{};
    PawnTable pawns{};
    TableSpare spare{};
    table_cache_open(&table, &pawns, &spare);
    Table copy = table;
    table_cache_close(&table, &pawns, &spare);
    return copy;
}

// Whether a search on the process's table gives a legal move of Kiwipete.
bool search_works() {
    Board b = board_from(KIWIPETE);
    Move m{};
    if (search_fixed_depth(&b, 4, &m) == 0) return false;
    return move_is_legal(&b, &m);
}

// Keeps the process's address space within `extra` bytes more than it now
// has, until destroyed: mappings beyond are refused as on a machine without
// the memory.
struct AddressLimit {
    rlimit old{};
    bool set = false;
    explicit AddressLimit(uint64_t extra) {
        unsigned long long pages = 0;
        std::FILE *f = std::fopen("/proc/self/statm", "r");
        if (!f) return;
        bool read = std::fscanf(f, "%llu", &pages) == 1;
        std::fclose(f);
        if (!read || getrlimit(RLIMIT_AS, &old) != 0) return;
        rlimit limit = old;
        limit.rlim_cur = static_cast<rlim_t>(pages * 4096 + extra);
        set = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressLimit() {
        if (set) setrlimit(RLIMIT_AS, &old);
    }
};
} // namespace

TEST(TableHash, ResizeGivesTheNextSearchItsTable) {
    struct Case {
        int64_t mib;
        int64_t size;
        int32_t shift;
    };
    const Case cases[] = {{1, 1 << 15, 0},
                          {17, 1 << 20, 20},
                          {64, 1 << 22, 22},
                          {TABLE_HASH_DEFAULT_MB, 1 << 20, 20}};
    for (const Case &c : cases) {
        EXPECT_EQ(table_cache_resize(c.mib), c.mib);
        Table t = opened_table();
        EXPECT_EQ(t.size, c.size) << c.mib;
        EXPECT_EQ(t.shift, c.shift) << c.mib;
        EXPECT_TRUE(search_works()) << c.mib;
    }
    // Asked while a search holds the table, the new size waits for the next.
    Table held{};
    PawnTable pawns{};
    TableSpare spare{};
    ASSERT_EQ(table_cache_open(&held, &pawns, &spare), 1);
    EXPECT_EQ(table_cache_resize(1), 1);
    table_set(&held, K, 3, 5, TABLE_EXACT);
    int score = 0;
    EXPECT_EQ(table_get(&held, K, 3, 0, 0, &score), 1);
    table_cache_close(&held, &pawns, &spare);
    EXPECT_EQ(opened_table().size, 1 << 15);
    EXPECT_EQ(table_cache_resize(TABLE_HASH_DEFAULT_MB), TABLE_HASH_DEFAULT_MB);
    EXPECT_EQ(opened_table().size, 1 << 20);
}

// A size the machine cannot give: the largest (27.6 GiB), beyond this
// machine's memory, under an address limit that leaves about 256 MiB more
// (so that the fallback is quick to set up). The table gets a smaller size
// that fits, the answer says which, and searches run on it.
TEST(TableHash, ResizeBeyondTheMemoryFallsBack) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own mappings need the address space";
#endif
    int64_t got = 0;
    {
        AddressLimit limit(uint64_t{256} << 20);
        ASSERT_TRUE(limit.set);
        got = table_cache_resize(TABLE_HASH_MAX_MB);
    }
    EXPECT_GE(got, TABLE_HASH_MIN_MB);
    EXPECT_LE(got, 256);
    Table t = opened_table();
    ASSERT_NE(t.entries, nullptr);
    EXPECT_LT(t.size, int64_t{1} << TABLE_MAX_BITS);
    EXPECT_EQ(static_cast<uint64_t>(got),
              (table_bytes_of(std::countr_zero(static_cast<uint64_t>(t.size))) + (1 << 20) - 1) >>
                  20);
    EXPECT_TRUE(search_works());
    EXPECT_EQ(table_cache_resize(TABLE_HASH_DEFAULT_MB), TABLE_HASH_DEFAULT_MB);
}

// ---- Several threads on one table.

namespace {
// Four threads store and probe random keys of a few hundred slots of one
// table at once, with no lock. A slot may be torn between writers, but every
// field read back is one that some store wrote: moves from the set stored
// (or a1a1), scores and depths from their ranges.
void stress_shared(int bits) {
    Table table{};
    ASSERT_EQ(table_alloc(&table, bits), 1);
    const Move moves[] = {{12, 28, 0}, {63, 0, 0}, {52, 60, QUEEN}, {8, 1, KNIGHT}, {0, 63, ROOK}};
    auto known = [&](const Move &m) {
        if ((m.src | m.dst | m.promotion) == 0) return true;
        for (const Move &n : moves)
            if (n.src == m.src && n.dst == m.dst && n.promotion == m.promotion) return true;
        return false;
    };
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; id++) {
        threads.emplace_back([&, id] {
            Table mine = table; // as each searching thread copies the record
            std::mt19937_64 rng(static_cast<uint64_t>(id) * 7919 + 1);
            for (int n = 0; n < 300000; n++) {
                const uint64_t key = (rng() << 9) | (rng() & 255);
                const int depth = static_cast<int>(rng() % 40);
                switch (rng() % 4) {
                case 0:
                    table_set(&mine, key, depth, static_cast<int>(rng() % 2001) - 1000,
                              static_cast<uint8_t>(1 + rng() % 3));
                    break;
                case 1: table_set_move(&mine, key, depth, &moves[rng() % 5]); break;
                case 2: {
                    int score = 0;
                    TableMove t{};
                    if (table_probe(&mine, key, 0, -2000, 2000, &score, &t) &&
                        (score < -1000 || score > 1000))
                        bad++;
                    if (t.found && !known(t.move)) bad++;
                    break;
                }
                default: {
                    TableSlot e = table_slot(&mine, key);
                    if (!known(e.move) || e.depth >= 40 || e.flag > 3 || e.score < -1000 ||
                        e.score > 1000)
                        bad++;
                    Move m{};
                    if (table_get_move(&mine, key, &m) && !known(m)) bad++;
                }
                }
            }
        });
    }
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
    table_free(&table);
}
} // namespace

TEST(TableShared, TornSlotsHoldStoredFields) {
    for (int bits : {10, TABLE_BITS}) stress_shared(bits);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TableTest, ::testing::Values(10, 12, TABLE_BITS, 21, 23),
                         [](const ::testing::TestParamInfo<int> &param) {
                             return "Bits" + std::to_string(param.param);
                         });
