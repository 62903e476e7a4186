// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tables searches take: the process's pair, sized by the Hash option,
// which one search at a time holds; each thread's kept pair; and the tables
// of their own or one-slot ones a search falls back to.

#include <cstdint>

#include "table.h"

// The one-slot tables a search falls back to when the memory for full-size
// ones is not there: the search stays correct, only without memory of
// earlier nodes.
struct TableSpare {
    Entry entry;
    uint8_t tag;
    PawnEntry pawn;
};

// The default, smallest and largest size of the transposition table, MiB
// (slots and tags; the pawn caches are not counted).
constexpr int64_t TABLE_HASH_DEFAULT_MB = 16;
constexpr int64_t TABLE_HASH_MIN_MB = 1;
constexpr int64_t TABLE_HASH_MAX_MB = 32768;

// Returns log2 of the slot count table_cache_resize gives for `mib` MiB
// (clamped to TABLE_HASH_MIN_MB..MAX) when `available` bytes of memory are
// free: the largest power of two whose bytes fit in `mib` MiB and in half of
// `available`, and no fewer than the 1 MiB table's.
int table_hash_bits(int64_t mib, uint64_t available);

// Gives the process's transposition table the slot count table_hash_bits
// picks for `mib` and the memory free now, or fewer when the system refuses
// that many, for the searches from the next one on (between searches only;
// the pawn cache keeps its 2^20 slots). Returns `mib` clamped when the table
// has the size asked for, else the smaller table's bytes rounded up to MiB
// (0: not even the 1 MiB table, and searches then run without one).
int64_t table_cache_resize(int64_t mib);

// Returns the bytes of the new table table_cache_resize(mib) would allocate
// now (the memory free now, before the system may refuse some), or 0 when
// it would allocate none: the table has that size already, or a search holds it.
uint64_t table_cache_resize_bytes(int64_t mib);

// Releases the process's transposition table (not while a search holds
// it); the next table_cache_prepare or search allocates it again.
void table_cache_release();

// Empties the process's tables now, as a search finds them (a no-op while a
// search holds them: they are emptied when it hands them back).
void table_cache_clear();

// Sets up the process's pair of tables now, when no search has yet
// (allocated and backed by memory), so that the next search starts without
// that cost; returns 1 when the pair is there (0: no memory, and a search
// then tries again). Called on "isready" and before bench, bk and epd runs.
int table_cache_prepare();

// Fills `table` and `pawn_table` for one search: the process's pair when no
// other search holds it (its transposition table of the size
// table_cache_resize last gave, 2^20 slots until then: the bench, bk and epd
// modes never resize), found as if zero-filled; else the calling thread's
// kept pair (table_thread_reserve; found so too), else tables of their own,
// else the one-slot tables in `spare`; all but the process's have 2^20 slots.
// Returns 1 when both have a full size.
int table_cache_open(Table *table, PawnTable *pawn_table, TableSpare *spare);

// Hands back what table_cache_open gave (the process's pair is emptied for
// the next search, other tables are released); both tables are left null.
void table_cache_close(Table *table, PawnTable *pawn_table, const TableSpare *spare);

// Gives the calling thread a pair of its own, 2^20 slots each, which its searches
// take when the process's pair is held by another thread's search, each
// finding it as if zero-filled; returns 1 when the thread has one (0: no
// memory). For a thread that runs one search after another beside others.
int table_thread_reserve();

// Releases the calling thread's kept pair, if any; no search of the thread
// may hold it.
void table_thread_release();
