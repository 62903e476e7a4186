// SPDX-License-Identifier: GPL-3.0-or-later
#include "table.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "check.h"
#include "memory.h"
#include "platform.h"

// The compact slot's partial stores (bytes 0-3 and 4-5 of its word) and the
// word's layout assume the low byte first, as on x86, ARM and WebAssembly.
static_assert(std::endian::native == std::endian::little);
static_assert(TABLE_MAX_BITS <= 32, "table_slot_address divides indices below 2^32");

namespace {
// Slots and tags may be shared by several searching threads: every access is
// one of a whole aligned word, which neither tears nor lets the compiler
// assume the memory is its own.
template <typename T> inline T load(const T *p) {
    return platform_load_shared(p);
}

template <typename T> inline void store(T *p, T value) {
    platform_store_shared(p, value);
}

// The bytes of a table of `size` slots: Entry (or PawnEntry) slots, compact
// lines of five, or compact pawn words.
size_t table_bytes(int64_t size, int32_t shift) {
    const size_t n = static_cast<size_t>(size);
    if (!shift) return n * sizeof(Entry);
    return (n + TABLE_LINE_SLOTS - 1) / TABLE_LINE_SLOTS * TABLE_LINE_BYTES;
}

size_t pawn_table_bytes(int64_t size, int32_t shift) {
    return static_cast<size_t>(size) * (shift ? sizeof(uint64_t) : sizeof(PawnEntry));
}

template <typename T>
int alloc_slots(T **entries, int64_t *size, uint64_t *mask, int32_t *shift, int bits,
                size_t (*bytes)(int64_t, int32_t)) {
    *entries = nullptr;
    *size = 0;
    *mask = 0;
    *shift = 0;
    if (bits < 0 || bits > TABLE_MAX_BITS) return 0;
    int64_t n = int64_t{1} << bits;
    int32_t s = bits >= TABLE_COMPACT_BITS ? bits : 0;
    *entries = static_cast<T *>(memory_map_zeroed(bytes(n, s)));
    if (!*entries) return 0;
    *size = n;
    *mask = static_cast<uint64_t>(n - 1);
    *shift = s;
    return 1;
}

template <typename T>
void free_slots(T **entries, int64_t *size, uint64_t *mask, int32_t *shift,
                size_t (*bytes)(int64_t, int32_t)) {
    if (*entries) memory_unmap(*entries, bytes(*size, *shift));
    *entries = nullptr;
    *size = 0;
    *mask = 0;
    *shift = 0;
}

// ---- The compact tag (table.h): deep | key bits shift..25 | generation.

// The key bits a tag of a table of 2^shift slots keeps: those between its
// index and the slot's key bits, which start at bit 26.
constexpr int C_KEY_AT = 26;
inline int tag_key_bits(int shift) {
    return shift < C_KEY_AT ? C_KEY_AT - shift : 0;
}

// The generations a tag can tell apart: 1 at 2^20 slots, 127 from 2^26 on.
inline int tag_generations(int shift) {
    return (1 << (7 - tag_key_bits(shift))) - 1;
}

// Gives a compact table the tag bits of its generation.
void set_generation(Table *table, uint8_t generation) {
    const int at = tag_key_bits(table->shift) + 1;
    table->generation = generation;
    table->live = static_cast<uint8_t>(generation << at);
    table->live_mask = static_cast<uint8_t>(0xFF << at);
}
} // namespace

int table_alloc(Table *table, int bits) {
    *table = Table{};
    if (!alloc_slots(&table->entries, &table->size, &table->mask, &table->shift, bits, table_bytes))
        return 0;
    table->tags = static_cast<uint8_t *>(memory_map_zeroed(static_cast<size_t>(table->size)));
    if (!table->tags) {
        free_slots(&table->entries, &table->size, &table->mask, &table->shift, table_bytes);
        return 0;
    }
    // Fresh slots are zero: an Entry table's generation 0; zero tags hold no
    // compact table's generation (those start at 1), so no slot is live.
    if (table->shift) set_generation(table, 1);
    return 1;
}

void table_free(Table *table) {
    if (table->tags) memory_unmap(table->tags, static_cast<size_t>(table->size));
    free_slots(&table->entries, &table->size, &table->mask, &table->shift, table_bytes);
    *table = Table{};
}

uint64_t table_bytes_of(int bits) {
    const int64_t n = int64_t{1} << bits;
    return table_bytes(n, bits >= TABLE_COMPACT_BITS ? bits : 0) + static_cast<uint64_t>(n);
}

namespace {
// The generation counter of a small table runs through the values the
// slot's 7-bit field can hold.
constexpr uint8_t GENERATIONS = 128;

uint32_t pack_move(const Move *move) {
    return static_cast<uint32_t>(move->src) | static_cast<uint32_t>(move->dst) << 6 |
           static_cast<uint32_t>(move->promotion) << 12;
}

// Every packed move was packed whole from a move with src, dst below 64 and
// a promotion within 0..QUEEN (table_set_move checks it), and is read back
// whole from one word, so these fields are in range even in a torn slot.
Move unpack_move(uint32_t packed) {
    return Move{static_cast<uint8_t>(packed & 63), static_cast<uint8_t>(packed >> 6 & 63),
                static_cast<uint8_t>(packed >> 12 & 7)};
}

inline uint8_t tag_of(uint64_t key) {
    return static_cast<uint8_t>(key >> 56);
}

inline uint64_t index_of(const Table *table, uint64_t key) {
    // The low bits pick the slot: in range whenever the table is allocated
    // and its mask is its size less one.
    CHECK(table->entries != nullptr && table->size > 0 &&
          table->mask == static_cast<uint64_t>(table->size - 1));
    return key & table->mask;
}

// 0 when the slot of `key` cannot hold `key`: its tag says another key was
// written last. Every store of a key writes its tag, and a slot of an older
// generation reads as key 0, so the key 0 always reads the slot itself.
inline int may_hold(const Table *table, uint64_t key) {
    return key == 0 || load(&table->tags[index_of(table, key)]) == tag_of(key);
}

// ---- Compact slots (see table.h for the layout).
constexpr uint64_t C_KEY = (uint64_t{1} << 38) - 1;
constexpr int C_DEPTH_AT = 38, C_FLAG_AT = 45, C_MOVE_AT = 48; // in the slot's word

// The two words of a compact slot.
struct CompactSlot {
    uint64_t *word;
    int32_t *score;
};

inline CompactSlot compact_slot(const Table *table, uint64_t key) {
    CHECK(table->entries != nullptr && table->size > 0);
    // As table_slot_address: line i / 5, slot j = i % 5 of it, whose word is
    // at 8j in the line and its score at 40 + 4j.
    const uint64_t i = key & table->mask;
    const uint64_t line = i * 0xCCCCCCCDu >> 34;
    const uint64_t j = i - line * TABLE_LINE_SLOTS;
    unsigned char *base =
        reinterpret_cast<unsigned char *>(table->entries) + line * TABLE_LINE_BYTES;
    return CompactSlot{reinterpret_cast<uint64_t *>(base + sizeof(uint64_t) * j),
                       reinterpret_cast<int32_t *>(base + TABLE_LINE_SCORES + sizeof(int32_t) * j)};
}

// Whether the tag `tag` is of the table's generation.
inline int tag_live(const Table *table, uint8_t tag) {
    return (tag & table->live_mask) == table->live;
}

// The tag of a live slot of `key`, without its deep bit.
inline uint8_t tag_expected(const Table *table, uint64_t key) {
    const uint8_t keys = static_cast<uint8_t>(~table->live_mask & ~TABLE_TAG_DEEP);
    return static_cast<uint8_t>(table->live |
                                (static_cast<uint8_t>(key >> table->shift << 1) & keys));
}

// Whether the slot with tag `tag` and word `w` is live and holds `key`: its
// tag's and its word's key bits are the key's (the index is the key's by
// the slot's place).
inline int compact_holds(const Table *table, uint8_t tag, uint64_t w, uint64_t key) {
    return (tag & ~TABLE_TAG_DEEP) == tag_expected(table, key) && (w & C_KEY) == key >> C_KEY_AT;
}

inline int compact_depth(uint64_t w) {
    return static_cast<int>(w >> C_DEPTH_AT & 0x7F);
}

// Whether a stored score `v` with bound `flag` answers a probe within
// (alpha, beta): an exact score always, an upper bound at or below alpha, a
// lower bound at or above beta; a slot without a score (flag 0) never.
inline int bound_answers(int flag, int v, int alpha, int beta) {
    return flag == TABLE_EXACT || (flag == TABLE_ALPHA && v <= alpha) ||
           (flag == TABLE_BETA && v >= beta);
}

// The score answer of the live slot `c` with word `w`, known to hold the key.
inline int compact_score_answer(CompactSlot c, uint64_t w, int depth, int alpha, int beta,
                                int *score) {
    if (compact_depth(w) < depth) return 0;
    int v = load(c.score);
    if (!bound_answers(static_cast<int>(w >> C_FLAG_AT & 3), v, alpha, beta)) return 0;
    *score = v;
    return 1;
}

// Whether a store at `depth` may write the slot `c` with tag `tag`: not at
// a negative depth, and not below a live slot's depth. A slot that is not
// live or not deep (depth 0) takes any store without being read.
inline int compact_may_store(const Table *table, uint8_t tag, CompactSlot c, int depth) {
    if (depth < 0) return 0;
    CHECK(depth <= 127);
    if (!(tag & TABLE_TAG_DEEP) || !tag_live(table, tag)) return 1;
    return depth >= compact_depth(load(c.word));
}

// Bytes 0-5 of the word as a store writes them.
inline uint64_t compact_head(uint64_t key, int depth, uint8_t flag) {
    return key >> C_KEY_AT | static_cast<uint64_t>(depth) << C_DEPTH_AT |
           static_cast<uint64_t>(flag & 3) << C_FLAG_AT;
}

inline uint8_t compact_tag(const Table *table, uint64_t key, int depth) {
    return static_cast<uint8_t>(tag_expected(table, key) | (depth > 0 ? TABLE_TAG_DEEP : 0));
}

// ---- Entry slots: info = depth 8 | flag 2 | generation 7 | move 15.
constexpr int E_FLAG_AT = 8, E_GENERATION_AT = 10, E_MOVE_AT = 17;
constexpr uint32_t E_DEPTH = 0xFF, E_FLAG = 3u << E_FLAG_AT;
constexpr uint32_t E_GENERATION = 0x7Fu << E_GENERATION_AT;

inline int info_depth(uint32_t info) {
    return static_cast<int>(info & E_DEPTH);
}
inline int info_flag(uint32_t info) {
    return static_cast<int>(info >> E_FLAG_AT & 3);
}
inline uint32_t info_generation(uint32_t info) {
    return info >> E_GENERATION_AT & 0x7F;
}

// A slot read once, field by field.
struct EntryRead {
    uint64_t key;
    int32_t score;
    uint32_t info;
};

inline EntryRead entry_read(const Entry *e) {
    return EntryRead{load(&e->key), load(&e->score), load(&e->info)};
}

// The info word of the slot `e` to build a store on: its own when it holds
// this generation's data, else an empty slot's of this generation (depth,
// flag and move 0), whose score then is 0 too (`stale` set).
inline uint32_t info_for_store(const Table *table, uint32_t info, int *stale) {
    *stale = info_generation(info) != table->generation;
    return *stale ? static_cast<uint32_t>(table->generation) << E_GENERATION_AT : info;
}

// Whether a store at `depth` may write the slot whose info word is `info`:
// not below any slot's depth, and not below the depth of a slot of this
// generation.
inline int may_store(const Table *table, uint32_t info, int depth) {
    if (depth < 0) return 0;
    CHECK(depth <= 255);
    return info_generation(info) != table->generation || depth >= info_depth(info);
}

// Starts a store into the small-table slot of `key` at `depth`: returns the
// slot with its key written and `info` set as info_for_store gives it, or
// null when the slot holds a deeper result (nothing written).
inline Entry *entry_store_begin(Table *table, uint64_t key, int depth, uint32_t *info, int *stale) {
    Entry *e = &table->entries[index_of(table, key)];
    *info = load(&e->info);
    if (!may_store(table, *info, depth)) return nullptr;
    *info = info_for_store(table, *info, stale);
    store(&e->key, key);
    return e;
}

// The score answer of table_get for the slot `e` of `key`.
inline int score_answer(const Table *table, const EntryRead &e, uint64_t key, int depth, int alpha,
                        int beta, int *score) {
    // An older generation's slot has flag 0: it answers nothing.
    if (e.key != key || info_depth(e.info) < depth || info_generation(e.info) != table->generation)
        return 0;
    if (!bound_answers(info_flag(e.info), e.score, alpha, beta)) return 0;
    *score = e.score;
    return 1;
}

// The move answer of table_get_move for the slot `e` of `key`: an older
// generation's slot reads as key 0 with the move a1a1.
inline TableMove move_answer(const Table *table, const EntryRead &e, uint64_t key) {
    int current = info_generation(e.info) == table->generation;
    if ((current ? e.key : 0) != key) return TableMove{0, Move{0, 0, 0}};
    return TableMove{1, current ? unpack_move(e.info >> E_MOVE_AT) : Move{0, 0, 0}};
}
} // namespace

void table_clear(Table *table) {
    if (!table->entries) return;
    if (table->shift) {
        // A new generation, and one slice in turn of the tags zeroed: each
        // slice is zeroed once in as many clears as there are generations,
        // so a generation's tags are all gone by the time it comes back.
        const int generations = tag_generations(table->shift);
        set_generation(table, static_cast<uint8_t>(table->generation % generations + 1));
        const int64_t slice = (table->size + generations - 1) / generations;
        const int64_t from = static_cast<int64_t>(table->sweep) * slice;
        const int64_t to = std::min(table->size, from + slice);
        if (from < to) std::memset(table->tags + from, 0, static_cast<size_t>(to - from));
        table->sweep = (table->sweep + 1) % static_cast<uint32_t>(generations);
        return;
    }
    // Tags need no clearing: a stale one belongs to a slot of an older
    // generation, which reads as key 0 whatever its tag, and only sends a
    // probe on to the slot.
    table->generation = static_cast<uint8_t>((table->generation + 1) % GENERATIONS);
    if (table->generation == 0)
        std::memset(static_cast<void *>(table->entries), 0, table_bytes(table->size, table->shift));
}

TableSlot table_slot(const Table *table, uint64_t key) {
    if (table->shift) {
        uint64_t i = index_of(table, key);
        uint8_t tag = load(&table->tags[i]);
        if (!tag_live(table, tag)) return TableSlot{0, 0, 0, 0, Move{0, 0, 0}};
        CompactSlot c = compact_slot(table, key);
        uint64_t w = load(c.word);
        // The whole key again: its index, its tag's key bits and its word's
        // (from 2^26 slots on, the word's overlap the index's, alike).
        const uint64_t tag_keys = (tag & static_cast<uint8_t>(~table->live_mask)) >> 1;
        uint64_t k = i | tag_keys << table->shift | (w & C_KEY) << C_KEY_AT;
        return TableSlot{k, load(c.score), static_cast<uint8_t>(w >> C_FLAG_AT & 3),
                         static_cast<uint8_t>(compact_depth(w)),
                         unpack_move(static_cast<uint32_t>(w >> C_MOVE_AT))};
    }
    EntryRead e = entry_read(&table->entries[index_of(table, key)]);
    if (info_generation(e.info) != table->generation) return TableSlot{0, 0, 0, 0, Move{0, 0, 0}};
    return TableSlot{e.key, e.score, static_cast<uint8_t>(info_flag(e.info)),
                     static_cast<uint8_t>(info_depth(e.info)), unpack_move(e.info >> E_MOVE_AT)};
}

int table_get(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score) {
    if (table->shift) {
        uint8_t tag = load(&table->tags[index_of(table, key)]);
        // A slot of another key or generation has no score for this key.
        if ((tag & ~TABLE_TAG_DEEP) != tag_expected(table, key)) return 0;
        CompactSlot c = compact_slot(table, key);
        uint64_t w = load(c.word);
        return compact_holds(table, tag, w, key) &&
               compact_score_answer(c, w, depth, alpha, beta, score);
    }
    if (!may_hold(table, key)) return 0;
    return score_answer(table, entry_read(&table->entries[index_of(table, key)]), key, depth, alpha,
                        beta, score);
}

int table_probe(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score,
                TableMove *move) {
    if (table->shift) {
        uint8_t tag = load(&table->tags[index_of(table, key)]);
        if ((tag & ~TABLE_TAG_DEEP) != tag_expected(table, key)) {
            // Only the key 0 finds a slot that is not live.
            *move = TableMove{key == 0 && !tag_live(table, tag), Move{0, 0, 0}};
            return 0;
        }
        CompactSlot c = compact_slot(table, key);
        uint64_t w = load(c.word);
        if ((w & C_KEY) != key >> C_KEY_AT) {
            *move = TableMove{0, Move{0, 0, 0}};
            return 0;
        }
        *move = TableMove{1, unpack_move(static_cast<uint32_t>(w >> C_MOVE_AT))};
        return compact_score_answer(c, w, depth, alpha, beta, score);
    }
    if (!may_hold(table, key)) {
        *move = TableMove{0, Move{0, 0, 0}};
        return 0;
    }
    EntryRead e = entry_read(&table->entries[index_of(table, key)]);
    *move = move_answer(table, e, key);
    return score_answer(table, e, key, depth, alpha, beta, score);
}

void table_set(Table *table, uint64_t key, int depth, int score, uint8_t flag) {
    if (table->shift) {
        uint64_t i = index_of(table, key);
        uint8_t tag = load(&table->tags[i]);
        CompactSlot c = compact_slot(table, key);
        if (!compact_may_store(table, tag, c, depth)) return;
        // The score and bytes 0-5 of the word; the move stays, or is none in
        // a slot that was not live.
        uint64_t w = compact_head(key, depth, flag);
        store(c.score, static_cast<int32_t>(score));
        if (tag_live(table, tag)) {
            store(reinterpret_cast<uint32_t *>(c.word), static_cast<uint32_t>(w));
            store(reinterpret_cast<uint16_t *>(c.word) + 2, static_cast<uint16_t>(w >> 32));
        } else {
            store(c.word, w);
        }
        store(&table->tags[i], compact_tag(table, key, depth));
        return;
    }
    uint32_t info;
    int stale;
    Entry *e = entry_store_begin(table, key, depth, &info, &stale);
    if (!e) return;
    store(&e->score, static_cast<int32_t>(score));
    store(&e->info, (info & ~(E_DEPTH | E_FLAG)) | static_cast<uint32_t>(depth) |
                        static_cast<uint32_t>(flag & 3) << E_FLAG_AT);
    store(&table->tags[index_of(table, key)], tag_of(key));
}

int table_get_move(const Table *table, uint64_t key, Move *move) {
    if (table->shift) {
        uint8_t tag = load(&table->tags[index_of(table, key)]);
        if ((tag & ~TABLE_TAG_DEEP) != tag_expected(table, key)) {
            // Only the key 0 finds a slot that is not live, holding a1a1.
            if (key != 0 || tag_live(table, tag)) return 0;
            *move = Move{0, 0, 0};
            return 1;
        }
        uint64_t w = load(compact_slot(table, key).word);
        if ((w & C_KEY) != key >> C_KEY_AT) return 0;
        *move = unpack_move(static_cast<uint32_t>(w >> C_MOVE_AT));
        return 1;
    }
    if (!may_hold(table, key)) return 0;
    TableMove t = move_answer(table, entry_read(&table->entries[index_of(table, key)]), key);
    if (t.found) *move = t.move;
    return t.found;
}

void table_set_move(Table *table, uint64_t key, int depth, const Move *move) {
    CHECK(move->src < 64 && move->dst < 64 && move->promotion <= QUEEN);
    if (table->shift) {
        uint64_t i = index_of(table, key);
        uint8_t tag = load(&table->tags[i]);
        CompactSlot c = compact_slot(table, key);
        if (!compact_may_store(table, tag, c, depth)) return;
        // The whole word (flag 0); the score stays, or is 0 in a slot that
        // was not live.
        store(c.word, compact_head(key, depth, 0) | static_cast<uint64_t>(pack_move(move))
                                                        << C_MOVE_AT);
        if (!tag_live(table, tag)) store(c.score, int32_t{0});
        store(&table->tags[i], compact_tag(table, key, depth));
        return;
    }
    uint32_t info;
    int stale;
    Entry *e = entry_store_begin(table, key, depth, &info, &stale);
    if (!e) return;
    if (stale) store(&e->score, int32_t{0});
    store(&e->info,
          (info & E_GENERATION) | static_cast<uint32_t>(depth) | pack_move(move) << E_MOVE_AT);
    store(&table->tags[index_of(table, key)], tag_of(key));
}

int pawn_table_alloc(PawnTable *pawn_table, int bits) {
    int ok = alloc_slots(&pawn_table->entries, &pawn_table->size, &pawn_table->mask,
                         &pawn_table->shift, bits, pawn_table_bytes);
    // Zero-filled: generation 0, a compact table's "never written".
    pawn_table->generation = ok && pawn_table->shift ? 1 : 0;
    return ok;
}

void pawn_table_free(PawnTable *pawn_table) {
    free_slots(&pawn_table->entries, &pawn_table->size, &pawn_table->mask, &pawn_table->shift,
               pawn_table_bytes);
}

void pawn_table_clear(PawnTable *pawn_table) {
    if (!pawn_table->entries) return;
    if (pawn_table->shift) {
        // As a compact table's tags: a new generation of 1 to 255, and one
        // slice in turn of the words zeroed, 255 slices in all (32 KiB of
        // the 8 MiB at a clear rather than all of them once in 255).
        constexpr int64_t generations = 255;
        pawn_table->generation = static_cast<uint8_t>(pawn_table->generation % generations + 1);
        const int64_t slice = (pawn_table->size + generations - 1) / generations;
        const int64_t from = static_cast<int64_t>(pawn_table->sweep) * slice;
        const int64_t to = std::min(pawn_table->size, from + slice);
        uint64_t *words = reinterpret_cast<uint64_t *>(pawn_table->entries);
        if (from < to)
            std::memset(words + from, 0, static_cast<size_t>(to - from) * sizeof(uint64_t));
        pawn_table->sweep = (pawn_table->sweep + 1) % generations;
        return;
    }
    if (++pawn_table->generation == 0)
        std::memset(static_cast<void *>(pawn_table->entries), 0,
                    pawn_table_bytes(pawn_table->size, pawn_table->shift));
}

namespace {
constexpr int P_VALUE_AT = 8, P_KEY_AT = 20;

inline uint64_t *pawn_word(const PawnTable *pawn_table, uint64_t key) {
    CHECK(pawn_table->entries != nullptr &&
          pawn_table->mask == static_cast<uint64_t>(pawn_table->size - 1));
    return static_cast<uint64_t *>(const_cast<void *>(pawn_table_slot_address(pawn_table, key)));
}
} // namespace

int pawn_table_get(const PawnTable *pawn_table, uint64_t key, int *value) {
    if (pawn_table->shift) {
        uint64_t w = load(pawn_word(pawn_table, key));
        // Another generation's word reads as key 0 with value 0; this one's
        // holds the key whose bits above the index are its top 44 (table.h).
        if ((w & 0xFF) != pawn_table->generation) {
            if (key != 0) return 0;
            *value = 0;
            return 1;
        }
        if (w >> P_KEY_AT != key >> pawn_table->shift) return 0;
        *value = static_cast<int>(static_cast<int64_t>(w << (64 - P_KEY_AT)) >> (64 - 12));
        return 1;
    }
    CHECK(pawn_table->entries != nullptr &&
          pawn_table->mask == static_cast<uint64_t>(pawn_table->size - 1));
    const PawnEntry *e = &pawn_table->entries[key & pawn_table->mask];
    // An older generation's slot reads as key 0 with value 0.
    if (load(&e->generation) != pawn_table->generation) {
        if (key != 0) return 0;
        *value = 0;
        return 1;
    }
    if (load(&e->key) != key) return 0;
    *value = load(&e->value);
    return 1;
}

void pawn_table_set(PawnTable *pawn_table, uint64_t key, int value) {
    if (pawn_table->shift) {
        CHECK(value >= PAWN_VALUE_MIN && value <= PAWN_VALUE_MAX);
        store(pawn_word(pawn_table, key),
              key >> pawn_table->shift << P_KEY_AT |
                  (static_cast<uint64_t>(static_cast<uint32_t>(value)) & 0xFFF) << P_VALUE_AT |
                  pawn_table->generation);
        return;
    }
    CHECK(pawn_table->entries != nullptr &&
          pawn_table->mask == static_cast<uint64_t>(pawn_table->size - 1));
    PawnEntry *e = &pawn_table->entries[key & pawn_table->mask];
    store(&e->key, key);
    store(&e->value, static_cast<int32_t>(value));
    store(&e->generation, pawn_table->generation);
}
