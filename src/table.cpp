// SPDX-License-Identifier: GPL-3.0-or-later
#include "table.h"

#include <cstddef>
#include <cstring>
#include <mutex>

#include "check.h"
#include "platform.h"

namespace {
// Beyond 2^30 slots the slot count would overflow the 32-bit size field; such
// a table is refused like one the system cannot provide.
constexpr int MAX_BITS = 30;

// The slots come straight from the system, zero-filled and backed by memory,
// aligned to and rounded up to 2 MiB pages: a probe is a random read into
// tens of MiB, and huge pages spare most of its address-translation misses.
constexpr size_t PAGE = size_t{1} << 21;

size_t mapped_bytes(size_t bytes) {
    return (bytes + PAGE - 1) / PAGE * PAGE;
}

void *map_zeroed(size_t bytes) {
    size_t length = mapped_bytes(bytes);
    char *aligned = static_cast<char *>(platform_map(length, PAGE));
    if (!aligned) return nullptr;
    // Write every page now: the kernel backs (and zeroes) it here, at the
    // allocation, instead of at a search's first touch of it. A page first
    // read would get the shared zero page and fault a second time on the
    // first store.
    volatile char *touch = aligned;
    for (size_t at = 0; at < length; at += 4096) touch[at] = 0;
    return aligned;
}

// The bytes of a table of `size` slots: Entry (or PawnEntry) slots, compact
// lines of five, or compact pawn words.
size_t table_bytes(int32_t size, int32_t shift) {
    if (!shift) return static_cast<size_t>(size) * sizeof(Entry);
    return (static_cast<size_t>(size) + TABLE_LINE_SLOTS - 1) / TABLE_LINE_SLOTS * TABLE_LINE_BYTES;
}

size_t pawn_table_bytes(int32_t size, int32_t shift) {
    return static_cast<size_t>(size) * (shift ? sizeof(uint64_t) : sizeof(PawnEntry));
}

template <typename T>
int alloc_slots(T **entries, int32_t *size, int32_t *mask, int32_t *shift, int bits,
                size_t (*bytes)(int32_t, int32_t)) {
    *entries = nullptr;
    *size = 0;
    *mask = 0;
    *shift = 0;
    if (bits < 0 || bits > MAX_BITS) return 0;
    int32_t n = static_cast<int32_t>(1) << bits;
    int32_t s = bits >= TABLE_COMPACT_BITS ? bits : 0;
    *entries = static_cast<T *>(map_zeroed(bytes(n, s)));
    if (!*entries) return 0;
    *size = n;
    *mask = n - 1;
    *shift = s;
    return 1;
}

template <typename T>
void free_slots(T **entries, int32_t *size, int32_t *mask, int32_t *shift,
                size_t (*bytes)(int32_t, int32_t)) {
    if (*entries) platform_unmap(*entries, mapped_bytes(bytes(*size, *shift)));
    *entries = nullptr;
    *size = 0;
    *mask = 0;
    *shift = 0;
}
} // namespace

int table_alloc(Table *table, int bits) {
    table->tags = nullptr;
    if (!alloc_slots(&table->entries, &table->size, &table->mask, &table->shift, bits,
                     table_bytes)) {
        table->generation = 0;
        return 0;
    }
    // Fresh slots are zero: an Entry table's generation 0; a compact
    // table's zero tags say no slot is live.
    table->generation = 0;
    table->tags = static_cast<uint8_t *>(map_zeroed(static_cast<size_t>(table->size)));
    if (table->tags) return 1;
    free_slots(&table->entries, &table->size, &table->mask, &table->shift, table_bytes);
    return 0;
}

void table_free(Table *table) {
    if (table->tags) platform_unmap(table->tags, mapped_bytes(static_cast<size_t>(table->size)));
    table->tags = nullptr;
    free_slots(&table->entries, &table->size, &table->mask, &table->shift, table_bytes);
}

namespace {
// The generation counter of a small table runs through the values the
// slot's 7-bit field can hold.
constexpr uint8_t GENERATIONS = 128;

uint32_t pack_move(const Move *move) {
    return static_cast<uint32_t>(move->src) | static_cast<uint32_t>(move->dst) << 6 |
           static_cast<uint32_t>(move->promotion) << 12;
}

Move unpack_move(uint32_t packed) {
    return Move{static_cast<uint8_t>(packed & 63), static_cast<uint8_t>(packed >> 6 & 63),
                static_cast<uint8_t>(packed >> 12)};
}

inline uint8_t tag_of(uint64_t key) {
    return static_cast<uint8_t>(key >> 56);
}

inline size_t index_of(const Table *table, uint64_t key) {
    // The low bits pick the slot: in range whenever the table is allocated
    // and its mask is its size less one.
    CHECK(table->entries != nullptr && table->size > 0 && table->mask == table->size - 1);
    return static_cast<size_t>(key & static_cast<uint64_t>(table->mask));
}

// 0 when the slot of `key` cannot hold `key`: its tag says another key was
// written last. Every store of a key writes its tag, and a slot of an older
// generation reads as key 0, so the key 0 always reads the slot itself.
inline int may_hold(const Table *table, uint64_t key) {
    return key == 0 || table->tags[index_of(table, key)] == tag_of(key);
}

// ---- Compact slots (see table.h for the layout).
constexpr uint64_t C_KEY = (uint64_t{1} << 38) - 1;
constexpr int C_KEY_AT = 16, C_DEPTH_AT = 54, C_FLAG_AT = 61; // in the word at byte 4
constexpr uint8_t C_TAG_KEY = 0x3F;

inline unsigned char *compact_slot(const Table *table, uint64_t key) {
    CHECK(table->entries != nullptr && table->size > 0 && table->mask == table->size - 1);
    return static_cast<unsigned char *>(const_cast<void *>(table_slot_address(table, key)));
}

// The key bits a compact slot keeps, at bit 0.
inline uint64_t compact_key_bits(const Table *table, uint64_t key) {
    return key >> table->shift & C_KEY;
}

inline uint8_t compact_tag_key(uint64_t key) {
    return static_cast<uint8_t>(key >> 58);
}

// Bytes 4-11 of the slot at `p`: move, key bits, depth and flag.
inline uint64_t compact_word(const unsigned char *p) {
    uint64_t w;
    std::memcpy(&w, p + 4, sizeof w);
    return w;
}

inline int32_t compact_score(const unsigned char *p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline int compact_depth(uint64_t w) {
    return static_cast<int>(w >> C_DEPTH_AT & 0x7F);
}

// Whether the live slot `p` with tag `tag` holds `key`: its tag's and its
// own key bits are the key's (the index is the key's by the slot's place).
inline int compact_holds(const Table *table, uint8_t tag, const unsigned char *p, uint64_t key) {
    return (tag & C_TAG_KEY) == compact_tag_key(key) &&
           (compact_word(p) >> C_KEY_AT & C_KEY) == compact_key_bits(table, key);
}

// Whether a stored score `v` with bound `flag` answers a probe within
// (alpha, beta): an exact score always, an upper bound at or below alpha, a
// lower bound at or above beta; a slot without a score (flag 0) never.
inline int bound_answers(int flag, int v, int alpha, int beta) {
    return flag == TABLE_EXACT || (flag == TABLE_ALPHA && v <= alpha) ||
           (flag == TABLE_BETA && v >= beta);
}

// The score answer of the live slot `p` known to hold the key.
inline int compact_score_answer(const unsigned char *p, int depth, int alpha, int beta,
                                int *score) {
    uint64_t w = compact_word(p);
    if (compact_depth(w) < depth) return 0;
    int v = compact_score(p);
    if (!bound_answers(static_cast<int>(w >> C_FLAG_AT & 3), v, alpha, beta)) return 0;
    *score = v;
    return 1;
}

// Whether a store at `depth` may write the slot `p` with tag `tag`: not at
// a negative depth, and not below a live slot's depth. A slot that is not
// live or not deep (depth 0) takes any store without being read.
inline int compact_may_store(uint8_t tag, const unsigned char *p, int depth) {
    if (depth < 0) return 0;
    CHECK(depth <= 127);
    if ((tag & (TABLE_TAG_LIVE | TABLE_TAG_DEEP)) != (TABLE_TAG_LIVE | TABLE_TAG_DEEP)) return 1;
    return depth >= compact_depth(compact_word(p));
}

// Bytes 6-11 as a store writes them, in place in the word at byte 4.
inline uint64_t compact_head(const Table *table, uint64_t key, int depth, uint8_t flag) {
    return (compact_key_bits(table, key) | static_cast<uint64_t>(depth) << (C_DEPTH_AT - C_KEY_AT) |
            static_cast<uint64_t>(flag & 3) << (C_FLAG_AT - C_KEY_AT))
           << C_KEY_AT;
}

inline uint8_t compact_tag(uint64_t key, int depth) {
    return static_cast<uint8_t>(TABLE_TAG_LIVE | (depth > 0 ? TABLE_TAG_DEEP : 0) |
                                compact_tag_key(key));
}

// ---- Entry slots.

// The slot of `key`, emptied first when it holds an older generation, for a
// store that then writes the key and some of the other fields.
Entry *slot_for_store(Table *table, uint64_t key) {
    Entry *e = &table->entries[index_of(table, key)];
    if (e->generation != table->generation) {
        *e = Entry{};
        e->generation = table->generation;
    }
    e->key = key;
    table->tags[index_of(table, key)] = tag_of(key);
    return e;
}

// Whether a store at `depth` may write the slot of `key`: not below any
// slot's depth, and not below the depth of a slot of this generation.
inline int may_store(const Table *table, uint64_t key, int depth) {
    if (depth < 0) return 0; // decided without reading the slot
    CHECK(depth <= 255);
    const Entry *e = &table->entries[index_of(table, key)];
    return e->generation != table->generation || depth >= static_cast<int>(e->depth);
}

// The score answer of table_get for the slot `e` of `key`, read once.
inline int score_answer(const Table *table, const Entry &e, uint64_t key, int depth, int alpha,
                        int beta, int *score) {
    // An older generation's slot has flag 0: it answers nothing.
    if (e.key != key || static_cast<int>(e.depth) < depth || e.generation != table->generation)
        return 0;
    if (!bound_answers(e.flag, e.score, alpha, beta)) return 0;
    *score = e.score;
    return 1;
}

// The move answer of table_get_move for the slot `e` of `key`, read once:
// an older generation's slot reads as key 0 with the move a1a1.
inline TableMove move_answer(const Table *table, const Entry &e, uint64_t key) {
    int current = e.generation == table->generation;
    if ((current ? e.key : 0) != key) return TableMove{0, Move{0, 0, 0}};
    return TableMove{1, current ? unpack_move(e.move) : Move{0, 0, 0}};
}
} // namespace

void table_clear(Table *table) {
    if (!table->entries) return;
    if (table->shift) {
        // A slot that is not live reads as empty whatever its bytes hold.
        std::memset(table->tags, 0, static_cast<size_t>(table->size));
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
        size_t i = index_of(table, key);
        uint8_t tag = table->tags[i];
        if (!(tag & TABLE_TAG_LIVE)) return TableSlot{0, 0, 0, 0, Move{0, 0, 0}};
        const unsigned char *p = compact_slot(table, key);
        uint64_t w = compact_word(p);
        // The whole key again: its index, its kept bits and its tag's.
        uint64_t k = i | (w >> C_KEY_AT & C_KEY) << table->shift |
                     static_cast<uint64_t>(tag & C_TAG_KEY) << 58;
        return TableSlot{k, compact_score(p), static_cast<uint8_t>(w >> C_FLAG_AT & 3),
                         static_cast<uint8_t>(compact_depth(w)),
                         unpack_move(static_cast<uint32_t>(w & 0x7FFF))};
    }
    const Entry *e = &table->entries[index_of(table, key)];
    if (e->generation != table->generation) return TableSlot{0, 0, 0, 0, Move{0, 0, 0}};
    return TableSlot{e->key, e->score, static_cast<uint8_t>(e->flag),
                     static_cast<uint8_t>(e->depth), unpack_move(e->move)};
}

int table_get(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score) {
    if (table->shift) {
        uint8_t tag = table->tags[index_of(table, key)];
        if (!(tag & TABLE_TAG_LIVE)) return 0; // an empty slot has no score
        const unsigned char *p = compact_slot(table, key);
        return compact_holds(table, tag, p, key) &&
               compact_score_answer(p, depth, alpha, beta, score);
    }
    if (!may_hold(table, key)) return 0;
    return score_answer(table, table->entries[index_of(table, key)], key, depth, alpha, beta,
                        score);
}

int table_probe(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score,
                TableMove *move) {
    if (table->shift) {
        uint8_t tag = table->tags[index_of(table, key)];
        const unsigned char *p = compact_slot(table, key);
        if (!(tag & TABLE_TAG_LIVE)) {
            *move = TableMove{key == 0, Move{0, 0, 0}};
            return 0;
        }
        if (!compact_holds(table, tag, p, key)) {
            *move = TableMove{0, Move{0, 0, 0}};
            return 0;
        }
        *move = TableMove{1, unpack_move(static_cast<uint32_t>(compact_word(p) & 0x7FFF))};
        return compact_score_answer(p, depth, alpha, beta, score);
    }
    if (!may_hold(table, key)) {
        *move = TableMove{0, Move{0, 0, 0}};
        return 0;
    }
    Entry e = table->entries[index_of(table, key)];
    *move = move_answer(table, e, key);
    return score_answer(table, e, key, depth, alpha, beta, score);
}

void table_set(Table *table, uint64_t key, int depth, int score, uint8_t flag) {
    if (table->shift) {
        size_t i = index_of(table, key);
        uint8_t tag = table->tags[i];
        unsigned char *p = compact_slot(table, key);
        if (!compact_may_store(tag, p, depth)) return;
        // The score and bytes 6-11; the move stays, or is none in a slot
        // that was not live.
        uint64_t w = compact_head(table, key, depth, flag);
        std::memcpy(p, &score, sizeof score);
        if (tag & TABLE_TAG_LIVE)
            std::memcpy(p + 6, reinterpret_cast<const unsigned char *>(&w) + 2, 6);
        else
            std::memcpy(p + 4, &w, sizeof w);
        table->tags[i] = compact_tag(key, depth);
        return;
    }
    if (!may_store(table, key, depth)) return;
    Entry *e = slot_for_store(table, key);
    e->depth = static_cast<uint8_t>(depth);
    e->score = score;
    e->flag = flag & 3;
}

int table_get_move(const Table *table, uint64_t key, Move *move) {
    if (table->shift) {
        uint8_t tag = table->tags[index_of(table, key)];
        if (!(tag & TABLE_TAG_LIVE)) {
            if (key != 0) return 0;
            *move = Move{0, 0, 0};
            return 1;
        }
        const unsigned char *p = compact_slot(table, key);
        if (!compact_holds(table, tag, p, key)) return 0;
        *move = unpack_move(static_cast<uint32_t>(compact_word(p) & 0x7FFF));
        return 1;
    }
    if (!may_hold(table, key)) return 0;
    TableMove t = move_answer(table, table->entries[index_of(table, key)], key);
    if (t.found) *move = t.move;
    return t.found;
}

void table_set_move(Table *table, uint64_t key, int depth, const Move *move) {
    CHECK(move->src < 64 && move->dst < 64 && move->promotion <= QUEEN);
    if (table->shift) {
        size_t i = index_of(table, key);
        uint8_t tag = table->tags[i];
        unsigned char *p = compact_slot(table, key);
        if (!compact_may_store(tag, p, depth)) return;
        // The move and bytes 6-11 (flag 0); the score stays, or is 0 in a
        // slot that was not live.
        uint64_t w = compact_head(table, key, depth, 0) | pack_move(move);
        std::memcpy(p + 4, &w, sizeof w);
        if (!(tag & TABLE_TAG_LIVE)) {
            const int32_t zero = 0;
            std::memcpy(p, &zero, sizeof zero);
        }
        table->tags[i] = compact_tag(key, depth);
        return;
    }
    if (!may_store(table, key, depth)) return;
    Entry *e = slot_for_store(table, key);
    e->depth = static_cast<uint8_t>(depth);
    e->move = pack_move(move);
    e->flag = 0;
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
    int wrap;
    if (pawn_table->shift) {
        wrap = pawn_table->generation == 255;
        pawn_table->generation = static_cast<uint8_t>(wrap ? 1 : pawn_table->generation + 1);
    } else {
        wrap = ++pawn_table->generation == 0;
    }
    if (wrap)
        std::memset(static_cast<void *>(pawn_table->entries), 0,
                    pawn_table_bytes(pawn_table->size, pawn_table->shift));
}

namespace {
constexpr int P_VALUE_AT = 8, P_KEY_AT = 20;

inline uint64_t *pawn_word(const PawnTable *pawn_table, uint64_t key) {
    CHECK(pawn_table->entries != nullptr && pawn_table->mask == pawn_table->size - 1);
    return static_cast<uint64_t *>(const_cast<void *>(pawn_table_slot_address(pawn_table, key)));
}
} // namespace

int pawn_table_get(const PawnTable *pawn_table, uint64_t key, int *value) {
    if (pawn_table->shift) {
        uint64_t w = *pawn_word(pawn_table, key);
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
    CHECK(pawn_table->entries != nullptr && pawn_table->mask == pawn_table->size - 1);
    const PawnEntry *e = &pawn_table->entries[key & static_cast<uint64_t>(pawn_table->mask)];
    // An older generation's slot reads as key 0 with value 0.
    if (e->generation != pawn_table->generation) {
        if (key != 0) return 0;
        *value = 0;
        return 1;
    }
    if (e->key != key) return 0;
    *value = e->value;
    return 1;
}

void pawn_table_set(PawnTable *pawn_table, uint64_t key, int value) {
    if (pawn_table->shift) {
        CHECK(value >= PAWN_VALUE_MIN && value <= PAWN_VALUE_MAX);
        *pawn_word(pawn_table, key) = key >> pawn_table->shift << P_KEY_AT |
                                      (static_cast<uint64_t>(static_cast<uint32_t>(value)) & 0xFFF)
                                          << P_VALUE_AT |
                                      pawn_table->generation;
        return;
    }
    CHECK(pawn_table->entries != nullptr && pawn_table->mask == pawn_table->size - 1);
    PawnEntry *e = &pawn_table->entries[key & static_cast<uint64_t>(pawn_table->mask)];
    e->key = key;
    e->value = value;
    e->generation = pawn_table->generation;
}

namespace {
// One pair of full-size tables serves the searches of the whole process, one
// search at a time: fresh pages would cost the kernel's zeroing of every page
// at the start of each search, tens of milliseconds. The pair is cleared (a
// new generation) when its search hands it back, so the next search finds it
// as if zero-filled. A search that finds it taken (searches side by side on
// several threads) gets tables of its own.
struct TableCache {
    std::mutex mutex;
    Table table{};
    PawnTable pawn_table{};
    int taken = 0;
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

// Allocates a full-size pair; returns 1, or 0 with neither allocated.
int alloc_pair(Table *table, PawnTable *pawn_table) {
    if (!table_alloc(table, CACHE_BITS)) return 0;
    if (pawn_table_alloc(pawn_table, CACHE_BITS)) return 1;
    table_free(table);
    return 0;
}
} // namespace

int table_cache_prepare() {
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (cache.table.entries) return 1;
    return alloc_pair(&cache.table, &cache.pawn_table);
}

int table_cache_open(Table *table, PawnTable *pawn_table, TableSpare *spare) {
    table_cache_prepare(); // the process's pair, unless there already
    {
        std::lock_guard<std::mutex> guard(cache.mutex);
        if (!cache.taken && cache.table.entries) {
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
        *table = Table{1, 0, &spare->entry, 0, &spare->tag};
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
            table_clear(table);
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

int64_t table_cache_resize(int64_t) {
    // TODO(hash): the table keeps its one size.
    return TABLE_HASH_DEFAULT_MB;
}

void table_cache_clear() {}
