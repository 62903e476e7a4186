// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two direct-mapped hash tables of a search: the transposition table
// (score, bound, depth, move) and the pawn cache, their probes and stores.

#include <cstdint>

#include "types.h"

constexpr uint8_t TABLE_EXACT = 1;
constexpr uint8_t TABLE_ALPHA = 2;
constexpr uint8_t TABLE_BETA = 3;
constexpr int TABLE_BITS = 20;
// Tables of 2^TABLE_COMPACT_BITS slots or more keep the compact layouts
// below; smaller ones (the tests' 2^10, the fuzz builds' 2^12, the one-slot
// fallback) keep whole keys in Entry and PawnEntry slots.
constexpr int TABLE_COMPACT_BITS = 20;
// The largest table, 2^31 slots (27.6 GiB): slot indices stay below 2^32.
constexpr int TABLE_MAX_BITS = 31;

// A slot of a small table, 16 bytes, four to a cache line; a slot of another
// generation than its table's reads as empty, so a clear is one step of the
// generation. Three words, each read and written whole, `info` packed by hand:
//   depth 8 (bits 0-7) | flag 2 (8-9) | generation 7 (10-16) | move 15 (17-31)
struct Entry {
    uint64_t key;
    int32_t score;
    uint32_t info;
};
static_assert(sizeof(Entry) == 16);

// A compact table keeps five 12-byte slots in each 64-byte line, so that a
// probe reads one cache line. Slot i is slot j = i % 5 of line i / 5:
//   bytes 8j..8j+7     its word: key bits 26-63 (bits 0-37), depth 7 (38-44),
//                      flag 2 (45-46), move 15 (48-62, src | dst << 6 |
//                      promotion << 12)
//   bytes 40+4j..+3    its score, a whole int32
// and its tag byte (below), for a table of 2^shift slots, k = 26 - shift (0
// from 2^26 on): deep (bit 0, depth above 0) | key bits shift..25 (1..k) |
// generation (k+1..7: 1 to 2^(7-k) - 1; 0 not written since zeroed).
// Index, tag and word hold all 64 key bits, so a probe matching all three
// has its own key; a slot of another generation reads as key 0, all zero.
constexpr int TABLE_LINE_BYTES = 64;
constexpr int TABLE_LINE_SLOTS = 5;
constexpr int TABLE_LINE_SCORES = 40; // the offset of a line's scores
constexpr uint8_t TABLE_TAG_DEEP = 0x01;

// A slot as read, its move unpacked.
struct TableSlot {
    uint64_t key;
    int32_t score;
    uint8_t flag;
    uint8_t depth;
    Move move;
};

// Beside each slot, one byte in a separate array, small enough to stay in the
// cache (a small table's: the key's top byte; a compact one's: as above): a
// probe for another tag misses without reading the slot, which spares most
// probes a trip to main memory. Threads share slots and tags without a lock,
// each access a whole aligned word; a torn slot holds whole fields, and the
// search checks a table move's legality before it plays it.
struct Table {
    int64_t size;
    uint64_t mask;
    Entry *entries; // Entry slots, or a compact table's lines (shift > 0)
    uint8_t *tags;
    int32_t shift;      // compact: the index bits, log2(size); 0: Entry slots
    uint8_t generation; // Entry: 0 to 127; compact: 1 to the generations
    uint8_t live;       // compact: the tag bits of this generation
    uint8_t live_mask;  // compact: the tag bits that hold the generation
    uint32_t sweep;     // compact: the slice of tags the next clear zeroes
};

// What a probe found for a position's move: `found` 1 when the slot belongs
// to the key, with its move (a1a1 when none was stored).
struct TableMove {
    int found;
    Move move;
};

// A pawn-cache slot of a small table; as Entry, an older generation reads as
// empty. Each field is read and written whole, as in Entry.
struct PawnEntry {
    uint64_t key;
    int32_t value;
    uint8_t generation;
};

// A compact pawn slot is one 64-bit word (8 MiB for 2^20 slots), read and
// written whole; its key field holds all the key bits above the index, and
// the pawn term (within +-800) fits the value field:
//   generation 8 (bits 0-7) | value 12, signed (8-19) | key >> shift (20-63)
// Generations run from 1 to 255; a word of another reads as key 0, value 0.
constexpr int32_t PAWN_VALUE_MIN = -2048;
constexpr int32_t PAWN_VALUE_MAX = 2047;

struct PawnTable {
    int64_t size;
    uint64_t mask;
    PawnEntry *entries; // PawnEntry slots, or a compact table's words (shift > 0)
    uint8_t generation;
    int32_t shift = 0;  // as in Table
    uint32_t sweep = 0; // compact: the slice of words the next clear zeroes
};

// Returns the address of the slot of `key` (for a prefetch; nothing is read):
// a compact slot's word, in the line that also holds its score.
inline const void *table_slot_address(const Table *table, uint64_t key) {
    const uint64_t i = key & table->mask;
    if (!table->shift) return &table->entries[i];
    // i / 5 as a multiply, exact for every i below 2^32 (tables have at most
    // 2^31 slots): 0xCCCCCCCD / 2^34 exceeds 1/5 by less than 1 / (5 * 2^32).
    const uint64_t line = i * 0xCCCCCCCDu >> 34;
    return reinterpret_cast<const unsigned char *>(table->entries) + line * TABLE_LINE_BYTES +
           (i - line * TABLE_LINE_SLOTS) * sizeof(uint64_t);
}

// Returns the address of the tag of `key`'s slot (for a prefetch).
inline const void *table_tag_address(const Table *table, uint64_t key) {
    return &table->tags[key & table->mask];
}

// Returns the address of the pawn slot of `key` (for a prefetch).
inline const void *pawn_table_slot_address(const PawnTable *pawn_table, uint64_t key) {
    const uint64_t i = key & pawn_table->mask;
    if (!pawn_table->shift) return &pawn_table->entries[i];
    return reinterpret_cast<const uint64_t *>(pawn_table->entries) + i;
}

// Allocates 2^bits zero-filled slots and their tags (bits 0 to
// TABLE_MAX_BITS); returns 1, or 0 (entries and tags null) when the memory
// is not available.
int table_alloc(Table *table, int bits);
// Releases the slots and tags (both become null).
void table_free(Table *table);
// Empties every slot: the table takes a new generation, and a compact one
// zeroes a slice of its tags (all 1 MiB for 2^20 slots, at most 1/127 of
// them from 2^26 on), a small one its slots once every 128 calls. The table
// then answers as freshly allocated.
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
// Empties every slot, as table_clear: a compact table zeroes 1/255 of its
// words at each call, a small one all of them once every 256 calls.
void pawn_table_clear(PawnTable *pawn_table);
// Returns 1 and the cached value when the slot holds `key`.
int pawn_table_get(const PawnTable *pawn_table, uint64_t key, int *value);
// Writes key and value (within PAWN_VALUE_MIN..MAX) into the slot, always.
void pawn_table_set(PawnTable *pawn_table, uint64_t key, int value);

// Returns the bytes of a table of 2^bits slots: lines and tags from 2^20
// slots on, Entry slots and tags below.
uint64_t table_bytes_of(int bits);
