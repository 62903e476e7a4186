// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two direct-mapped hash tables of a search: the transposition table
// (score, bound, depth, move) and the pawn cache; and the process's pair of
// full-size tables that searches take in turn.

#include <cstdint>

#include "gen.h"

constexpr uint8_t TABLE_EXACT = 1;
constexpr uint8_t TABLE_ALPHA = 2;
constexpr uint8_t TABLE_BETA = 3;
constexpr int TABLE_BITS = 20;

// One slot in 16 bytes, aligned, so that a probe is one read of one cache
// line. A slot whose `generation` differs from its table's reads as never
// written (all zero): clearing a table is one step of its generation, and
// only a wrap of the 7-bit counter clears the memory itself.
struct Entry {
    uint64_t key;
    int32_t score;
    uint32_t depth : 8;
    uint32_t flag : 2;
    uint32_t generation : 7;
    uint32_t move : 15; // src | dst << 6 | promotion << 12
};
static_assert(sizeof(Entry) == 16);

// A slot as read, its move unpacked.
struct TableSlot {
    uint64_t key;
    int32_t score;
    uint8_t flag;
    uint8_t depth;
    Move move;
};

// Beside each slot, one byte in a separate array of 1 MiB, small enough to
// stay in the cache: the top byte of the key last written into the slot. A
// probe for a key with another top byte misses without reading the slot,
// which spares most probes a trip to main memory (few positions are found).
struct Table {
    int32_t size;
    int32_t mask;
    Entry *entries;
    uint8_t generation;
    uint8_t *tags;
};

// What a probe found for a position's move: `found` 1 when the slot belongs
// to the key, with its move (a1a1 when none was stored).
struct TableMove {
    int found;
    Move move;
};

struct PawnEntry {
    uint64_t key;
    int32_t value;
    uint8_t generation;
};

struct PawnTable {
    int32_t size;
    int32_t mask;
    PawnEntry *entries;
    uint8_t generation;
};

// Allocates 2^bits zero-filled slots and their tags; returns 1, or 0
// (entries and tags null) when the memory is not available.
int table_alloc(Table *table, int bits);
// Releases the slots and tags (both become null).
void table_free(Table *table);
// Empties every slot in constant time (a new generation; the memory itself
// is zero-filled once every 128 calls): the table then answers as freshly
// allocated.
void table_clear(Table *table);
// Returns the slot of `key` as read: its own fields when it holds this
// generation's data, else all zero.
TableSlot table_slot(const Table *table, uint64_t key);
// Returns 1 and the stored score when the slot of `key` may answer a probe at
// `depth` within (alpha, beta); else 0 and nothing written.
int table_get(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score);
// Answers as table_get and, from the same read of the slot, writes into
// `move` what table_get_move would answer now.
int table_probe(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score,
                TableMove *move);
// Stores a score and bound unless the slot holds a deeper result; keeps the slot's move.
void table_set(Table *table, uint64_t key, int depth, int score, uint8_t flag);
// Returns 1 and the slot's move when the slot belongs to `key`; else 0 and
// nothing written.
int table_get_move(const Table *table, uint64_t key, Move *move);
// Stores a move (flag 0) unless the slot holds a deeper result; keeps the score.
void table_set_move(Table *table, uint64_t key, int depth, const Move *move);

// As table_alloc / table_free, for the pawn cache.
int pawn_table_alloc(PawnTable *pawn_table, int bits);
void pawn_table_free(PawnTable *pawn_table);
// Empties every slot, as table_clear (the memory once every 256 calls).
void pawn_table_clear(PawnTable *pawn_table);
// Returns 1 and the cached value when the slot holds `key`.
int pawn_table_get(const PawnTable *pawn_table, uint64_t key, int *value);
// Writes key and value into the slot, always.
void pawn_table_set(PawnTable *pawn_table, uint64_t key, int value);

// The one-slot tables a search falls back to when the memory for full-size
// ones is not there: the search stays correct, only without memory of
// earlier nodes.
struct TableSpare {
    Entry entry;
    uint8_t tag;
    PawnEntry pawn;
};

// Sets up the process's pair of full-size tables now, when no search has yet
// (allocated and backed by memory), so that the next search starts without
// that cost; returns 1 when the pair is there (0: no memory, and a search
// then tries again). Called on "isready" and before bench, bk and epd runs.
int table_cache_prepare();

// Fills `table` and `pawn_table` for one search: the process's pair when no
// other search holds it (found as if zero-filled), else the calling thread's
// kept pair (table_thread_reserve; found so too), else tables of their own,
// else the one-slot tables in `spare`. Returns 1 when both have full size.
int table_cache_open(Table *table, PawnTable *pawn_table, TableSpare *spare);

// Hands back what table_cache_open gave (the process's pair is emptied in
// constant time for the next search, other tables are released); both
// tables are left null.
void table_cache_close(Table *table, PawnTable *pawn_table, const TableSpare *spare);

// Gives the calling thread a full-size pair of its own, which its searches
// take when the process's pair is held by another thread's search, each
// finding it as if zero-filled; returns 1 when the thread has one (0: no
// memory). For a thread that runs one search after another beside others.
int table_thread_reserve();

// Releases the calling thread's kept pair, if any; no search of the thread
// may hold it.
void table_thread_release();
