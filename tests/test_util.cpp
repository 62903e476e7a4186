// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "util.h"

namespace {
// The generator is process-wide: each test puts back the state it found.
struct SavedGenerator {
    // Both words are kept because they can differ, and prng_seed sets the two alike, so no seed
    // could restore such a state.
    uint32_t z, w;
    SavedGenerator() { prng_state(&z, &w); }
    ~SavedGenerator() { prng_set_state(z, w); }
};

// Passes the text on the first call and null afterwards, so the position between calls is carried
// by the cursor alone. Each token is copied into a string before the buffer it points into goes
// away.
std::vector<std::string> tokens_of(const char *text, const char *delims) {
    // tokenize cuts the text in place, so it gets a writable copy rather than the literal.
    std::string copy = text;
    std::vector<std::string> out;
    char *cursor = nullptr;
    for (char *t = tokenize(copy.data(), delims, &cursor); t;
         t = tokenize(nullptr, delims, &cursor))
        out.push_back(t);
    return out;
}

// Counts processor time of the calling thread only, so the result depends on which thread calls it
// and stands still while that thread sleeps.
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
} // namespace

TEST(Prng, SeededDrawsFollowMultiplyWithCarry) {
    SavedGenerator saved;
    // From both words 1: z = 36969, w = 18000, output (z << 16) + w, and so on.
    prng_seed(1);
    EXPECT_EQ(prng(), 2422818384u);
    EXPECT_EQ(prng(), 1583405312u);
    // The first draw where the carry counts: the words were 1366706961 and 324000000, whose upper
    // halves 20854 and 4943 are added to the new products. Before that both upper halves were 0.
    EXPECT_EQ(prng(), 3876119375u);
}

TEST(Prng, SameSeedSameSequence) {
    SavedGenerator saved;
    std::vector<uint32_t> first, second;
    prng_seed(123456789u);
    for (int i = 0; i < 100; i++) first.push_back(prng());
    prng_seed(123456789u);
    for (int i = 0; i < 100; i++) second.push_back(prng());
    EXPECT_EQ(first, second);
    prng_seed(123456790u);
    EXPECT_NE(prng(), first[0]);
}

// With both words 0 the products and the carries are 0 too, so the generator cannot leave this
// state.
TEST(Prng, SeedZeroGivesOnlyZeros) {
    SavedGenerator saved;
    prng_seed(0);
    for (int i = 0; i < 50; i++) ASSERT_EQ(prng(), 0u) << "draw " << i;
}

TEST(Prng, StateReportsBothWords) {
    SavedGenerator saved;
    uint32_t z = 0, w = 0;
    prng_seed(7);
    prng_state(&z, &w);
    EXPECT_EQ(z, 7u);
    EXPECT_EQ(w, 7u);
    prng();
    prng_state(&z, &w);
    // 7 fits in the lower 16 bits, so there is no carry yet and each word is a plain product:
    // 258783 and 126000.
    EXPECT_EQ(z, 36969u * 7u);
    EXPECT_EQ(w, 18000u * 7u);
    // Reading the state draws nothing.
    uint32_t z2 = 0, w2 = 0;
    prng_state(&z2, &w2);
    EXPECT_EQ(z, z2);
    EXPECT_EQ(w, w2);
}

TEST(Prng, RestoredStateRepeatsTheDraws) {
    SavedGenerator saved;
    prng_seed(99);
    prng();
    uint32_t z = 0, w = 0;
    prng_state(&z, &w);
    // The declarators are evaluated left to right, so a is the earlier draw.
    uint32_t a = prng(), b = prng();
    prng_set_state(z, w);
    EXPECT_EQ(prng(), a);
    EXPECT_EQ(prng(), b);
    // Two different words: a state no seed can give.
    prng_set_state(1, 2);
    // The words differ, so swapping them would show: 1 feeds the upper half, and 2 gives 18000 * 2
    // = 36000 in the sum.
    EXPECT_EQ(prng(), (36969u << 16) + 36000u);
}

// Delimiters form a set of characters, not a separator string, and a run of them yields no empty
// token: "x,y;;z" gives three.
TEST(Tokenize, SplitsOnRunsOfDelimiters) {
    struct Case {
        const char *text;
        const char *delims;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"  a  b ", " ", {"a", "b"}},
        {"   ", " ", {}},
        {"", " ", {}},
        {"e2e4", " ", {"e2e4"}},
        {"go movetime 2000", " ", {"go", "movetime", "2000"}},
        {"a \t b\tc", " \t", {"a", "b", "c"}},
        {"x,y;;z", ",;", {"x", "y", "z"}},
    };
    for (const Case &c : cases) EXPECT_EQ(tokens_of(c.text, c.delims), c.tokens) << c.text;
}

TEST(Tokenize, CursorHandling) {
    // Only delimiters: null at once, the cursor untouched.
    char blanks[] = "   ";
    // Gives the cursor a known address outside the text, so any write to it would be noticed.
    char marker = 0;
    char *cursor = &marker;
    EXPECT_EQ(tokenize(blanks, " ", &cursor), nullptr);
    EXPECT_EQ(cursor, &marker);

    // A token at the end of the text leaves the cursor on the NUL; the next call is null.
    char one[] = "  last";
    char *t = tokenize(one, " ", &cursor);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "last");
    EXPECT_EQ(cursor, one + std::strlen(one));
    EXPECT_EQ(tokenize(nullptr, " ", &cursor), nullptr);

    // A token ending at a delimiter cuts the text there and moves past it.
    char two[] = "movetime 500 depth";
    t = tokenize(two, " ", &cursor);
    EXPECT_STREQ(t, "movetime");
    // "movetime" fills indexes 0 to 7, the cut is at 8, and the cursor stands on the '5' at 9.
    EXPECT_EQ(cursor, two + 9);
    EXPECT_STREQ(tokenize(nullptr, " ", &cursor), "500"); // the value after a keyword
    EXPECT_STREQ(tokenize(nullptr, " ", &cursor), "depth");
}

// The calls alternate between two texts, so the position has to live in the caller's cursor. A
// single hidden position, as in strtok, would mix the two splits.
TEST(Tokenize, TwoSplitsSideBySide) {
    char a[] = "a1 a2 a3";
    char b[] = "b1 b2 b3";
    char *ca = nullptr, *cb = nullptr;
    std::string order;
    char *ta = tokenize(a, " ", &ca);
    char *tb = tokenize(b, " ", &cb);
    while (ta || tb) {
        if (ta) order += std::string(ta) + ",";
        if (tb) order += std::string(tb) + ",";
        ta = tokenize(nullptr, " ", &ca);
        tb = tokenize(nullptr, " ", &cb);
    }
    EXPECT_EQ(order, "a1,b1,a2,b2,a3,b3,");
}

TEST(Strip, RemovesSurroundingWhiteSpaceOnly) {
    struct Case {
        const char *text;
        const char *result;
        size_t offset; // where the result starts inside the text
    };
    const Case cases[] = {
        {"go\r\n", "go", 0},
        {"  uci  ", "uci", 2},
        {" \t\v\f\r\n", "", 6},
        {"", "", 0},
        {"position startpos moves e2e4 ", "position startpos moves e2e4", 0},
        {"\ta  b\n", "a  b", 1},
        {"x", "x", 0},
    };
    for (const Case &c : cases) {
        std::string copy = c.text;
        // The result points into the same buffer, which is why its offset can be checked. For six
        // white-space characters it is 6, the terminating zero.
        char *r = strip(copy.data());
        EXPECT_STREQ(r, c.result) << '"' << c.text << '"';
        EXPECT_EQ(static_cast<size_t>(r - copy.data()), c.offset) << '"' << c.text << '"';
    }
}

TEST(Strip, AllWhiteSpaceWritesNothing) {
    char text[] = "   ";
    char *r = strip(text);
    EXPECT_EQ(r, text + 3);
    // Four bytes take in the three blanks and the terminating zero.
    EXPECT_EQ(std::memcmp(text, "   ", 4), 0);
}

TEST(StartsWith, PrefixTable) {
    struct Case {
        const char *text;
        const char *prefix;
        // Compared for equality, so a match has to give exactly 1, not just any non-zero value.
        int result;
    };
    const Case cases[] = {
        {"anything", "", 1},
        {"", "", 1},
        {"g", "go", 0},
        {"go", "go", 1},
        {"go infinite", "go", 1},
        {"Go", "go", 0},
        {"position startpos moves", "position startpos moves ", 0},
        {"position startpos moves e2e4", "position startpos moves ", 1},
        {"", "x", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(starts_with(c.text, c.prefix), c.result) << c.text << " / " << c.prefix;
}

// The three readings are taken in order on one thread, so now() has to use the same clock and the
// same unit as the helper to fall between them. Equal values pass, since the clock may not advance
// between calls.
TEST(Now, ThisThreadsProcessorSecondsBetweenClockReadings) {
    double before = thread_cpu_seconds();
    double t = now();
    double after = thread_cpu_seconds();
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    EXPECT_GE(now(), t);
}

// The search's clock must not run while another thread (the input reader,
// the timer, a caller's) burns processor time and the searching thread waits.
TEST(Now, IgnoresOtherThreadsWork) {
    double t = now();
    std::thread busy([] {
        // Read inside the new thread, so the loop runs for 0.2 s of that thread's own processor
        // time, however busy the machine is.
        double start = thread_cpu_seconds();
        // volatile keeps the compiler from dropping the additions.
        volatile uint64_t sink = 0;
        while (thread_cpu_seconds() - start < 0.2) sink = sink + 1;
    });
    busy.join();
    // The join puts the whole 0.2 s of work between the two readings. A wall clock or a
    // process-wide count would show at least that much, twice the limit, while waiting in join
    // costs this thread next to nothing.
    EXPECT_LT(now() - t, 0.1);
}

TEST(ReadCount, WholeUnsignedDecimalsOnly) {
    struct Case {
        const char *text;
        int ok;
        uint64_t value;
    };
    const Case cases[] = {
        {"0", 1, 0},
        {"12", 1, 12},
        {"007", 1, 7},
        {"18446744073709551615", 1, 18446744073709551615ull},
        {"18446744073709551616", 0, 99}, // overflow
        {"", 0, 99},
        {"+1", 0, 99},
        {"-1", 0, 99},
        {" 1", 0, 99},
        {"1 ", 0, 99},
        {"3x", 0, 99},
    };
    for (const Case &c : cases) {
        // Set afresh for each case: the rejected rows expect 99 back, which shows that a failed
        // read leaves the output alone. The largest accepted number is 2^64 - 1, and one more is
        // refused rather than wrapped to 0.
        uint64_t value = 99;
        EXPECT_EQ(read_count(c.text, &value), c.ok) << "[" << c.text << "]";
        EXPECT_EQ(value, c.value) << "[" << c.text << "]";
    }
}
