// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's UCI options: what "uci" announces, what "setoption" accepts,
// and the values the searches of "go" read. Each option at its default keeps
// the engine as it plays without options.

#include <cstdint>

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
};

// Every option at its default.
extern const EngineOptions OPTIONS_DEFAULT;

// Sets the largest Hash announced and accepted, MiB, for a host with less
// memory than TABLE_HASH_MAX_MB (clamped to TABLE_HASH_MIN_MB..TABLE_HASH_MAX_MB).
void options_set_hash_max(int64_t mib);

// Prints the "option name ..." lines of the answer to "uci", one an option.
void options_print();

// Carries out the text after "setoption" (modified in place): "name <Name>
// [value <value>]", the name matched without regard to case or runs of
// blanks. Returns 1 when the option took the value (Hash and Threads print
// one "info string" when they get less than asked); else prints one
// "info string" saying why and changes nothing, and returns 0.
// Example: "name move overhead value 100" sets move_overhead_ms to 100.
int options_setoption(EngineOptions *options, char *text);
