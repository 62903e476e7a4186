// SPDX-License-Identifier: GPL-3.0-or-later
// The match scripts of bench/ run as processes, on which fastchess they play
// through. Stand-ins named fastchess take the real one's place: each prints
// its own path into the match's output file and plays no game.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine_process.h"
#include "test_support.h"

namespace {
const std::string BENCH = TARVOLIN_SOURCE_DIR "/bench/";

// An empty folder of the test's own.
std::string fresh_dir(const std::string &name) {
    std::string dir = testing::TempDir() + "bench_" + name;
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes an executable `fastchess` into `dir` that prints "fastchess double
// <its path>" and nothing else; returns its path.
std::string fastchess_double(const std::string &dir) {
    std::string path = dir + "/fastchess";
    std::ofstream(path) << "#!/bin/sh\necho \"fastchess double $0\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    return path;
}

} // namespace

// The fastchess a match runs: the one --fastchess names, else fastchess on
// the PATH (here a folder ahead of the usual ones), never the build under
// ../shared/tools while either is there. A --fastchess that is not there ends
// the set-up rather than falling back to the PATH's. A stand-in plays no game,
// so a run that gets to it ends with status 1: the match fell short.
TEST(BenchMatches, FastchessFromTheFlagThenThePath) {
    const std::string root = fresh_dir("fastchess");
    const std::string on_path = fastchess_double(fresh_dir("fastchess/on_path"));
    const std::string flagged = fastchess_double(fresh_dir("fastchess/flagged"));
    const std::string missing = root + "/no_such_fastchess";
    const std::string openings = TARVOLIN_SOURCE_DIR "/tests/fixtures/book_games.pgn";
    struct Case {
        const char *name;
        std::string script;
        std::vector<std::string> flags;
        std::string output;  // the match's output file, below --out
        std::string used;    // the fastchess that must run ("": none)
        std::string message; // what a failed set-up prints on standard error
    };
    const std::vector<std::string> clock = {
        "--opponent", TARVOLIN_ENGINE, "--tc", "st=0.2", "--games", "2", "--concurrency", "1"};
    std::vector<std::string> clock_flagged = clock, clock_missing = clock;
    clock_flagged.insert(clock_flagged.end(), {"--fastchess", flagged});
    clock_missing.insert(clock_missing.end(), {"--fastchess", missing});
    const std::vector<std::string> selfplay = {"--threads", "2", "--games",    "2",
                                               "--seed",    "1", "--openings", openings};
    const std::vector<Case> cases = {
        {"flag", "clock-match.py", clock_flagged, "st=0.2.out", flagged, ""},
        {"path", "clock-match.py", clock, "st=0.2.out", on_path, ""},
        {"self-play path", "threads-match.py", selfplay, "match.out", on_path, ""},
        {"missing flag", "clock-match.py", clock_missing, "st=0.2.out", "",
         "clock-match: no fastchess at " + missing + "\n"},
    };
    const char *path = std::getenv("PATH");
    const std::string search = std::filesystem::path(on_path).parent_path().string() + ":" +
                               (path ? path : "/usr/bin:/bin");
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        const std::string out = fresh_dir("fastchess/out" + std::to_string(i));
        std::vector<std::string> args = {"PATH=" + search, BENCH + c.script, "--engine",
                                         TARVOLIN_ENGINE,  "--out",          out};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        ProcessRun run = process_run("/usr/bin/env", args);
        if (c.used.empty()) {
            EXPECT_EQ(run.status, 2) << c.name;
            EXPECT_EQ(run.err, c.message) << c.name;
            EXPECT_FALSE(std::filesystem::exists(out + "/" + c.output)) << c.name;
            continue;
        }
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        std::string output = read_file(out + "/" + c.output);
        EXPECT_NE(output.find("\nfastchess double " + c.used + "\n"), std::string::npos)
            << c.name << ": " << output;
        EXPECT_NE(run.out.find("0 of 2 games finished"), std::string::npos)
            << c.name << ": " << run.out;
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
}
