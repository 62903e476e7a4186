#pragma once
// The search record and its two direct-mapped hash tables: the transposition
// table (score, bound, depth, move) and the pawn cache.

#include <atomic>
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

struct Search {
    int32_t uci;
    int32_t use_book;
    double duration;     // time limit in seconds; 0 or less: none
    int32_t depth_limit; // deepening ends after this depth (0: up to 99)
    uint64_t node_limit; // the search stops once this many nodes are counted (0: none)
    // Non-zero when the caller set the limit ("movetime", a clock, "depth",
    // "nodes"): the pauses before a book move and after a short search never
    // take the answer past `duration`, and without a duration there are none.
    int32_t explicit_limit;
    Move move;
    std::atomic<int32_t> stop;
    uint64_t nodes; // 64-bit: a long analysis passes 2^31 moves
    Table table;
    PawnTable pawn_table;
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
