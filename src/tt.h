// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transposition table of the Modern search: kept from one search to the
// next (emptied by tt_clear), four entries to a 64-byte bucket, each entry
// two words that threads read and write without a lock (the key word holds
// the key xor the data word, so a torn entry reads as another key), and
// replacement by depth and age. Mate scores are stored relative to the
// node (the caller's tt_score_in / tt_score_out).

#include <cstdint>

#include "types.h"

constexpr int TT_NONE = 0;
constexpr int TT_UPPER = 1; // the score is at most the stored one
constexpr int TT_LOWER = 2; // the score is at least the stored one
constexpr int TT_EXACT = 3;

// The lowest depth an entry holds (quiescence stores at 0 and -1).
constexpr int TT_DEPTH_MIN = -8;

// What a probe found for a key.
struct TtHit {
    Move move; // a1a1 when none is stored
    int score;
    int eval;
    int depth;
    int bound;
};

// Sizes the table for `mib` MiB (1 at least), emptied; returns the MiB used:
// fewer when the system gives less, 0 when it gives none (probes then miss
// and stores do nothing).
int64_t tt_resize(int64_t mib);
// Returns the MiB the table has now (0: none allocated yet).
int64_t tt_mib();
// Releases the table's memory (a later tt_resize allocates it again).
void tt_free();
// Empties every entry.
void tt_clear();
// Starts a new search's age: entries of older searches are replaced first.
void tt_new_search();
// Returns 1 and the entry of `key` when the table holds it; else 0.
int tt_probe(uint64_t key, TtHit *hit);
// Stores the result of a node; keeps the entry's move when `move` is none
// (a1a1) and the key is the entry's. Deeper results of the same key with an
// exact bound are kept over shallower bounds.
void tt_store(uint64_t key, int depth, int score, int eval, int bound, const Move *move);
// Starts loading the bucket of `key`.
void tt_prefetch(uint64_t key);
// Returns the entries of this search's age per thousand, from the first
// thousand entries.
int tt_hashfull();
