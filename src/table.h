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
// Tables of 2^TABLE_COMPACT_BITS slots or more keep the compact layouts
// below; smaller ones (the tests' 2^10, the fuzz builds' 2^12, the one-slot
// fallback) keep whole keys in Entry and PawnEntry slots.
constexpr int TABLE_COMPACT_BITS = 20;

// A slot of a small table, 16 bytes, four to a cache line. A slot whose
// `generation` differs from its table's reads as never written (all zero):
// clearing a table is one step of its generation, and only a wrap of the
// 7-bit counter clears the memory itself.
struct Entry {
    uint64_t key;
    int32_t score;
    uint32_t depth : 8;
    uint32_t flag : 2;
    uint32_t generation : 7;
    uint32_t move : 15; // src | dst << 6 | promotion << 12
};
static_assert(sizeof(Entry) == 16);

// A compact slot: 12 bytes, five to a 64-byte line (the last 4 bytes of a
// line unused), so that a probe reads one cache line and the 2^20 slots take
// 12.8 MiB instead of 16. Slot i of the table is slot i % 5 of line i / 5.
//   bytes 0-3   the score, a whole int32
//   bytes 4-5   the move (src | dst << 6 | promotion << 12)
//   bytes 6-11  key bits shift..shift+37 (bits 0-37), depth 7 (38-44), flag 2 (45-46)
// Each store writes the key, depth and flag bytes and either the score's or
// the move's, so it never needs to read the slot to keep the other. The
// slot's tag byte (below) holds the rest:
//   bit 7 "live": the slot was written since the table was last emptied;
//   bit 6 "deep": its depth is above 0;
//   bits 0-5: key bits 58-63.
// A slot that is not live reads as key 0 with all fields zero, whatever its
// bytes hold. The key bits 0..shift-1 are the slot's index, so with shift >=
// 20 index, slot and tag cover all 64 bits (shift + 38 >= 58): two keys that
// agree on all three are equal, and a probe that compares all three can
// match no other key. The key 0 finds a slot that is not live (index 0) and
// a live one only when the key 0 itself wrote it. A store of depth 0, the
// horizon's, is decided from the tag alone: only a live, deep slot refuses
// it.
constexpr int TABLE_LINE_BYTES = 64;
constexpr int TABLE_LINE_SLOTS = 5;
constexpr int TABLE_SLOT_BYTES = 12;
constexpr uint8_t TABLE_TAG_LIVE = 0x80;
constexpr uint8_t TABLE_TAG_DEEP = 0x40;

// A slot as read, its move unpacked.
struct TableSlot {
    uint64_t key;
    int32_t score;
    uint8_t flag;
    uint8_t depth;
    Move move;
};

// Beside each slot, one byte in a separate array of 1 MiB, small enough to
// stay in the cache: in a small table the top byte of the key last written
// into the slot, in a compact one the byte described above. A probe for a
// key with another tag misses without reading the slot, which spares most
// probes a trip to main memory (few positions are found).
struct Table {
    int32_t size;
    int32_t mask;
    Entry *entries; // Entry slots, or a compact table's lines (shift > 0)
    uint8_t generation;
    uint8_t *tags;
    int32_t shift = 0; // compact: the index bits, log2(size); 0: Entry slots
};

// What a probe found for a position's move: `found` 1 when the slot belongs
// to the key, with its move (a1a1 when none was stored).
struct TableMove {
    int found;
    Move move;
};

// A pawn-cache slot of a small table; as Entry, an older generation reads as
// empty.
struct PawnEntry {
    uint64_t key;
    int32_t value;
    uint8_t generation;
};

// A compact pawn slot is one 64-bit word, so the 2^20 slots take 8 MiB:
//   generation 8 (bits 0-7) | value 12, signed (8-19) | key >> shift (20-63).
// With shift >= 20 the key's bits above the index fit whole in the 44 bits,
// so two keys of one slot that agree there are equal. Generations run from 1
// to 255, 0 and any other generation reading as key 0 with value 0. The
// value is the pawn term, within +-800 (eight files of three pawns at -100
// each side), inside the field's +-2047.
constexpr int32_t PAWN_VALUE_MIN = -2048;
constexpr int32_t PAWN_VALUE_MAX = 2047;

struct PawnTable {
    int32_t size;
    int32_t mask;
    PawnEntry *entries; // PawnEntry slots, or a compact table's words (shift > 0)
    uint8_t generation;
    int32_t shift = 0; // as in Table
};

// Returns the address of the slot of `key` (for a prefetch; nothing is read).
inline const void *table_slot_address(const Table *table, uint64_t key) {
    const size_t i = static_cast<size_t>(key & static_cast<uint64_t>(table->mask));
    if (!table->shift) return &table->entries[i];
    // u / 5 as a multiply, exact for every 32-bit u.
    const uint32_t u = static_cast<uint32_t>(i);
    const uint32_t line = static_cast<uint32_t>(uint64_t{u} * 0xCCCCCCCDu >> 34);
    return reinterpret_cast<const unsigned char *>(table->entries) +
           static_cast<size_t>(line) * TABLE_LINE_BYTES +
           (u - line * TABLE_LINE_SLOTS) * TABLE_SLOT_BYTES;
}

// Returns the address of the tag of `key`'s slot (for a prefetch).
inline const void *table_tag_address(const Table *table, uint64_t key) {
    return &table->tags[key & static_cast<uint64_t>(table->mask)];
}

// Returns the address of the pawn slot of `key` (for a prefetch).
inline const void *pawn_table_slot_address(const PawnTable *pawn_table, uint64_t key) {
    const size_t i = static_cast<size_t>(key & static_cast<uint64_t>(pawn_table->mask));
    if (!pawn_table->shift) return &pawn_table->entries[i];
    return reinterpret_cast<const uint64_t *>(pawn_table->entries) + i;
}

// Allocates 2^bits zero-filled slots and their tags; returns 1, or 0
// (entries and tags null) when the memory is not available.
int table_alloc(Table *table, int bits);
// Releases the slots and tags (both become null).
void table_free(Table *table);
// Empties every slot: a compact table's tags are zeroed (1 MiB for 2^20
// slots), a small table takes a new generation (its slots zero-filled once
// every 128 calls). The table then answers as freshly allocated.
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
// Empties every slot, as table_clear (the memory once every 255 or 256 calls).
void pawn_table_clear(PawnTable *pawn_table);
// Returns 1 and the cached value when the slot holds `key`.
int pawn_table_get(const PawnTable *pawn_table, uint64_t key, int *value);
// Writes key and value (within PAWN_VALUE_MIN..MAX) into the slot, always.
void pawn_table_set(PawnTable *pawn_table, uint64_t key, int value);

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

// Gives the process's transposition table the largest power-of-two slot
// count whose slots and tags fit in `mib` MiB, or less when the machine
// cannot give that much; returns the MiB the table now has room for (its
// slot count's bytes rounded down to MiB, at least the smallest table's).
int64_t table_cache_resize(int64_t mib);

// Empties the process's tables now (as a search finds them).
void table_cache_clear();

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
