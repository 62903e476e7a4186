// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "level.h"
#include "move_text.h"
#include "out.h"
#include "search.h"
#include "table_cache.h"
#include "util.h"

const EngineOptions OPTIONS_DEFAULT = {TABLE_HASH_DEFAULT_MB, 1, 1, 0, 1, 0, 4000, 0, 0,
                                       LEVEL_ELO_MAX,         0};

namespace {
enum OptionKind { SPIN, CHECK, BUTTON };

enum OptionId {
    HASH,
    THREADS,
    MULTIPV,
    PONDER,
    OWN_BOOK,
    MOVE_OVERHEAD,
    MAX_MOVE_TIME,
    DRAW_RULES,
    CLEAR_HASH,
    LIMIT_STRENGTH,
    ELO,
    CHESS960,
};

struct OptionInfo {
    OptionId id;
    const char *name;
    OptionKind kind;
    int64_t fallback; // the default
    int64_t min;
    int64_t max; // Hash and Threads: set by the host (options_max)
};

// In the order "uci" announces them.
constexpr OptionInfo OPTIONS[] = {
    {HASH, "Hash", SPIN, TABLE_HASH_DEFAULT_MB, TABLE_HASH_MIN_MB, TABLE_HASH_MAX_MB},
    {THREADS, "Threads", SPIN, 1, 1, 1},
    {MULTIPV, "MultiPV", SPIN, 1, 1, 500},
    {PONDER, "Ponder", CHECK, 0, 0, 1},
    {OWN_BOOK, "OwnBook", CHECK, 1, 0, 1},
    {MOVE_OVERHEAD, "Move Overhead", SPIN, 0, 0, 5000},
    {MAX_MOVE_TIME, "Max Move Time", SPIN, 4000, 0, 86400000},
    {DRAW_RULES, "Draw Rules", CHECK, 0, 0, 1},
    {CLEAR_HASH, "Clear Hash", BUTTON, 0, 0, 0},
    {LIMIT_STRENGTH, "UCI_LimitStrength", CHECK, 0, 0, 1},
    {ELO, "UCI_Elo", SPIN, LEVEL_ELO_MAX, LEVEL_ELO_MIN, LEVEL_ELO_MAX},
    {CHESS960, "UCI_Chess960", CHECK, 0, 0, 1},
};

int64_t hash_max = TABLE_HASH_MAX_MB;

int64_t option_max(const OptionInfo &option) {
    if (option.id == HASH) return hash_max;
    if (option.id == THREADS) return search_max_threads();
    return option.max;
}

int same_text(const std::string &a, const char *b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return 0;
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
    size_t i = text[0] == '-' || text[0] == '+';
    if (i == text.size()) return 0;
    int64_t v = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') return 0;
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), 1000000000000LL);
    }
    *value = text[0] == '-' ? -v : v;
    return 1;
}

void apply(EngineOptions *options, OptionId id, int64_t value) {
    switch (id) {
    case HASH: {
        int64_t used = table_cache_resize(value);
        options->hash_mb = value;
        if (used < value)
            out_printf("info string Hash: %" PRId64 " MiB asked for, %" PRId64 " MiB used\n", value,
                       used);
        break;
    }
    case THREADS: {
        int ready = search_threads_prepare(static_cast<int>(value));
        options->threads = ready;
        if (ready < value)
            out_printf("info string Threads: %" PRId64 " asked for, %d ready\n", value, ready);
        break;
    }
    case MULTIPV: options->multipv = static_cast<int32_t>(value); break;
    case PONDER: options->ponder = static_cast<int32_t>(value); break;
    case OWN_BOOK: options->own_book = static_cast<int32_t>(value); break;
    case MOVE_OVERHEAD: options->move_overhead_ms = static_cast<int32_t>(value); break;
    case MAX_MOVE_TIME: options->max_move_time_ms = static_cast<int32_t>(value); break;
    case DRAW_RULES: options->draw_rules = static_cast<int32_t>(value); break;
    case CLEAR_HASH: table_cache_clear(); break;
    case LIMIT_STRENGTH: options->limit_strength = static_cast<int32_t>(value); break;
    case ELO: options->elo = static_cast<int32_t>(value); break;
    case CHESS960:
        options->chess960 = static_cast<int32_t>(value);
        move_set_chess960(options->chess960);
        break;
    }
}
} // namespace

void options_set_hash_max(int64_t mib) {
    hash_max = std::clamp<int64_t>(mib, TABLE_HASH_MIN_MB, TABLE_HASH_MAX_MB);
}

void options_print() {
    for (const OptionInfo &option : OPTIONS) {
        if (option.kind == SPIN)
            out_printf("option name %s type spin default %" PRId64 " min %" PRId64 " max %" PRId64
                       "\n",
                       option.name, option.fallback, option.min, option_max(option));
        else if (option.kind == CHECK)
            out_printf("option name %s type check default %s\n", option.name,
                       option.fallback ? "true" : "false");
        else
            out_printf("option name %s type button\n", option.name);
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
    const OptionInfo *option = nullptr;
    for (const OptionInfo &o : OPTIONS)
        if (same_text(name, o.name)) option = &o;
    if (!option) {
        out_printf("info string no option named %s\n", name.c_str());
        return 0;
    }
    // A button acts on its name alone; a value after it means nothing.
    if (option->kind == BUTTON) {
        apply(options, option->id, 0);
        return 1;
    }
    if (!has_value || value.empty()) {
        out_printf("info string option %s needs a value\n", option->name);
        return 0;
    }
    int64_t v = 0;
    if (option->kind == CHECK) {
        if (same_text(value, "true")) {
            v = 1;
        } else if (!same_text(value, "false")) {
            out_printf("info string option %s takes true or false, not %s\n", option->name,
                       value.c_str());
            return 0;
        }
    } else {
        int64_t max = option_max(*option);
        if (!read_integer(value, &v)) {
            out_printf("info string option %s takes an integer from %" PRId64 " to %" PRId64
                       ", not %s\n",
                       option->name, option->min, max, value.c_str());
            return 0;
        }
        if (v < option->min || v > max) {
            out_printf("info string option %s: %s is out of range %" PRId64 "..%" PRId64 "\n",
                       option->name, value.c_str(), option->min, max);
            return 0;
        }
    }
    apply(options, option->id, v);
    return 1;
}
