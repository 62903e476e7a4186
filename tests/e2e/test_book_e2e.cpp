// SPDX-License-Identifier: GPL-3.0-or-later
// The programs that make the opening book, run as processes: the builder
// (tarvolin-book) on game files, tools/gen/make-book on its rows and on the
// project's games, and tools/gen/pgn-to-lines on the fixture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <vector>

#include "board.h"
#include "book.h"
#include "engine_process.h"
#include "game_40.h"
#include "move.h"
#include "move_text.h"
#include "sha256.h"
#include "telling_rows.h"
#include "test_support.h"

namespace {
std::string repeat(const std::string &line, int times) {
    std::string text;
    for (int i = 0; i < times; i++) text += line + "\n";
    return text;
}

std::string temp_path(const std::string &name) {
    return testing::TempDir() + "opening_" + name;
}

std::string write_file(const std::string &name, const std::string &text) {
    std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Runs the builder on a file holding `games`; returns its standard output.
std::string build_rows(const std::string &games, int *status) {
    std::string path = write_file("games.txt", games);
    const char *args[] = {path.c_str(), nullptr};
    return engine_run(TARVOLIN_BOOK_TOOL, "", status, args);
}

// Runs a shell command; returns what it printed, `status` gets its exit status.
std::string run_shell(const std::string &command, int *status) {
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string row(uint64_t key, int src, int dst, int count) {
    char text[64];
    std::snprintf(text, sizeof text, "(0x%016llx, %2d, %2d, %d),\n",
                  static_cast<unsigned long long>(key), src, dst, count);
    return text;
}

constexpr uint64_t KEY_START = 0x9dc81a670557d675ULL;
constexpr uint64_t KEY_E4 = 0xdc75595516aa40f3ULL;
constexpr uint64_t KEY_D4 = 0xfcf8da567375d30dULL;
constexpr uint64_t KEY_E4_E5 = 0xb1248f40a4cfedf4ULL;

} // namespace

TEST(BookBuilder, RowsFromGameFiles) {
    std::string long_line = "W e4 e5" + std::string(70000, ' ') + "Nf3";
    std::string junk_first;
    for (int i = 0; i < 32; i++) junk_first += "D x" + std::to_string(i) + "\n";
    std::string forty_rows;
    {
        Board board;
        board_reset(&board);
        std::istringstream moves(GAME_40);
        std::string san;
        for (int ply = 0; ply < 30 && moves >> san; ply++) {
            Move move;
            ASSERT_TRUE(parse_move(&board, san.c_str(), &move)) << san;
            forty_rows += row(board.hash, move.src, move.dst, 1000);
            make_move(&board, &move);
        }
    }
    // A file that yields no row is an error (status 1), however it got there.
    struct Case {
        const char *name;
        std::string games;
        std::string rows;
        int status;
    } cases[] = {
        {"1000 games", repeat("W e4 e5", 1000),
         row(KEY_START, 12, 28, 1000) + row(KEY_E4, 52, 36, 1000), 0},
        {"999 games", repeat("W e4 e5", 999), "", 1},
        {"white space and carriage returns", repeat("  B e4 e5 \r", 1000),
         row(KEY_START, 12, 28, 1000) + row(KEY_E4, 52, 36, 1000), 0},
        {"result token", repeat("1-0 e4 e5", 1000), "", 1},
        {"check mark on a quiet move", repeat("W e4+ e5", 1000) + repeat("D d4 d5", 1000),
         row(KEY_START, 11, 27, 1000) + row(KEY_D4, 51, 35, 1000), 0},
        {"depth first, threshold on the children",
         repeat("W e4 e5", 600) + repeat("B d4 Nf6", 300) + repeat("D e4 c5", 500),
         row(KEY_START, 12, 28, 1100) + row(KEY_E4, 52, 36, 600) + row(KEY_E4, 50, 34, 500) +
             row(KEY_START, 11, 27, 300),
         0},
        {"line longer than 65536 characters", repeat(long_line, 1000),
         row(KEY_START, 12, 28, 1000) + row(KEY_E4, 52, 36, 1000) + row(KEY_E4_E5, 6, 21, 1000), 0},
        {"33rd text from one position", junk_first + repeat("W e4 e5", 1000), "", 1},
        {"40-ply game", repeat(std::string("D ") + GAME_40, 1000), forty_rows, 0},
    };
    for (const Case &c : cases) {
        int status = -1;
        EXPECT_EQ(build_rows(c.games, &status), c.rows) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

// Input that yields no row: nothing on standard output, one line on standard
// error that says why, status 1.
TEST(BookBuilder, NoRowsIsOneLineAndStatusOne) {
    std::string binary;
    for (int i = 0; i < 1000; i++) binary += std::string("\x01\x02\xfe\xff\0W e4\n", 10);
    struct Case {
        const char *name;
        std::string games;
        std::string reason; // what follows "no book rows from PATH: "
    } cases[] = {
        {"empty file", "", "the file is empty"},
        {"999 games", repeat("W e4 e5", 999),
         "999 of its 999 lines continue from the start position, fewer than 1000"},
        {"binary, with NUL bytes", binary, "no line's first move is a legal move in SAN"},
        {"garbage text", repeat("lorem ipsum dolor sit", 1200),
         "no line's first move is a legal move in SAN"},
        {"coordinate moves", repeat("W e2e4 e7e5", 1000),
         "no line's first move is a legal move in SAN"},
        {"check mark on a quiet first move", repeat("W e4+ e5", 1000),
         "no line's first move is a legal move in SAN"},
    };
    for (const Case &c : cases) {
        std::string path = write_file("no_rows.txt", c.games);
        ProcessRun run = process_run(TARVOLIN_BOOK_TOOL, {path});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err, "tarvolin-book: no book rows from " + path + ": " + c.reason + "\n")
            << c.name;
    }
    // A real executable as the games file: still one line and status 1.
    ProcessRun run = process_run(TARVOLIN_BOOK_TOOL, {TARVOLIN_BOOK_TOOL});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(
                  std::string("tarvolin-book: no book rows from ") + TARVOLIN_BOOK_TOOL + ": ", 0),
              0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// A wrong argument count is misuse a script must see: status 2, the usage
// line on standard output as it always was, nothing on standard error.
TEST(BookBuilder, UsageMessage) {
    std::vector<std::vector<std::string>> argument_lists = {{}, {"a.txt", "b.txt"}};
    for (const std::vector<std::string> &args : argument_lists) {
        ProcessRun run = process_run(TARVOLIN_BOOK_TOOL, args);
        EXPECT_EQ(run.out, "Usage: main <input pgn file>\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 2);
    }
}

TEST(BookBuilder, UnreadableFile) {
    std::string missing = temp_path("no_such_file.txt");
    std::remove(missing.c_str());
    std::string directory = testing::TempDir();
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {missing, "tarvolin-book: cannot open " + missing + ": No such file or directory\n"},
        {directory, "tarvolin-book: cannot read " + directory + ": Is a directory\n"},
    };
    for (const Case &c : cases) {
        int status = -1;
        const char *args[] = {c.path.c_str(), nullptr};
        EXPECT_EQ(engine_run(TARVOLIN_BOOK_TOOL, "", &status, args), "") << c.path;
        EXPECT_EQ(status, 1) << c.path;
        std::string errors = run_shell(
            std::string("'") + TARVOLIN_BOOK_TOOL + "' '" + c.path + "' 2>&1 >/dev/null", &status);
        EXPECT_EQ(errors, c.message);
    }
}

// The builder's raw rows for the project's collection (data/games), before
// make-book merges them: every node's counter, the 32-text limit and the
// first-seen order show up here, so a change in how the tree is kept that
// moves any of them moves this digest. Recorded from the pointer-per-slot tree.
TEST(BookBuilder, OutputThatCannotBeWritten) {
    // A full device is a failure (one line, status 1); a reader that went
    // away before the rows came is not (status 0, nothing said).
    std::string games = write_file("unwritable.txt", repeat("W e4 e5", 1000));
    ProcessIo io;
    io.out_path = "/dev/full";
    ProcessRun full = process_run(TARVOLIN_BOOK_TOOL, {games}, io);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "tarvolin-book: cannot write the output: No space left on device\n");
    int status = -1;
    std::string said = run_shell("bash -c \"'" + std::string(TARVOLIN_BOOK_TOOL) + "' '" + games +
                                     "' | true; exit \\${PIPESTATUS[0]}\" 2>&1",
                                 &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "");
}

TEST(BookBuilder, ShippedCollectionRowsDigest) {
    constexpr const char *ROWS_SHA256 =
        "20850e9dde23590565d32837e39c8efd152eb1a6602927e9c17c11fe42bb9a91";
    std::string games = temp_path("shipped_games.txt");
    std::string rows = temp_path("shipped_rows.txt");
    int status = -1;
    std::string messages = run_shell(
        "python3 -c 'import lzma, shutil, sys; shutil.copyfileobj(lzma.open(sys.argv[1]), "
        "open(sys.argv[2], \"wb\"))' '" +
            std::string(TARVOLIN_SOURCE_DIR) + "/data/games/games.txt.xz' '" + games +
            "' 2>&1 && '" + TARVOLIN_BOOK_TOOL + "' '" + games + "' > '" + rows + "'",
        &status);
    ASSERT_EQ(status, 0) << messages;
    char digest[65];
    ASSERT_TRUE(sha256_file(rows.c_str(), digest));
    EXPECT_STREQ(digest, ROWS_SHA256);
    std::remove(games.c_str());
    std::remove(rows.c_str());
}

// The committed table is exactly what tools/gen/make-book makes, by default, from
// the project's collection of games (data/games); a missing or changed
// collection fails here.
TEST(BookTable, RegeneratesFromTheGames) {
    std::string output = testing::TempDir() + "book_table_regenerated.cpp";
    std::string command = std::string("'") + TARVOLIN_SOURCE_DIR + "/tools/gen/make-book' '" +
                          TARVOLIN_BOOK_TOOL + "' '" + output + "'";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    std::string fresh = read_file(output);
    std::string committed = read_file(TARVOLIN_SOURCE_DIR "/src/book_table.cpp");
    EXPECT_EQ(fresh.size(), committed.size());
    EXPECT_TRUE(fresh == committed) << "src/book_table.cpp differs from make-book's output";
}

// tools/gen/make-book on hand-made builder rows: /bin/cat stands in for the
// builder, so the "games" file is the row text itself.
TEST(MakeBook, MergesThinsSortsAndFixesTellingRows) {
    constexpr uint64_t A = 0xf000000000000001ULL; // above 2^63: sorts last
    constexpr uint64_t B = 0x0000000000000abcULL;
    constexpr uint64_t C = 0x7fffffffffffffffULL;
    constexpr uint64_t D = 0x0000000000000001ULL;
    std::string rows =
        // A: total 1090, so the three rows of 100 fall below a tenth.
        row(A, 12, 28, 700) + row(A, 1, 18, 100) + row(A, 6, 21, 100) + row(A, 11, 27, 100) +
        row(A, 5, 9, 90) +
        // B: 52-44 is kept only as the sum of its two rows; total 1119.
        row(B, 52, 36, 300) + row(B, 52, 44, 70) + row(B, 52, 20, 300) + row(B, 50, 34, 300) +
        row(B, 52, 28, 99) + row(B, 52, 44, 50) +
        // C: exactly a tenth stays.
        row(C, 6, 21, 100) + row(C, 1, 18, 900) +
        // The starting position gets its fixed rows, whatever the games say.
        row(KEY_START, 6, 21, 999999) + row(KEY_START, 12, 28, 5);
    for (int i = 0; i < 11; i++) rows += row(D, i, i + 16, 100); // no main move at all
    std::string input = write_file("rows.txt", rows);
    std::string output = temp_path("book_table.cpp");
    int status = -1;
    std::string messages =
        run_shell(std::string("'") + TARVOLIN_SOURCE_DIR + "/tools/gen/make-book' /bin/cat '" +
                      input + "' '" + output + "' 2>&1",
                  &status);
    ASSERT_EQ(status, 0) << messages;

    using Row = std::tuple<uint64_t, int, int, int>;
    std::vector<Row> expected = {{A, 12, 28, 700}, {B, 50, 34, 300}, {B, 52, 20, 300},
                                 {B, 52, 36, 300}, {B, 52, 44, 120}, {C, 1, 18, 900},
                                 {C, 6, 21, 100}};
    for (const BookEntry &e : TELLING_ROWS) expected.emplace_back(e.key, e.src, e.dst, e.count);
    std::sort(expected.begin(), expected.end());

    std::ifstream table(output);
    std::vector<Row> got;
    std::string line, counts;
    while (std::getline(table, line)) {
        unsigned long long key;
        int src, dst, count;
        if (std::sscanf(line.c_str(), " {0x%llxULL, %d, %d, %d},", &key, &src, &dst, &count) == 4)
            got.emplace_back(key, src, dst, count);
        if (line.find(" rows in ") != std::string::npos) counts = line;
    }
    EXPECT_EQ(got, expected);
    EXPECT_NE(counts.find("// 22 rows in 10 positions"), std::string::npos) << counts;

    // Output that is not a row is an error, not a silently smaller book.
    std::string bad = write_file("bad_rows.txt", rows + "Usage: main <input pgn file>\n");
    run_shell(std::string("'") + TARVOLIN_SOURCE_DIR + "/tools/gen/make-book' /bin/cat '" + bad +
                  "' '" + output + "' 2>/dev/null",
              &status);
    EXPECT_NE(status, 0);
}

// Names in `directory`, sorted.
std::vector<std::string> directory_names(const std::string &directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(directory, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// tools/gen/make-book when it cannot make a table: status 1, one line on
// standard error naming the trouble (never a Python traceback), and no table
// written: none where there was none, an older one left whole, no stray file.
TEST(MakeBook, BadInputIsOneLineAndNoTable) {
    char pattern[] = "/tmp/tarvolin_make_book_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    auto put = [&](const std::string &name, const std::string &text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    };
    std::string garbage = put("garbage.txt", repeat("lorem ipsum dolor sit", 1200));
    std::string empty = put("empty.txt", "");
    std::string broken_xz = put("games.txt.xz", "W e4 e5, not compressed\n");
    std::string not_executable = put("builder.txt", "#!/bin/sh\n");
    std::string missing = dir + "/no-such-builder";
    std::string book = TARVOLIN_BOOK_TOOL;
    struct Case {
        const char *name;
        std::string tool, games;
        bool older_table; // a table from an earlier run stands at the output path
        std::string message;
    } cases[] = {
        {"missing builder", missing, garbage, false,
         "make-book: the book builder " + missing + " does not exist"},
        {"builder not executable", not_executable, garbage, true,
         "make-book: the book builder " + not_executable + " is not an executable program"},
        {"builder fails", book, garbage, true,
         "make-book: " + book + " exited with status 1: tarvolin-book: no book rows from " +
             garbage + ": no line's first move is a legal move in SAN"},
        {"builder fails without a word", "/bin/false", garbage, false,
         "make-book: /bin/false exited with status 1"},
        {"builder prints nothing", "/bin/true", garbage, false,
         "make-book: /bin/true printed no book row for " + garbage},
        {"no games", book, empty, false, "make-book: the games file " + empty + " holds no game"},
        {"broken xz", book, broken_xz, true,
         "make-book: cannot unpack the games " + broken_xz + ": "},
    };
    std::string output = dir + "/book_table.cpp";
    const std::string older = "// an older table\n";
    for (const Case &c : cases) {
        std::remove(output.c_str());
        if (c.older_table) put("book_table.cpp", older);
        std::vector<std::string> before = directory_names(dir);
        ProcessRun run =
            process_run(TARVOLIN_SOURCE_DIR "/tools/gen/make-book", {c.tool, c.games, output});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        EXPECT_EQ(directory_names(dir), before) << c.name;
        if (c.older_table) { EXPECT_EQ(read_file(output), older) << c.name; }
    }
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}

// tools/gen/pgn-to-lines on the hand-written fixture: sloppy input SAN comes out
// in the engine's form, the set-up game is dropped, and every line replays.
TEST(PgnToLines, FixtureGivesReplayableLines) {
    if (std::system("command -v pgn-extract >/dev/null || test -x /usr/games/pgn-extract") != 0)
        GTEST_SKIP() << "pgn-extract not installed";
    int status = -1;
    std::string lines =
        run_shell(std::string("'") + TARVOLIN_SOURCE_DIR + "/tools/gen/pgn-to-lines' '" +
                      TARVOLIN_SOURCE_DIR + "/tests/fixtures/book_games.pgn'",
                  &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(lines, "W e4 e5 Bc4 Nc6 Qh5 Nf6 Qxf7#\n"
                     "W e4 d5 exd5 c6 dxc6 Nf6 cxb7 Nbd7 bxa8=Q e5 Qxa7\n"
                     "D d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Qc2 h6 Bh4 b6 O-O-O Bb7 Bxf6 Bxf6 "
                     "cxd5 exd5 Kb1 c5\n"
                     "B f3 e5 g4 Qh4#\n");
    for (const std::string &line : split_lines(lines)) {
        ASSERT_GE(line.size(), 3u);
        Board board;
        EXPECT_TRUE(parse_pgn(&board, line.c_str() + 2)) << line;
    }
}
