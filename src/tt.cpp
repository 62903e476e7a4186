// SPDX-License-Identifier: GPL-3.0-or-later
#include "tt.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "memory.h"
#include "platform.h"

namespace {

// An entry's data word:
//   move 15 (bits 0-14: src | dst << 6 | promotion << 12) | bound 2 (15-16)
//   | depth - TT_DEPTH_MIN 8 (17-24) | age 7 (25-31) | score 16 (32-47)
//   | eval 16 (48-63)
// and its key word: the position's key xor the data word.
struct TtEntry {
    uint64_t key;
    // Zero marks an empty entry, so a fresh or cleared table, all zero bytes, needs no further
    // setup.
    uint64_t data;
};
constexpr int BUCKET_ENTRIES = 4;
struct alignas(64) TtBucket {
    TtEntry entries[BUCKET_ENTRIES];
};
static_assert(sizeof(TtBucket) == 64);

constexpr uint64_t MIB = uint64_t{1} << 20;

struct TtState {
    TtBucket *buckets = nullptr;
    uint64_t count = 0; // buckets
    // The size passed to memory_map_zeroed; unmapping and clearing use it again.
    size_t bytes = 0;
    int64_t mib = 0;
    // 0..127; searches side by side (the epd mode's jobs) each start an age
    std::atomic<uint32_t> age{0};
};
TtState tt;

// Needs a table: with a count of 0 there is no valid bucket. The result is floor(key * count /
// 2^64), so it stays below the count. Example: 1 MiB has 16384 buckets, and key 0x8000000000000000
// lands in bucket 8192.
inline TtBucket *bucket_of(uint64_t key) {
    // The key's high bits times the count: any bucket count, no modulo.
    // The top 64 bits of the 128-bit product, from 32-bit halves.
    const uint64_t a_hi = key >> 32, a_lo = key & 0xFFFFFFFFu;
    const uint64_t b_hi = tt.count >> 32, b_lo = tt.count & 0xFFFFFFFFu;
    // Three terms below 2^32 each cannot overflow 64 bits; what mid holds above bit 31 is the
    // carry into the high half.
    const uint64_t mid =
        (a_lo * b_lo >> 32) + (a_hi * b_lo & 0xFFFFFFFFu) + (a_lo * b_hi & 0xFFFFFFFFu);
    const uint64_t high = a_hi * b_hi + (a_hi * b_lo >> 32) + (a_lo * b_hi >> 32) + (mid >> 32);
    return &tt.buckets[high];
}

// Bound and age go in unmasked, so they must fit 2 and 7 bits or they spill into the next field.
// Score and eval pass through uint16_t because a negative int would otherwise sign-extend over the
// fields above it; values outside 16 bits do not survive.
inline uint64_t pack(const Move *move, int bound, int depth, uint32_t age, int score, int eval) {
    const uint64_t m = move->src | static_cast<uint64_t>(move->dst) << 6 |
                       static_cast<uint64_t>(move->promotion) << 12;
    // Depths -8..247 map to 0..255; depth 10 is stored as 18.
    const uint64_t d =
        static_cast<uint64_t>(std::clamp(depth, TT_DEPTH_MIN, 255 + TT_DEPTH_MIN) - TT_DEPTH_MIN);
    return m | static_cast<uint64_t>(bound) << 15 | d << 17 | static_cast<uint64_t>(age) << 25 |
           static_cast<uint64_t>(static_cast<uint16_t>(score)) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(eval)) << 48;
}

inline int data_depth(uint64_t data) {
    return static_cast<int>(data >> 17 & 0xFF) + TT_DEPTH_MIN;
}
inline uint32_t data_age(uint64_t data) {
    return static_cast<uint32_t>(data >> 25 & 0x7F);
}
inline Move data_move(uint64_t data) {
    return Move{static_cast<uint8_t>(data & 63), static_cast<uint8_t>(data >> 6 & 63),
                static_cast<uint8_t>(data >> 12 & 7)};
}

// Takes no lock, so no other thread may be using the table during this.
void release() {
    if (tt.buckets) memory_unmap(tt.buckets, tt.bytes);
    tt.buckets = nullptr;
    tt.count = 0;
    tt.bytes = 0;
    tt.mib = 0;
    tt.age.store(0, std::memory_order_relaxed);
}

} // namespace

int64_t tt_resize(int64_t mib) {
    mib = std::max<int64_t>(mib, 1);
    // The old table goes before the new one is mapped, so the two never need memory together; if
    // every size fails, the table stays absent.
    release();
    // Down from what was asked while the system refuses, halving.
    for (int64_t m = mib; m >= 1; m /= 2) {
        const size_t bytes = static_cast<size_t>(m) * MIB;
        void *memory = memory_map_zeroed(bytes);
        // Asked for 100, the sizes tried are 100, 50, 25, 12, 6, 3 and 1.
        if (!memory) continue;
        tt.buckets = static_cast<TtBucket *>(memory);
        tt.bytes = bytes;
        tt.count = bytes / sizeof(TtBucket);
        tt.mib = m;
        return m;
    }
    return 0;
}

int64_t tt_mib() {
    return tt.mib;
}

void tt_free() {
    release();
}

void tt_clear() {
    if (tt.buckets) std::memset(static_cast<void *>(tt.buckets), 0, tt.bytes);
    tt.age.store(0, std::memory_order_relaxed);
}

void tt_new_search() {
    // Wraps from 127 to 0, to fit the entry's seven bits.
    tt.age.store((tt.age.load(std::memory_order_relaxed) + 1) & 0x7F, std::memory_order_relaxed);
}

int tt_probe(uint64_t key, TtHit *hit) {
    if (!tt.buckets) return 0;
    TtEntry *e = bucket_of(key)->entries;
    for (int i = 0; i < BUCKET_ENTRIES; i++) {
        const uint64_t data = platform_load_shared(&e[i].data);
        const uint64_t word = platform_load_shared(&e[i].key);
        // The zero test matters for key 0: an empty entry's words xor to 0 and would pass as a
        // hit.
        if ((word ^ data) != key || data == 0) continue;
        hit->move = data_move(data);
        hit->bound = static_cast<int>(data >> 15 & 3);
        hit->depth = data_depth(data);
        // The int16_t cast brings the sign back: 0xFFFF reads as -1.
        hit->score = static_cast<int16_t>(data >> 32);
        hit->eval = static_cast<int16_t>(data >> 48);
        return 1;
    }
    return 0;
}

void tt_store(uint64_t key, int depth, int score, int eval, int bound, const Move *move) {
    if (!tt.buckets) return;
    const uint32_t age = tt.age.load(std::memory_order_relaxed);
    TtEntry *e = bucket_of(key)->entries;
    TtEntry *slot = nullptr;
    uint64_t old = 0;
    // Above every possible value, so the first entry examined always gives a slot.
    int worst = 1 << 30;
    for (int i = 0; i < BUCKET_ENTRIES; i++) {
        const uint64_t data = platform_load_shared(&e[i].data);
        const uint64_t word = platform_load_shared(&e[i].key);
        if ((word ^ data) == key && data != 0) {
            slot = &e[i];
            old = data;
            break;
        }
        // The shallowest entry of the oldest search goes first.
        const int value =
            data == 0 ? -(1 << 20)
                      : data_depth(data) - 8 * static_cast<int>((age - data_age(data)) & 0x7F);
        // Each search of age costs an entry 8 plies: depth 12 from two searches ago counts -4 and
        // goes before a current depth 0. The mask handles the wrap: age 1 against 127 is 2. Real
        // entries never fall below -1024, so an empty one wins.
        if (value < worst) {
            worst = value;
            slot = &e[i];
        }
    }
    Move kept = *move;
    if (old) {
        if (!kept.src && !kept.dst) kept = data_move(old);
        // A shallower bound leaves a deeper result alone, whichever search
        // stored it (its age is brought up to date: it is still of use).
        if (bound != TT_EXACT && depth + 4 <= data_depth(old)) {
            // Example: a new bound at depth 6 leaves a stored depth 10 in place, while depth 7
            // overwrites it.
            if (data_age(old) != age) {
                const uint64_t aged = (old & ~(uint64_t{0x7F} << 25)) | static_cast<uint64_t>(age)
                                                                            << 25;
                // The key word depends on the data word, so a new age means rewriting both.
                platform_store_shared(&slot->key, key ^ aged);
                platform_store_shared(&slot->data, aged);
            }
            return;
        }
    }
    const uint64_t data = pack(&kept, bound, depth, age, score, eval);
    platform_store_shared(&slot->key, key ^ data);
    platform_store_shared(&slot->data, data);
}

void tt_prefetch(uint64_t key) {
    if constexpr (PLATFORM_PREFETCHES) {
        if (tt.buckets) __builtin_prefetch(bucket_of(key));
    }
}

int tt_hashfull() {
    if (!tt.buckets) return 0;
    const uint32_t age = tt.age.load(std::memory_order_relaxed);
    // 250 buckets of four are the thousand entries sampled.
    const uint64_t buckets = std::min<uint64_t>(tt.count, 250);
    int used = 0;
    for (uint64_t b = 0; b < buckets; b++)
        for (const TtEntry &e : tt.buckets[b].entries) {
            const uint64_t data = platform_load_shared(&e.data);
            used += data != 0 && data_age(data) == age;
        }
    return static_cast<int>(used * 1000 / (buckets * BUCKET_ENTRIES));
}
