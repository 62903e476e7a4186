// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "level.h"
#include "memory.h"
#include "move_text.h"
#include "out.h"
#include "search.h"
#include "table_cache.h"
#include "tt.h"
#include "util.h"

namespace {
constexpr uint64_t MIB = uint64_t{1} << 20;

int64_t hash_max = TABLE_HASH_MAX_MB;

int64_t hash_max_now() {
    return hash_max;
}

int64_t threads_max_now() {
    return search_max_threads();
}

// A table this large is worth a word before its pages are backed. On a
// 24 GiB host 441 MiB (Hash 512) and 884 MiB (Hash 1024) took 0.04 and 0.1 s
// on huge pages at hand, 0.35 and 0.5 s on small pages, and 0.6 and 1.7 s
// where the kernel first had to compact memory into huge pages (15.6 s for
// 7066 MiB): a few hundred MiB stay under a second even then.
constexpr uint64_t HASH_SAY_BYTES = 512 * MIB;

// Says, before the wait, that the table of `mib` is being set up when that
// takes a while; a GUI waiting for readyok shows why in its log. Not when no
// new table is made (the same size again), nor when it will come out
// smaller than asked: then the line after the wait says what it got.
void say_preparing(int64_t mib) {
    const uint64_t bytes = table_cache_resize_bytes(mib);
    if (bytes < HASH_SAY_BYTES) return;
    if (bytes < table_bytes_of(table_hash_bits(mib, MEMORY_UNKNOWN))) return;
    out_printf("info string Hash: preparing a transposition table of %" PRIu64
               " MiB, which can take some seconds\n",
               (bytes + MIB - 1) / MIB);
}

// Says when a table of `mib` got only `used` MiB.
void say_used(int64_t mib, int64_t used) {
    if (used < mib)
        out_printf("info string Hash: %" PRId64 " MiB asked for, %" PRId64 " MiB used\n", mib,
                   used);
}

// Sets the Modern search's table to `mib` MiB, saying first when that takes
// a while (as say_preparing does) and after when it got less.
void take_modern_table(int64_t mib) {
    if (static_cast<uint64_t>(mib) * MIB >= HASH_SAY_BYTES && mib != tt_mib())
        out_printf("info string Hash: preparing a transposition table of %" PRId64
                   " MiB, which can take some seconds\n",
                   mib);
    say_used(mib, tt_resize(mib));
}

int64_t take_hash(const EngineOptions *options, int64_t mib) {
    if (options->mode == OPTION_MODE_MODERN) {
        take_modern_table(mib);
        return mib;
    }
    say_preparing(mib);
    say_used(mib, table_cache_resize(mib));
    return mib;
}

int64_t take_threads(const EngineOptions *, int64_t threads) {
    const int ready = search_threads_prepare(static_cast<int>(threads));
    if (ready < threads)
        out_printf("info string Threads: %" PRId64 " asked for, %d ready\n", threads, ready);
    return ready;
}

int64_t take_clear_hash(const EngineOptions *, int64_t) {
    table_cache_clear();
    tt_clear();
    return 0;
}

// A new mode empties every table. Only the mode's own transposition table
// keeps its memory: Modern's takes Hash's size, Classic's comes back on the
// next "isready" or search.
int64_t take_mode(const EngineOptions *options, int64_t mode) {
    if (mode == options->mode) return mode;
    table_cache_clear();
    if (mode == OPTION_MODE_MODERN) {
        table_cache_release();
        take_modern_table(options->hash_mb);
    } else {
        tt_free();
        table_cache_resize(options->hash_mb);
    }
    return mode;
}

constexpr const char *MODE_WORDS[] = {"Classic", "Modern"};

int64_t take_chess960(const EngineOptions *, int64_t on) {
    move_set_chess960(static_cast<int>(on));
    return on;
}
} // namespace

// The documents' option lists begin each option's entry with its help line,
// which a unit test checks, as it checks their types, defaults and ranges.
constexpr OptionRow OPTION_ROWS[] = {
    {.name = "Hash",
     .kind = OPTION_SPIN,
     .fallback = TABLE_HASH_DEFAULT_MB,
     .min = TABLE_HASH_MIN_MB,
     .max = TABLE_HASH_MAX_MB,
     .max_now = hash_max_now,
     .field64 = &EngineOptions::hash_mb,
     .take = take_hash,
     .help = "MiB of the transposition table's slots and tags"},
    {.name = "Threads",
     .kind = OPTION_SPIN,
     .fallback = 1,
     .min = 1,
     .max_now = threads_max_now,
     .field = &EngineOptions::threads,
     .limit = &SearchLimits::threads,
     .take = take_threads,
     .help = "searching threads of go, sharing the table"},
    {.name = "MultiPV",
     .kind = OPTION_SPIN,
     .fallback = 1,
     .min = 1,
     .max = 500,
     .field = &EngineOptions::multipv,
     .limit = &SearchLimits::multipv,
     .help = "best lines a depth"},
    // "go ponder" searches only with the option on (uci_apply_go).
    {.name = "Ponder",
     .kind = OPTION_CHECK,
     .field = &EngineOptions::ponder,
     .limit = &SearchLimits::ponder_move,
     .help = "go ponder searches until ponderhit or stop"},
    // No book for "go infinite" (uci_apply_go).
    {.name = "OwnBook",
     .kind = OPTION_CHECK,
     .fallback = 1,
     .field = &EngineOptions::own_book,
     .help = "the opening book is tried first"},
    {.name = "Move Overhead",
     .kind = OPTION_SPIN,
     .max = 5000,
     .field = &EngineOptions::move_overhead_ms,
     .help = "taken off the mover's clock"},
    {.name = "Max Move Time",
     .kind = OPTION_SPIN,
     .fallback = 4000,
     .max = 86400000,
     .field = &EngineOptions::max_move_time_ms,
     .help = "the most a clocked or plain go takes"},
    {.name = "Draw Rules",
     .kind = OPTION_CHECK,
     .field = &EngineOptions::draw_rules,
     .limit = &SearchLimits::draw_rules,
     .help = "repetitions, the fifty-move rule and dead material score 0"},
    {.name = "Clear Hash",
     .kind = OPTION_BUTTON,
     .take = take_clear_hash,
     .help = "empties the tables now"},
    {.name = "UCI_LimitStrength",
     .kind = OPTION_CHECK,
     .field = &EngineOptions::limit_strength,
     .help = "play at the level of UCI_Elo"},
    {.name = "UCI_Elo",
     .kind = OPTION_SPIN,
     .fallback = LEVEL_ELO_MAX,
     .min = LEVEL_ELO_MIN,
     .max = LEVEL_ELO_MAX,
     .field = &EngineOptions::elo,
     .help = "the level's rating on Stockfish's UCI_Elo scale"},
    {.name = "UCI_Chess960",
     .kind = OPTION_CHECK,
     .field = &EngineOptions::chess960,
     .take = take_chess960,
     .help = "castles written and read as the king taking its own rook, and a FEN's KQkq read as "
             "X-FEN"},
    {.name = "Mode",
     .kind = OPTION_COMBO,
     .fallback = OPTION_MODE_CLASSIC,
     .min = OPTION_MODE_CLASSIC,
     .max = OPTION_MODE_MODERN,
     .field = &EngineOptions::mode,
     .limit = &SearchLimits::modern,
     .take = take_mode,
     .help = "Classic, the engine as it always played, or Modern, a modern engine's search, time "
             "use and report",
     .words = MODE_WORDS},
    {.name = "UCI_AnalyseMode",
     .kind = OPTION_CHECK,
     .field = &EngineOptions::analyse_mode,
     .help = "analysis: no book move and no pause before an answer"},
};
constexpr int OPTION_COUNT = static_cast<int>(std::size(OPTION_ROWS));

namespace {
constexpr EngineOptions defaults_of_rows() {
    EngineOptions options{};
    for (const OptionRow &row : OPTION_ROWS) {
        if (row.field) options.*row.field = static_cast<int32_t>(row.fallback);
        if (row.field64) options.*row.field64 = row.fallback;
    }
    return options;
}

// Each field of EngineOptions is some row's, so that the rows' defaults and
// comparisons reach all of them.
constexpr size_t bytes_of_rows() {
    size_t bytes = 0;
    for (const OptionRow &row : OPTION_ROWS)
        bytes += row.field ? sizeof(int32_t) : row.field64 ? sizeof(int64_t) : 0;
    return (bytes + alignof(EngineOptions) - 1) / alignof(EngineOptions) * alignof(EngineOptions);
}
static_assert(bytes_of_rows() == sizeof(EngineOptions), "a field of EngineOptions has no row");
} // namespace

constinit const EngineOptions OPTIONS_DEFAULT = defaults_of_rows();

namespace {
int same_text(const std::string &a, const char *b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return 0;
    // The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return 0;
    return 1;
}

// Reads a decimal integer with an optional sign and nothing else; returns 0
// when `text` is none. Values past a trillion read as a trillion (or its
// negative), out of every option's range all the same.
int read_integer(const std::string &text, int64_t *value) {
    // Skips one sign character. Empty text is fine, since text[0] of an empty string is the
    // terminator; it and a lone "-" both end at the next check.
    size_t i = text[0] == '-' || text[0] == '+';
    if (i == text.size()) return 0;
    int64_t v = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') return 0;
        // Capping at every digit keeps v * 10 + 9 near ten trillion at most, so digits of any
        // length cannot overflow.
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), 1000000000000LL);
    }
    *value = text[0] == '-' ? -v : v;
    return 1;
}

void apply(EngineOptions *options, const OptionRow &row, int64_t value) {
    if (row.take) value = row.take(options, value);
    if (row.field) options->*row.field = static_cast<int32_t>(value);
    if (row.field64) options->*row.field64 = value;
}
} // namespace

int64_t options_value(const EngineOptions *options, const OptionRow *row) {
    if (row->field) return options->*row->field;
    if (row->field64) return options->*row->field64;
    return 0;
}

int64_t options_max(const OptionRow *row) {
    return row->max_now ? row->max_now() : row->max;
}

void options_to_limits(const EngineOptions *options, SearchLimits *limits) {
    for (const OptionRow &row : OPTION_ROWS)
        if (row.limit) limits->*row.limit = static_cast<int32_t>(options_value(options, &row));
}

void options_set_hash_max(int64_t mib) {
    // Moves only the limit; a table already in use keeps its size.
    hash_max = std::clamp<int64_t>(mib, TABLE_HASH_MIN_MB, TABLE_HASH_MAX_MB);
}

void options_print() {
    for (const OptionRow &row : OPTION_ROWS) {
        if (row.kind == OPTION_SPIN)
            out_printf("option name %s type spin default %" PRId64 " min %" PRId64 " max %" PRId64
                       "\n",
                       row.name, row.fallback, row.min, options_max(&row));
        else if (row.kind == OPTION_CHECK)
            out_printf("option name %s type check default %s\n", row.name,
                       row.fallback ? "true" : "false");
        else if (row.kind == OPTION_COMBO) {
            std::string line = std::string("option name ") + row.name + " type combo default " +
                               row.words[row.fallback];
            for (int64_t i = row.min; i <= row.max; i++)
                line += std::string(" var ") + row.words[i];
            out_printf("%s\n", line.c_str());
        } else
            out_printf("option name %s type button\n", row.name);
    }
}

int options_setoption(EngineOptions *options, char *text) {
    // The words of the name and of the value, each joined by single blanks.
    std::string name, value;
    int part = 0; // 0: before "name", 1: the name, 2: the value
    int has_value = 0;
    char *cursor = nullptr;
    for (char *word = tokenize(text, " \t", &cursor); word;
         word = tokenize(nullptr, " \t", &cursor)) {
        std::string w = word;
        if (part == 0) {
            if (!same_text(w, "name")) break;
            part = 1;
        } else if (part == 1 && same_text(w, "value")) {
            part = 2;
            has_value = 1;
        } else {
            std::string &into = part == 1 ? name : value;
            into += (into.empty() ? "" : " ") + w;
        }
    }
    if (name.empty()) {
        out_printf("info string setoption needs a name: setoption name <name> [value <value>]\n");
        return 0;
    }
    const OptionRow *row = nullptr;
    for (const OptionRow &r : OPTION_ROWS)
        if (same_text(name, r.name)) row = &r;
    if (!row) {
        out_printf("info string no option named %s\n", name.c_str());
        return 0;
    }
    // A button acts on its name alone; a value after it means nothing.
    if (row->kind == OPTION_BUTTON) {
        apply(options, *row, 0);
        return 1;
    }
    if (!has_value || value.empty()) {
        out_printf("info string option %s needs a value\n", row->name);
        return 0;
    }
    int64_t v = 0;
    if (row->kind == OPTION_COMBO) {
        v = -1;
        for (int64_t i = row->min; i <= row->max; i++)
            if (same_text(value, row->words[i])) v = i;
        if (v < 0) {
            std::string words;
            for (int64_t i = row->min; i <= row->max; i++)
                words += std::string(i > row->min ? ", " : "") + row->words[i];
            out_printf("info string option %s takes one of %s, not %s\n", row->name, words.c_str(),
                       value.c_str());
            return 0;
        }
    } else if (row->kind == OPTION_CHECK) {
        if (same_text(value, "true")) {
            v = 1;
        } else if (!same_text(value, "false")) {
            out_printf("info string option %s takes true or false, not %s\n", row->name,
                       value.c_str());
            return 0;
        }
    } else {
        const int64_t max = options_max(row);
        if (!read_integer(value, &v)) {
            out_printf("info string option %s takes an integer from %" PRId64 " to %" PRId64
                       ", not %s\n",
                       row->name, row->min, max, value.c_str());
            return 0;
        }
        if (v < row->min || v > max) {
            out_printf("info string option %s: %s is out of range %" PRId64 "..%" PRId64 "\n",
                       row->name, value.c_str(), row->min, max);
            return 0;
        }
    }
    apply(options, *row, v);
    return 1;
}
