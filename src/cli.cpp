// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_positions.h"
#include "board.h"
#include "commands.h"
#include "move_text.h"
#include "out.h"
#include "perft.h"
#include "search.h"
#include "suite.h"
#include "table_cache.h"
#include "tt.h"
#include "util.h"

#ifndef TARVOLIN_VERSION
#define TARVOLIN_VERSION "unknown"
#endif

namespace {
constexpr int BENCH_DEFAULT_DEPTH = 7;
// The Modern search goes deeper in the same time.
constexpr int BENCH_MODERN_DEPTH = 13;

int cli_perft(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tarvolin perft \"<FEN>\" <depth>\n");
        return 2;
    }
    // The suite's reader: a position without its kings, or whose side to
    // move could take the other king, has no perft worth printing. Rights the
    // pieces cannot have are dropped, since they would let make/unmake create
    // or change pieces.
    // KQkq reads as X-FEN, as perft references read it, so that Chess960
    // starts count as they do there.
    Board b;
    std::string why;
    if (!board_load_fen_strict(&b, argv[2], &why, FEN_XFEN)) {
        std::fprintf(stderr, "tarvolin: invalid FEN: %s\n", argv[2]);
        return 2;
    }
    uint64_t depth = 0;
    if (!read_count(argv[3], &depth) || depth > 64) {
        std::fprintf(stderr, "tarvolin: invalid depth: %s\n", argv[3]);
        return 2;
    }
    perft_divide(&b, static_cast<int>(depth));
    return 0;
}

int cli_bench(int argc, char **argv) {
    // "bench modern [depth]": the Modern search, to its own default depth.
    const int modern = argc >= 3 && std::strcmp(argv[2], "modern") == 0;
    int depth = modern ? BENCH_MODERN_DEPTH : BENCH_DEFAULT_DEPTH;
    const int at = 2 + modern; // the depth's argument
    if (argc > at + 1) {
        std::fprintf(stderr, "usage: tarvolin bench [modern] [depth]\n");
        return 2;
    }
    if (argc == at + 1) {
        uint64_t d = 0;
        if (!read_count(argv[at], &d) || d < 1 || d > 99) {
            std::fprintf(stderr, "tarvolin: invalid depth: %s\n", argv[at]);
            return 2;
        }
        depth = static_cast<int>(d);
    }
    // The tables' one-time set-up is not search speed: it happens before the clock.
    if (modern)
        tt_resize(TABLE_HASH_DEFAULT_MB);
    else
        table_cache_prepare();
    uint64_t total = 0;
    auto t0 = std::chrono::steady_clock::now();
    // The Modern table is emptied before each position, off the clock.
    std::chrono::steady_clock::duration emptying{0};
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        const char *fen = BENCH_POSITIONS[i];
        Board b;
        board_load_fen(&b, fen);
        Move move;
        if (modern) {
            const auto before = std::chrono::steady_clock::now();
            tt_clear();
            emptying += std::chrono::steady_clock::now() - before;
        }
        uint64_t nodes = search_fixed_depth(&b, depth, &move, modern);
        char text[8] = "0000";
        if (move.src != move.dst) move_to_uci(&b, &move, text);
        out_printf("position %2d: bestmove %-5s nodes %12llu  %s\n", i + 1, text,
                   static_cast<unsigned long long>(nodes), fen);
        total += nodes;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0 - emptying).count();
    double nps = seconds > 0 ? static_cast<double>(total) / seconds : 0.0;
    out_printf("%llu nodes %llu nps\n", static_cast<unsigned long long>(total),
               static_cast<unsigned long long>(nps));
    return 0;
}

// The usage of every mode, one line each.
void cli_usage(int to_stderr) {
    const char *format =
        "Usage:\n"
        "  tarvolin                        the UCI engine on standard input and output\n"
        "  tarvolin perft \"<FEN>\" <depth>  leaf counts of each legal move of a position\n"
        "  tarvolin bench [depth]          the bench search, to depth 7 by default\n"
        "  tarvolin bench modern [depth]   the Modern search's bench, to depth 13 by default\n"
        "  %s\n"
        "                                  run EPD test suites (1 second a record, a job a core)\n"
        "  tarvolin --help | --version     this text | the name and version\n";
    if (to_stderr)
        std::fprintf(stderr, format, SUITE_USAGE);
    else
        out_printf(format, SUITE_USAGE);
}
// Runs the mode that argv[1] names (see cli_run).
int run_mode(int argc, char **argv) {
    if (argc < 2) return -1;
    const char *mode = argv[1];
    if (std::strcmp(mode, "perft") == 0) return cli_perft(argc, argv);
    if (std::strcmp(mode, "bench") == 0) return cli_bench(argc, argv);
    if (std::strcmp(mode, "epd") == 0) return suite_main(argc, argv);
    if (std::strcmp(mode, "--help") == 0 || std::strcmp(mode, "-h") == 0) {
        cli_usage(0);
        return 0;
    }
    if (std::strcmp(mode, "--version") == 0) {
        out_printf("tarvolin %s\n", TARVOLIN_VERSION);
        return 0;
    }
    std::fprintf(stderr, "tarvolin: unknown argument %s\n", mode);
    cli_usage(1);
    return 2;
}
} // namespace

int cli_run(int argc, char **argv) {
    if (argc < 2) return -1;
    const char *mode = argv[1];
    int long_run = std::strcmp(mode, "perft") == 0 || std::strcmp(mode, "bench") == 0 ||
                   std::strcmp(mode, "epd") == 0;
    if (long_run) {
        // A run whose output nobody reads any more ends at once, with status
        // 0, as the engine does: no SIGPIPE in the middle of a line.
        std::signal(SIGPIPE, SIG_IGN);
        commands_watch_output();
        // Each line reaches a pipe as it is written (every write is a whole
        // line): a reader sees a long perft's moves one by one, not at the end.
        std::setbuf(stdout, nullptr);
    }
    int status = run_mode(argc, argv);
    if (long_run) commands_unwatch_output();
    return status;
}
