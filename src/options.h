// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's UCI options: what "uci" announces, what "setoption" accepts,
// and the values the searches of "go" read. Each option at its default keeps
// the engine as it plays without options. Every option is one row of
// OPTION_ROWS, from which all of that comes.

#include <cstdint>

struct SearchLimits;

// The values of the options (Clear Hash is an action and has none).
struct EngineOptions {
    int64_t hash_mb;          // Hash, MiB asked for
    int32_t threads;          // Threads, as many as are ready
    int32_t multipv;          // MultiPV
    int32_t ponder;           // Ponder: "go ponder" searches
    int32_t own_book;         // OwnBook: the opening book is tried first
    int32_t move_overhead_ms; // Move Overhead: taken off the mover's clock
    int32_t max_move_time_ms; // Max Move Time: the cap of a clocked or plain "go" (0: none)
    int32_t draw_rules;       // Draw Rules
    int32_t limit_strength;   // UCI_LimitStrength: play at the level of `elo`
    int32_t elo;              // UCI_Elo
    int32_t chess960;         // UCI_Chess960: castling text, and how a FEN's KQkq reads
    int32_t mode;             // Mode: 0 Classic, 1 Modern
    int32_t analyse_mode;     // UCI_AnalyseMode: no book move and no pause
};

enum OptionKind { OPTION_SPIN, OPTION_CHECK, OPTION_BUTTON, OPTION_COMBO };

// One option: how "uci" announces it, what "setoption" accepts and where the
// value goes. A check's values are 0 and 1; a button has none. A row names
// what it has (designated initializers): the rest is 0 or null. A combo's
// value is the index of its word in `words`, matched without regard to case.
struct OptionRow {
    const char *name;
    OptionKind kind;
    int64_t fallback = 0; // the default
    int64_t min = 0;
    int64_t max = 0;                           // unless max_now says otherwise
    int64_t (*max_now)() = nullptr;            // the host's largest (null: max)
    int32_t EngineOptions::*field = nullptr;   // where setoption keeps the value
    int64_t EngineOptions::*field64 = nullptr; // the same, for a 64-bit value
    int32_t SearchLimits::*limit = nullptr;    // where "go" hands the value on as it is
    // The option's own work when set; returns the value kept (null: the value).
    int64_t (*take)(const EngineOptions *options, int64_t value) = nullptr;
    const char *help; // one line, which the option's entries in the documents begin with
    const char *const *words = nullptr; // a combo's values, min..max
};

// The options in the order "uci" announces them.
extern const OptionRow OPTION_ROWS[];
extern const int OPTION_COUNT;

// Every option at its default.
extern const EngineOptions OPTIONS_DEFAULT;

// Returns the value `options` keeps for `row` (0 for a button).
int64_t options_value(const EngineOptions *options, const OptionRow *row);

// Returns the largest value of `row` announced and accepted now.
int64_t options_max(const OptionRow *row);

// Copies into `limits` the values of the options that "go" hands the search as
// they are (each row's `limit`); the others are the caller's to work out.
void options_to_limits(const EngineOptions *options, SearchLimits *limits);

// Sets the largest Hash announced and accepted, MiB, for a host with less
// memory than TABLE_HASH_MAX_MB (clamped to TABLE_HASH_MIN_MB..TABLE_HASH_MAX_MB).
void options_set_hash_max(int64_t mib);

// The values of the combo Mode.
constexpr int OPTION_MODE_CLASSIC = 0;
constexpr int OPTION_MODE_MODERN = 1;

// Prints the "option name ..." lines of the answer to "uci", one an option.
void options_print();

// Carries out the text after "setoption" (modified in place): "name <Name>
// [value <value>]", the name matched without regard to case or runs of
// blanks. Returns 1 when the option took the value (Hash and Threads print
// one "info string" when they get less than asked, and Hash one before a
// table that takes a while to set up); else prints one "info string" saying
// why and changes nothing, and returns 0.
// Example: "name move overhead value 100" sets move_overhead_ms to 100.
int options_setoption(EngineOptions *options, char *text);
