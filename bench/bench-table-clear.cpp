// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the process's transposition table at several Hash sizes: setting
// it up (table_cache_resize: mapping and touching every page), emptying it
// as a search finds it (table_cache_clear: a new generation and one slice of
// the tags zeroed), and, for comparison, zeroing all its tags at once.
// Prints a Markdown table.
//
//   build/bench/bench-table-clear [MiB ...]   (default: 16 256 1024 4096)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "table_cache.h"

namespace {
using Clock = std::chrono::steady_clock;

double micros_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// The median of `v` (sorted in place).
double median(std::vector<double> &v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Clears as many as a game of 300 moves has, enough to pass every
// generation twice at any size.
constexpr int CLEARS = 300;
} // namespace

int main(int argc, char **argv) {
    std::vector<long long> sizes;
    for (int i = 1; i < argc; i++) {
        char *end = nullptr;
        long long mib = std::strtoll(argv[i], &end, 10);
        if (!end || *end || mib < TABLE_HASH_MIN_MB || mib > TABLE_HASH_MAX_MB) {
            std::fprintf(stderr, "usage: bench-table-clear [MiB ...] (%lld to %lld)\n",
                         static_cast<long long>(TABLE_HASH_MIN_MB),
                         static_cast<long long>(TABLE_HASH_MAX_MB));
            return 2;
        }
        sizes.push_back(mib);
    }
    if (sizes.empty()) sizes = {16, 256, 1024, 4096};
    std::printf("| Hash MiB | given MiB | slots | resize ms | clear us (median) | clear us (first) "
                "| clear us (max of the rest) | all tags zeroed us (median) |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (long long mib : sizes) {
        auto t0 = Clock::now();
        const int64_t given = table_cache_resize(mib);
        const double resize_ms = micros_since(t0) / 1000;
        Table table{};
        PawnTable pawns{};
        TableSpare spare{};
        table_cache_open(&table, &pawns, &spare);
        const int64_t slots = table.size;
        // What emptying cost before the generations: every tag zeroed.
        std::vector<double> all;
        for (int n = 0; n < 9; n++) {
            t0 = Clock::now();
            std::memset(table.tags, 0, static_cast<size_t>(table.size));
            all.push_back(micros_since(t0));
        }
        table_cache_close(&table, &pawns, &spare);
        std::vector<double> clears;
        for (int n = 0; n < CLEARS; n++) {
            t0 = Clock::now();
            table_cache_clear();
            clears.push_back(micros_since(t0));
        }
        const double first = clears[0];
        const double worst = *std::max_element(clears.begin() + 1, clears.end());
        std::printf("| %lld | %lld | 2^%d | %.1f | %.1f | %.1f | %.1f | %.1f |\n", mib,
                    static_cast<long long>(given),
                    slots > 0 ? 63 - __builtin_clzll(static_cast<unsigned long long>(slots)) : 0,
                    resize_ms, median(clears), first, worst, median(all));
    }
    table_cache_resize(TABLE_HASH_DEFAULT_MB);
    return 0;
}
