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

template <typename T> int alloc_slots(T **entries, int32_t *size, int32_t *mask, int bits) {
    *entries = nullptr;
    *size = 0;
    *mask = 0;
    if (bits < 0 || bits > MAX_BITS) return 0;
    int32_t n = static_cast<int32_t>(1) << bits;
    *entries = static_cast<T *>(map_zeroed(static_cast<size_t>(n) * sizeof(T)));
    if (!*entries) return 0;
    *size = n;
    *mask = n - 1;
    return 1;
}

template <typename T> void free_slots(T **entries, int32_t *size, int32_t *mask) {
    if (*entries) platform_unmap(*entries, mapped_bytes(static_cast<size_t>(*size) * sizeof(T)));
    *entries = nullptr;
    *size = 0;
    *mask = 0;
}
} // namespace

int table_alloc(Table *table, int bits) {
    table->generation = 0; // fresh slots are zero: generation 0 and empty
    table->tags = nullptr;
    if (!alloc_slots(&table->entries, &table->size, &table->mask, bits)) return 0;
    table->tags = static_cast<uint8_t *>(map_zeroed(static_cast<size_t>(table->size)));
    if (table->tags) return 1;
    free_slots(&table->entries, &table->size, &table->mask);
    return 0;
}

void table_free(Table *table) {
    if (table->tags) platform_unmap(table->tags, mapped_bytes(static_cast<size_t>(table->size)));
    table->tags = nullptr;
    free_slots(&table->entries, &table->size, &table->mask);
}

namespace {
// The generation counter of a transposition table runs through the values
// the slot's 7-bit field can hold.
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
    int s = e.score;
    switch (e.flag) {
    case TABLE_EXACT: break;
    case TABLE_ALPHA:
        if (s > alpha) return 0;
        break;
    case TABLE_BETA:
        if (s < beta) return 0;
        break;
    default: return 0;
    }
    *score = s;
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
    table->generation = static_cast<uint8_t>((table->generation + 1) % GENERATIONS);
    // Tags need no clearing: a stale one only sends a probe on to the slot.
    if (table->generation == 0)
        std::memset(static_cast<void *>(table->entries), 0,
                    static_cast<size_t>(table->size) * sizeof(Entry));
}

TableSlot table_slot(const Table *table, uint64_t key) {
    const Entry *e = &table->entries[index_of(table, key)];
    if (e->generation != table->generation) return TableSlot{0, 0, 0, 0, Move{0, 0, 0}};
    return TableSlot{e->key, e->score, static_cast<uint8_t>(e->flag),
                     static_cast<uint8_t>(e->depth), unpack_move(e->move)};
}

int table_get(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score) {
    if (!may_hold(table, key)) return 0;
    return score_answer(table, table->entries[index_of(table, key)], key, depth, alpha, beta,
                        score);
}

int table_probe(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score,
                TableMove *move) {
    if (!may_hold(table, key)) {
        *move = TableMove{0, Move{0, 0, 0}};
        return 0;
    }
    Entry e = table->entries[index_of(table, key)];
    *move = move_answer(table, e, key);
    return score_answer(table, e, key, depth, alpha, beta, score);
}

void table_set(Table *table, uint64_t key, int depth, int score, uint8_t flag) {
    if (!may_store(table, key, depth)) return;
    Entry *e = slot_for_store(table, key);
    e->depth = static_cast<uint8_t>(depth);
    e->score = score;
    e->flag = flag & 3;
}

int table_get_move(const Table *table, uint64_t key, Move *move) {
    if (!may_hold(table, key)) return 0;
    TableMove t = move_answer(table, table->entries[index_of(table, key)], key);
    if (t.found) *move = t.move;
    return t.found;
}

void table_set_move(Table *table, uint64_t key, int depth, const Move *move) {
    if (!may_store(table, key, depth)) return;
    CHECK(move->src < 64 && move->dst < 64 && move->promotion <= QUEEN);
    Entry *e = slot_for_store(table, key);
    e->depth = static_cast<uint8_t>(depth);
    e->move = pack_move(move);
    e->flag = 0;
}

int pawn_table_alloc(PawnTable *pawn_table, int bits) {
    pawn_table->generation = 0;
    return alloc_slots(&pawn_table->entries, &pawn_table->size, &pawn_table->mask, bits);
}

void pawn_table_free(PawnTable *pawn_table) {
    free_slots(&pawn_table->entries, &pawn_table->size, &pawn_table->mask);
}

void pawn_table_clear(PawnTable *pawn_table) {
    if (!pawn_table->entries) return;
    if (++pawn_table->generation == 0)
        std::memset(static_cast<void *>(pawn_table->entries), 0,
                    static_cast<size_t>(pawn_table->size) * sizeof(PawnEntry));
}

int pawn_table_get(const PawnTable *pawn_table, uint64_t key, int *value) {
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
} // namespace

int table_cache_prepare() {
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (cache.table.entries) return 1;
    Table table{};
    PawnTable pawn_table{};
    if (!table_alloc(&table, CACHE_BITS)) return 0;
    if (!pawn_table_alloc(&pawn_table, CACHE_BITS)) {
        table_free(&table);
        return 0;
    }
    cache.table = table;
    cache.pawn_table = pawn_table;
    return 1;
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
    Table table{};
    PawnTable pawn_table{};
    if (!table_alloc(&table, CACHE_BITS)) return 0;
    if (!pawn_table_alloc(&pawn_table, CACHE_BITS)) {
        table_free(&table);
        return 0;
    }
    own = ThreadPair{table, pawn_table, 0};
    return 1;
}

void table_thread_release() {
    table_free(&own.table);
    pawn_table_free(&own.pawn_table);
    own = ThreadPair{};
}
