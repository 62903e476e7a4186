// SPDX-License-Identifier: GPL-3.0-or-later
#include "table_cache.h"

#include <algorithm>
#include <bit>
#include <mutex>

#include "memory.h"

namespace {
constexpr uint64_t MIB = uint64_t{1} << 20;

// One pair of tables serves the searches of the whole process, one search at
// a time: fresh pages would cost the kernel's zeroing of every page at the
// start of each search, tens of milliseconds. The pair is cleared (a new
// generation) when its search hands it back, so the next search finds it as
// if zero-filled. A search that finds it taken (searches side by side on
// several threads) gets tables of its own.
struct TableCache {
    std::mutex mutex;
    Table table{};
    PawnTable pawn_table{};
    int taken = 0;
    int64_t mib = TABLE_HASH_DEFAULT_MB; // the size table_cache_resize asked for
    int resized = 0; // resized while taken: the table is released when handed back
};
TableCache cache;

// The pair a thread keeps for its own searches (table_thread_reserve), which
// take it when the process's pair is held elsewhere: a worker running one
// search after another beside others then allocates once, not per search.
struct ThreadPair {
    Table table;
    PawnTable pawn_table;
    int taken;
};
thread_local ThreadPair own{};

#ifdef TARVOLIN_FUZZING
constexpr int CACHE_BITS = 12; // fuzz builds only: small tables, cheap to set up
#else
constexpr int CACHE_BITS = TABLE_BITS;
#endif

// Allocates a 2^CACHE_BITS pair; returns 1, or 0 with neither allocated.
int alloc_pair(Table *table, PawnTable *pawn_table) {
    if (!table_alloc(table, CACHE_BITS)) return 0;
    if (pawn_table_alloc(pawn_table, CACHE_BITS)) return 1;
    table_free(table);
    return 0;
}

int64_t clamp_mib(int64_t mib) {
    return std::clamp(mib, TABLE_HASH_MIN_MB, TABLE_HASH_MAX_MB);
}

#ifdef TARVOLIN_FUZZING
constexpr int CACHE_MAX_BITS = CACHE_BITS; // whatever Hash asks
#else
constexpr int CACHE_MAX_BITS = TABLE_MAX_BITS;
#endif

// The slot bits of the process's table for `mib` when `available` bytes are
// free.
int cache_bits(int64_t mib, uint64_t available) {
    return std::min(table_hash_bits(mib, available), CACHE_MAX_BITS);
}

// Allocates the process's transposition table with 2^bits slots, or the
// largest smaller one the system gives, down to the 1 MiB table. Returns its
// bits, or -1 when not even that could be had.
int alloc_cache_table(int bits) {
    const int least = std::min(bits, cache_bits(TABLE_HASH_MIN_MB, MEMORY_UNKNOWN));
    for (; bits >= least; bits--)
        if (table_alloc(&cache.table, bits)) return bits;
    return -1;
}
} // namespace

int table_hash_bits(int64_t mib, uint64_t available) {
    const uint64_t budget = static_cast<uint64_t>(clamp_mib(mib)) * MIB;
    // Half of what is free at most: the rest of the system (a GUI, the
    // opponent, the page cache) keeps room, and a request beyond the memory
    // falls back to a size that stays quick to set up.
    const uint64_t room = available == MEMORY_UNKNOWN ? MEMORY_UNKNOWN : available / 2;
    int bits = TABLE_MAX_BITS;
    while (bits > 0 && (table_bytes_of(bits) > budget || table_bytes_of(bits) > room)) bits--;
    int least = TABLE_MAX_BITS; // the 1 MiB table's
    while (least > 0 && table_bytes_of(least) > MIB) least--;
    return std::max(bits, least);
}

// The fewest slots the process's pawn cache falls back to (8 KiB).
constexpr int PAWN_LEAST_BITS = 10;

int table_cache_prepare() {
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (!cache.table.entries && !cache.taken)
        alloc_cache_table(cache_bits(cache.mib, memory_available()));
    // Where the transposition table has only just fitted, a smaller pawn
    // cache does too: it changes no score, and without it the search would
    // do without both tables, which the Hash answer did not say.
    for (int bits = CACHE_BITS;
         !cache.pawn_table.entries && !cache.taken && bits >= PAWN_LEAST_BITS; bits--)
        pawn_table_alloc(&cache.pawn_table, bits);
    return cache.table.entries && cache.pawn_table.entries;
}

int table_cache_open(Table *table, PawnTable *pawn_table, TableSpare *spare) {
    table_cache_prepare(); // the process's pair, unless there already
    {
        std::lock_guard<std::mutex> guard(cache.mutex);
        if (!cache.taken && cache.table.entries && cache.pawn_table.entries) {
            cache.taken = 1;
            *table = cache.table;
            *pawn_table = cache.pawn_table;
            return 1;
        }
    }
    if (own.table.entries && !own.taken) {
        own.taken = 1;
        *table = own.table;
        *pawn_table = own.pawn_table;
        return 1;
    }
    int ok = 1;
    if (!table_alloc(table, CACHE_BITS)) {
        ok = 0;
        *spare = TableSpare{};
        *table = Table{};
        table->size = 1;
        table->entries = &spare->entry;
        table->tags = &spare->tag;
    }
    if (!pawn_table_alloc(pawn_table, CACHE_BITS)) {
        ok = 0;
        spare->pawn = PawnEntry{};
        *pawn_table = PawnTable{1, 0, &spare->pawn, 0};
    }
    return ok;
}

void table_cache_close(Table *table, PawnTable *pawn_table, const TableSpare *spare) {
    {
        std::lock_guard<std::mutex> guard(cache.mutex);
        if (cache.taken && table->entries == cache.table.entries) {
            if (cache.resized) {
                table_free(table); // the next table_cache_prepare gives the new size
                cache.resized = 0;
            } else {
                table_clear(table);
            }
            pawn_table_clear(pawn_table);
            cache.table = *table; // with its new generation
            cache.pawn_table = *pawn_table;
            cache.taken = 0;
            *table = Table{};
            *pawn_table = PawnTable{};
            return;
        }
    }
    if (own.taken && table->entries == own.table.entries) {
        table_clear(table); // as the process's pair: found as if zero-filled next time
        pawn_table_clear(pawn_table);
        own = ThreadPair{*table, *pawn_table, 0};
        *table = Table{};
        *pawn_table = PawnTable{};
        return;
    }
    if (table->entries == &spare->entry)
        *table = Table{};
    else
        table_free(table);
    if (pawn_table->entries == &spare->pawn)
        *pawn_table = PawnTable{};
    else
        pawn_table_free(pawn_table);
}

int table_thread_reserve() {
    if (own.table.entries) return 1;
    own.taken = 0;
    return alloc_pair(&own.table, &own.pawn_table);
}

void table_thread_release() {
    table_free(&own.table);
    pawn_table_free(&own.pawn_table);
    own = ThreadPair{};
}

namespace {

// The slot bits a resize to `mib` gives the process's table now (the cache's
// mutex held): the memory the table holds counts as free, as it goes first.
int resize_bits(int64_t mib) {
    const uint64_t held =
        cache.table.entries
            ? table_bytes_of(std::countr_zero(static_cast<uint64_t>(cache.table.size)))
            : 0;
    const uint64_t available = memory_available();
    return cache_bits(mib, available == MEMORY_UNKNOWN ? available : available + held);
}

// Whether the process's table already has 2^bits slots.
bool has_bits(int bits) {
    return cache.table.entries && cache.table.size == int64_t{1} << bits;
}
} // namespace

uint64_t table_cache_resize_bytes(int64_t mib) {
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (cache.taken) return 0;
    const int bits = resize_bits(clamp_mib(mib));
    return has_bits(bits) ? 0 : table_bytes_of(bits);
}

int64_t table_cache_resize(int64_t mib) {
    std::lock_guard<std::mutex> guard(cache.mutex);
    mib = clamp_mib(mib);
    cache.mib = mib;
    const int wanted = cache_bits(mib, MEMORY_UNKNOWN);
    if (cache.taken) {
        // Not between searches after all: the search keeps its table, and
        // the next one gets the new size.
        cache.resized = 1;
        return mib;
    }
    int bits = resize_bits(mib);
    if (!has_bits(bits)) {
        table_free(&cache.table);
        bits = alloc_cache_table(bits);
    }
    if (bits == wanted) return mib;
    if (bits < 0) return 0;
    return static_cast<int64_t>((table_bytes_of(bits) + MIB - 1) / MIB);
}

void table_cache_clear() {
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (cache.taken) return; // emptied when its search hands it back
    table_clear(&cache.table);
    pawn_table_clear(&cache.pawn_table);
}

void table_cache_release() {
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (!cache.taken) table_free(&cache.table);
}
