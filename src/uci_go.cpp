// SPDX-License-Identifier: GPL-3.0-or-later
#include "uci_go.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util.h"

namespace {
// Reads the number that follows an option word; returns 0 (and consumes
// nothing) when there is no token left. strtoll saturates: a number beyond
// 64 bits reads as INT64_MAX or INT64_MIN.
int read_number(char **cursor, int64_t *value) {
    char *token = tokenize(nullptr, " ", cursor);
    if (!token) return 0;
    *value = std::strtoll(token, nullptr, 10);
    return 1;
}

// Whether `token` has the form of a move in coordinates: "e2e4", "e7e8q".
int looks_like_move(const char *token) {
    const size_t n = std::strlen(token);
    if (n != 4 && n != 5) return 0;
    for (int i = 0; i < 4; i += 2)
        if (token[i] < 'a' || token[i] > 'h' || token[i + 1] < '1' || token[i + 1] > '8') return 0;
    return n == 4 || std::strchr("qrbn", token[4]) != nullptr;
}

// As read_number, for a clock, increment or move count: below 0 reads as 0.
int read_clock(char **cursor, int64_t *value) {
    if (!read_number(cursor, value)) return 0;
    *value = std::max<int64_t>(0, *value);
    return 1;
}
} // namespace

int uci_parse_go(char *line, GoOptions *go) {
    *go = GoOptions{};
    char *cursor = nullptr;
    int in_moves = 0;
    for (char *token = tokenize(line, " ", &cursor); token;
         token = tokenize(nullptr, " ", &cursor)) {
        int64_t value = 0;
        // The moves after "searchmoves", up to the next word that is none.
        if (in_moves && looks_like_move(token)) {
            if (go->searchmoves_count < GO_SEARCHMOVES_MAX)
                std::strcpy(go->searchmoves[go->searchmoves_count++], token);
            continue;
        }
        in_moves = std::strcmp(token, "searchmoves") == 0;
        if (in_moves) {
            go->searchmoves_set = 1;
        } else if (std::strcmp(token, "infinite") == 0) {
            go->infinite = 1;
            go->movetime_set = 0;
        } else if (std::strcmp(token, "movetime") == 0) {
            if (!read_number(&cursor, &value)) break;
            go->movetime_set = 1;
            go->movetime = static_cast<int32_t>(value);
        } else if (std::strcmp(token, "ponder") == 0) {
            // GUIs send the clocks after it: "go ponder wtime ... btime ...".
            go->ponder = 1;
        } else if (std::strcmp(token, "wtime") == 0 || std::strcmp(token, "btime") == 0) {
            if (!read_clock(&cursor, &value)) break;
            int side = token[0] == 'b';
            go->time_set[side] = 1;
            go->time[side] = value;
        } else if (std::strcmp(token, "winc") == 0 || std::strcmp(token, "binc") == 0) {
            if (!read_clock(&cursor, &value)) break;
            go->inc[token[0] == 'b'] = value;
        } else if (std::strcmp(token, "movestogo") == 0) {
            if (!read_clock(&cursor, &go->movestogo)) break;
        } else if (std::strcmp(token, "depth") == 0) {
            if (!read_number(&cursor, &go->depth)) break;
        } else if (std::strcmp(token, "nodes") == 0) {
            if (!read_number(&cursor, &go->nodes)) break;
        } else if (std::strcmp(token, "mate") == 0) {
            if (!read_clock(&cursor, &go->mate)) break;
        }
        // Anything else is skipped: "go" itself and unknown words.
    }
    return !go->ponder;
}

int uci_go_finishes(const char *line) {
    std::string copy = line;
    GoOptions go;
    uci_parse_go(copy.data(), &go);
    if (go.ponder || go.infinite) return 0;
    return go.depth > 0 || go.nodes > 0 || (go.movetime_set && go.movetime > 0);
}
