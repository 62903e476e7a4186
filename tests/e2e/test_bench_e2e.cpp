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

// bench/sprt.py plays one build against another: each side's engine, both
// sides' options and each side's own (after the common ones, so that they
// win), and the SPRT's bounds reach fastchess. The stand-in prints the words
// it was given, one a line.
TEST(BenchMatches, SprtPlaysEachBuildWithItsOptions) {
    const std::string dir = fresh_dir("sprt");
    const std::string fastchess = dir + "/fastchess";
    std::ofstream(fastchess) << "#!/bin/sh\nfor word in \"$@\"; do echo \"word $word\"; done\n";
    std::filesystem::permissions(fastchess, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    const std::string old_engine = dir + "/old-tarvolin";
    std::filesystem::copy_file(TARVOLIN_ENGINE, old_engine);
    const std::string openings = TARVOLIN_SOURCE_DIR "/tests/fixtures/book_games.pgn";
    const std::string script = BENCH + "sprt.py";
    const std::vector<std::string> args = {TARVOLIN_ENGINE, old_engine,
                                           "--elo0",        "-5",
                                           "--elo1",        "0",
                                           "--option",      "Hash=32",
                                           "--new-option",  "Move Overhead=50",
                                           "--old-option",  "Draw Rules=false",
                                           "--games",       "2",
                                           "--concurrency", "1",
                                           "--seed",        "1",
                                           "--openings",    openings,
                                           "--fastchess",   fastchess,
                                           "--out",         dir + "/out"};
    ProcessRun run = process_run(script.c_str(), args);
    EXPECT_EQ(run.status, 1) << run.err; // the stand-in plays no game
    std::vector<std::string> words;
    for (const std::string &line : split_lines(read_file(dir + "/out/match.out")))
        if (line.rfind("word ", 0) == 0) words.push_back(line.substr(5));
    // Each side's words, from its -engine to the next dash word.
    auto side = [&](const std::string &name) {
        std::vector<std::string> found;
        for (size_t i = 0; i + 2 < words.size(); i++)
            if (words[i] == "-engine" && words[i + 2] == "name=" + name)
                for (size_t j = i + 1; j < words.size() && words[j][0] != '-'; j++)
                    found.push_back(words[j]);
        return found;
    };
    const std::vector<std::string> common = {"option.Draw Rules=true", "option.Threads=1",
                                             "option.OwnBook=false", "option.Hash=32"};
    std::vector<std::string> want_new = {"cmd=" + std::string(TARVOLIN_ENGINE), "name=new"};
    want_new.insert(want_new.end(), common.begin(), common.end());
    want_new.push_back("option.Move Overhead=50");
    std::vector<std::string> want_old = {"cmd=" + old_engine, "name=old"};
    want_old.insert(want_old.end(), common.begin(), common.end());
    want_old.push_back("option.Draw Rules=false");
    EXPECT_EQ(side("new"), want_new);
    EXPECT_EQ(side("old"), want_old);
    const std::string joined = [&] {
        std::string all;
        for (const std::string &w : words) all += w + " ";
        return all;
    }();
    EXPECT_NE(joined.find("-sprt elo0=-5 elo1=0 alpha=0.05 beta=0.05 model=logistic "),
              std::string::npos)
        << joined;
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}
