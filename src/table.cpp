#include "table.h"

#include <cstddef>
#include <cstring>
#include <sys/mman.h>

namespace {
// Beyond 2^30 slots the slot count would overflow the 32-bit size field; such
// a table is refused like one the system cannot provide.
constexpr int MAX_BITS = 30;

// The slots come straight from the system, zero-filled, aligned to and
// rounded up to 2 MiB pages: a probe is a random read into tens of MiB, and
// huge pages spare most of its address-translation misses.
constexpr size_t PAGE = size_t{1} << 21;

size_t mapped_bytes(size_t bytes) {
    return (bytes + PAGE - 1) / PAGE * PAGE;
}

void *map_zeroed(size_t bytes) {
    size_t length = mapped_bytes(bytes);
    void *raw =
        mmap(nullptr, length + PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    // Trim the mapping to an aligned window of `length` bytes.
    char *start = static_cast<char *>(raw);
    char *aligned =
        reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + PAGE - 1) / PAGE * PAGE);
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    char *end = start + length + PAGE;
    if (end > aligned + length)
        munmap(aligned + length, static_cast<size_t>(end - (aligned + length)));
#ifdef MADV_HUGEPAGE
    madvise(aligned, length, MADV_HUGEPAGE);
#endif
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
    if (*entries) munmap(*entries, mapped_bytes(static_cast<size_t>(*size) * sizeof(T)));
    *entries = nullptr;
    *size = 0;
    *mask = 0;
}
} // namespace

int table_alloc(Table *table, int bits) {
    table->generation = 0; // fresh slots are zero: generation 0 and empty
    return alloc_slots(&table->entries, &table->size, &table->mask, bits);
}

void table_free(Table *table) {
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

// The slot of `key`, emptied first when it holds an older generation, for a
// store that then writes some of its fields.
Entry *slot_for_store(Table *table, uint64_t key) {
    Entry *e = &table->entries[key & static_cast<uint64_t>(table->mask)];
    if (e->generation != table->generation) {
        *e = Entry{};
        e->generation = table->generation;
    }
    return e;
}
} // namespace

void table_clear(Table *table) {
    if (!table->entries) return;
    table->generation = static_cast<uint8_t>((table->generation + 1) % GENERATIONS);
    if (table->generation == 0)
        std::memset(static_cast<void *>(table->entries), 0,
                    static_cast<size_t>(table->size) * sizeof(Entry));
}

TableSlot table_slot(const Table *table, uint64_t key) {
    const Entry *e = &table->entries[key & static_cast<uint64_t>(table->mask)];
    if (e->generation != table->generation) return TableSlot{0, 0, 0, 0, Move{0, 0, 0}};
    return TableSlot{e->key, e->score, static_cast<uint8_t>(e->flag),
                     static_cast<uint8_t>(e->depth), unpack_move(e->move)};
}

int table_get(const Table *table, uint64_t key, int depth, int alpha, int beta, int *score) {
    const Entry *e = &table->entries[key & static_cast<uint64_t>(table->mask)];
    // An older generation's slot has flag 0: it answers nothing.
    if (e->key != key || static_cast<int>(e->depth) < depth || e->generation != table->generation)
        return 0;
    int s = e->score;
    switch (e->flag) {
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

void table_set(Table *table, uint64_t key, int depth, int score, uint8_t flag) {
    Entry *e = &table->entries[key & static_cast<uint64_t>(table->mask)];
    if (e->generation == table->generation && depth < static_cast<int>(e->depth)) return;
    if (depth < 0) return; // below any slot's depth, an empty one's too
    e = slot_for_store(table, key);
    e->key = key;
    e->depth = static_cast<uint8_t>(depth);
    e->score = score;
    e->flag = flag & 3;
}

int table_get_move(const Table *table, uint64_t key, Move *move) {
    const Entry *e = &table->entries[key & static_cast<uint64_t>(table->mask)];
    // An older generation's slot reads as key 0 with the move a1a1.
    uint64_t k = e->generation == table->generation ? e->key : 0;
    if (k != key) return 0;
    *move = e->generation == table->generation ? unpack_move(e->move) : Move{0, 0, 0};
    return 1;
}

void table_set_move(Table *table, uint64_t key, int depth, const Move *move) {
    Entry *e = &table->entries[key & static_cast<uint64_t>(table->mask)];
    if (e->generation == table->generation && depth < static_cast<int>(e->depth)) return;
    if (depth < 0) return;
    e = slot_for_store(table, key);
    e->key = key;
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
    PawnEntry *e = &pawn_table->entries[key & static_cast<uint64_t>(pawn_table->mask)];
    e->key = key;
    e->value = value;
    e->generation = pawn_table->generation;
}
