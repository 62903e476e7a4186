// SPDX-License-Identifier: GPL-3.0-or-later
// `tarvolin epd`, run as the engine process: the report and summary of a
// fixture suite, its errors, the running tally on a terminal, Ctrl-C, the
// four published suites against the built-in table, several jobs against
// one, several files in one run, and the JSON report.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bk.h"
#include "board.h"
#include "engine_process.h"
#include "search.h"
#include "test_support.h"

namespace {
const std::string FIXTURE = TARVOLIN_SOURCE_DIR "/tests/fixtures/suite.epd";
const std::string SUITES = TARVOLIN_SOURCE_DIR "/data/suites";

// The fixture's report at any fixed depth from 2 up: every searched record's
// move is its mate in one.
const char *const FIXTURE_REPORT = "   1) PASS:     Ra8# [ Ra8# ] MATE.1\n"
                                   "   2) FAIL:     Ra8# [ Kf1 ] MATE.2\n"
                                   "   3) PASS:     Ra8# [ Ra8# am Kf1 ] MATE.3\n"
                                   "   4) FAIL:     Ra8# [ am Ra8# ] AVOID.1\n"
                                   "   5) PASS:     Ra8# [ am Rb1 Kf1 ] AVOID.2\n"
                                   "   6) PASS:   O-O-O# [ O-O-O# ] ODD.1\n"
                                   "   7) PASS:    fxe6# [ fxe6# ] ODD.2\n"
                                   "   8) PASS:    a8=Q# [ a8=Q# a8=R# ] ODD.3\n"
                                   "   9) PASS:     Ra8# [ Ra8# ]\n"
                                   "\n"
                                   "Records: 11, passed: 7, failed: 2, unreadable: 2\n"
                                   "  MATE: 2 of 3 passed\n"
                                   "  AVOID: 1 of 2 passed\n"
                                   "  ODD: 3 of 3 passed\n";

// Records 10 and 11, on lines 14 and 15 of the file.
std::string fixture_errors(const std::string &path) {
    return "tarvolin: " + path + ":14: bm: Rb8 matches no legal move\n" + "tarvolin: " + path +
           ":15: bad FEN (placement): 6k1/5ppp/9/8/8/8/5PPP/R5K1 w - -\n";
}

// Splits off the last line, "Time: <seconds> s", checking its form.
std::string without_time(const std::string &out) {
    size_t at = out.rfind("Time: ");
    if (at == std::string::npos) return out + "(no time line)";
    std::string time = out.substr(at);
    double seconds = -1;
    int used = 0;
    EXPECT_TRUE(std::sscanf(time.c_str(), "Time: %lf s\n%n", &seconds, &used) == 1 &&
                used == static_cast<int>(time.size()) && seconds >= 0 &&
                time.find('.') == time.size() - 5)
        << time;
    return out.substr(0, at);
}

// Replaces every "Time: <seconds> s" line by "Time: -", checking its form.
std::string times_blanked(const std::string &out) {
    std::string blanked;
    for (const std::string &line : split_lines(out))
        blanked +=
            (line.compare(0, 6, "Time: ") == 0 ? without_time(line + "\n") + "Time: -" : line) +
            "\n";
    return blanked;
}

ProcessRun run_epd(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"epd"};
    all.insert(all.end(), args.begin(), args.end());
    return process_run(TARVOLIN_ENGINE, all);
}

// A scratch file holding `text`, removed with the object.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const std::string &text) {
        char name[] = "/tmp/tarvolin_suite_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
        std::ofstream(path, std::ios::binary) << text;
    }
    ~ScratchFile() { std::remove(path.c_str()); }
};
} // namespace

// The same report whichever fixed limit finds the mates, the file's odd
// spellings rewritten in the engine's SAN, one error line per unreadable
// record, and the summary with its per-group counts.
TEST(EpdMode, FixtureReportAndSummary) {
    // The Modern search plays every mate in one too, at each limit.
    const std::vector<std::vector<std::string>> limits = {
        {"--depth", "3"},
        {"--depth", "2"},
        {"--nodes", "5000"},
        {"--time", "0.2"},
        {"--depth", "3", "--mode", "modern"},
        {"--time", "0.2", "--mode", "modern", "--jobs", "3"},
        {"--mode", "classic", "--depth", "2"}};
    for (const std::vector<std::string> &limit : limits) {
        std::vector<std::string> args = {FIXTURE};
        args.insert(args.end(), limit.begin(), limit.end());
        ProcessRun run = run_epd(args);
        EXPECT_EQ(run.status, 0) << limit[0];
        EXPECT_EQ(without_time(run.out), FIXTURE_REPORT) << limit[0];
        EXPECT_EQ(run.err, fixture_errors(FIXTURE)) << limit[0];
    }
    // Options may come first.
    ProcessRun first = run_epd({"--depth", "3", FIXTURE});
    EXPECT_EQ(without_time(first.out), FIXTURE_REPORT);
}

// Each way a record can be unreadable gives one line naming its line and the
// reason; the run goes on and counts it.
TEST(EpdMode, UnreadableRecords) {
    const struct {
        const char *record, *why;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w -; bm Ra8#;", "fewer than four FEN fields"},
        // Three fields and an operation: "bm" is read as the fourth field.
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - bm Ra8#;",
         "bad FEN (en-passant square): 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - bm"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 white - - bm Ra8#;",
         "bad FEN (side to move): 6k1/5ppp/8/8/8/8/5PPP/R5K1 white - -"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w KK - bm Ra8#;",
         "bad FEN (castling rights): 6k1/5ppp/8/8/8/8/5PPP/R5K1 w KK -"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - e4 bm Ra8#;",
         "bad FEN (en-passant square): 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - e4"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K2 w - - bm Ra8#;",
         "bad FEN (placement): 6k1/5ppp/8/8/8/8/5PPP/R5K2 w - -"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - id \"X.1\";", "no bm or am moves"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; am Zz9;", "am: cannot read the move Zz9"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - bm Nd2;", "bm: Nd2 matches several legal moves"},
        {"8/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8;", "bad FEN (black has no king): "
                                                   "8/5ppp/8/8/8/8/5PPP/R5K1 w - -"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5KK w - - bm Ra8#;",
         "bad FEN (white has 2 kings): 6k1/5ppp/8/8/8/8/5PPP/R5KK w - -"},
        {"6k1/5ppp/8/8/8/8/5PPP/r5K1 b - - bm Kh8;",
         "bad FEN (the side to move can take the king): 6k1/5ppp/8/8/8/8/5PPP/r5K1 b - -"},
    };
    for (const auto &c : cases) {
        // A good record after it shows that the run goes on.
        ScratchFile file(std::string("\n") + c.record +
                         "\n6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#;\n");
        ProcessRun run = run_epd({file.path, "--depth", "2"});
        EXPECT_EQ(run.status, 0) << c.record;
        EXPECT_EQ(run.err, "tarvolin: " + file.path + ":2: " + c.why + "\n") << c.record;
        EXPECT_EQ(without_time(run.out), "   2) PASS:     Ra8# [ Ra8# ]\n\n"
                                         "Records: 2, passed: 1, failed: 0, unreadable: 1\n")
            << c.record;
    }
}

// A file's control bytes never reach the terminal raw: an escape sequence in
// an id would set its title. The text report and the error lines show them
// escaped, as the JSON report does.
TEST(EpdMode, ControlBytesOfTheFileAreShownEscaped) {
    ScratchFile file("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"T\x1b]0;owned\x07.1\";\n"
                     "6k1/5ppp/8/8/8/8/5PPP/R5K\x7f w - - bm Ra8#;\n");
    auto raw_controls = [](const std::string &text) {
        int n = 0;
        for (unsigned char c : text) n += (c < 0x20 && c != '\n') || c == 0x7f;
        return n;
    };
    for (int json : {0, 1}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::vector<std::string> args = {file.path, "--depth", "2"};
        if (json) args.push_back("--json");
        ProcessRun run = run_epd(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(raw_controls(run.out), 0) << run.out;
        EXPECT_EQ(raw_controls(run.err), 0) << run.err;
        EXPECT_NE(run.out.find(json ? "T\\u001b]0;owned\\u0007.1" : "T\\x1b]0;owned\\x07.1"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.err.find("R5K\\x7f w - -"), std::string::npos) << run.err;
    }
}

TEST(EpdMode, ArgumentAndFileErrors) {
    const std::string usage =
        "tarvolin epd FILE... [--time SECONDS | --depth N | --nodes N] [--jobs N] [--mode "
        "classic|modern] [--json]";
    char dir[] = "/tmp/tarvolin_suite_dir_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{}, 2, "usage: " + usage + "\n"},
        {{"--depth", "3"}, 2, "usage: " + usage + "\n"},
        {{FIXTURE, "--deep", "3"}, 2, "tarvolin: unknown option --deep; usage: " + usage + "\n"},
        {{FIXTURE, "--depth"}, 2, "tarvolin: --depth needs a value; usage: " + usage + "\n"},
        {{FIXTURE, "--depth", "3", "--nodes", "9"},
         2,
         "tarvolin: give one of --time, --depth and --nodes\n"},
        {{FIXTURE, "--depth", "0"}, 2, "tarvolin: invalid depth: 0\n"},
        {{FIXTURE, "--depth", "100"}, 2, "tarvolin: invalid depth: 100\n"},
        {{FIXTURE, "--depth", "3x"}, 2, "tarvolin: invalid depth: 3x\n"},
        {{FIXTURE, "--nodes", "-5"}, 2, "tarvolin: invalid node count: -5\n"},
        {{FIXTURE, "--nodes", "99999999999999999999"},
         2,
         "tarvolin: invalid node count: 99999999999999999999\n"},
        {{FIXTURE, "--time", "0"}, 2, "tarvolin: invalid time: 0\n"},
        {{FIXTURE, "--time", "nan"}, 2, "tarvolin: invalid time: nan\n"},
        {{FIXTURE, "--time", ""}, 2, "tarvolin: invalid time: \n"},
        {{FIXTURE, "--jobs", "0"}, 2, "tarvolin: invalid job count: 0\n"},
        {{FIXTURE, "--jobs", "x"}, 2, "tarvolin: invalid job count: x\n"},
        {{FIXTURE, "--jobs", "1025"}, 2, "tarvolin: invalid job count: 1025\n"},
        {{FIXTURE, "--jobs"}, 2, "tarvolin: --jobs needs a value; usage: " + usage + "\n"},
        {{FIXTURE, "--mode"}, 2, "tarvolin: --mode needs a value; usage: " + usage + "\n"},
        {{FIXTURE, "--mode", "Modern"}, 2, "tarvolin: invalid mode: Modern\n"},
        {{FIXTURE, "--jobs", "2", "--jobs", "3"}, 2, "tarvolin: give --jobs once\n"},
        // A bad argument after the files: nothing is read or run.
        {{FIXTURE, "/nonexistent/suite.epd", "--jobs", "0"}, 2, "tarvolin: invalid job count: 0\n"},
        {{"/nonexistent/suite.epd"},
         1,
         "tarvolin: cannot read /nonexistent/suite.epd: No such file or directory\n"},
        {{dir}, 1, std::string("tarvolin: cannot read ") + dir + ": Is a directory\n"},
    };
    for (const Case &c : cases) {
        ProcessRun run = run_epd(c.args);
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "") << c.err;
    }
    rmdir(dir);
    // An empty file is a finished run of no records.
    ScratchFile empty("");
    ProcessRun run = run_epd({empty.path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(without_time(run.out), "\nRecords: 0, passed: 0, failed: 0, unreadable: 0\n");
}

// On a terminal the tally stands on one line below the report, rewritten
// after each record and wiped before anything else is written.
TEST(EpdMode, RunningTallyOnATerminal) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const char *argv[] = {TARVOLIN_ENGINE, "epd", FIXTURE.c_str(), "--depth", "2", nullptr};
        execv(TARVOLIN_ENGINE, const_cast<char **>(argv));
        _exit(127);
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    // The read fails with EIO once the child has closed the terminal.
    while ((n = read(master, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(master);
    int raw = 0;
    waitpid(pid, &raw, 0);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    // The terminal writes each line end as "\r\n".
    std::string lf;
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    text = lf;

    const std::string wipe = "\r\033[K";
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        size_t at = text.find(wipe, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) break;
        start = at + wipe.size();
    }
    // One piece per record: its report or error line, then the tally; then the summary.
    const char *const tallies[] = {
        "1 of 11: 1 passed, 0 failed, 0 unreadable",  "2 of 11: 1 passed, 1 failed, 0 unreadable",
        "3 of 11: 2 passed, 1 failed, 0 unreadable",  "4 of 11: 2 passed, 2 failed, 0 unreadable",
        "5 of 11: 3 passed, 2 failed, 0 unreadable",  "6 of 11: 4 passed, 2 failed, 0 unreadable",
        "7 of 11: 5 passed, 2 failed, 0 unreadable",  "8 of 11: 6 passed, 2 failed, 0 unreadable",
        "9 of 11: 7 passed, 2 failed, 0 unreadable",  "10 of 11: 7 passed, 2 failed, 1 unreadable",
        "11 of 11: 7 passed, 2 failed, 2 unreadable",
    };
    std::vector<std::string> report = split_lines(FIXTURE_REPORT);
    std::vector<std::string> errors = split_lines(fixture_errors(FIXTURE));
    ASSERT_EQ(pieces.size(), 12u) << text;
    for (int i = 0; i < 11; i++) {
        const std::string &line = i < 9 ? report[i] : errors[i - 9];
        EXPECT_EQ(pieces[i], line + "\n" + tallies[i]) << i;
    }
    std::string summary;
    for (size_t i = 9; i < report.size(); i++) summary += report[i] + "\n";
    EXPECT_EQ(without_time(pieces[11]), summary);
}

// Ctrl-C stops the running search at once and prints the summary of the
// records finished before it; the status tells that the run was cut short.
TEST(EpdMode, CtrlCPrintsTheSummarySoFar) {
    ScratchFile file(
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"MATE.1\";\n"
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; id \"SLOW.1\";\n"
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm d4; id \"SLOW.2\";\n");
    const char *args[] = {"epd", file.path.c_str(), "--time", "120", nullptr};
    EngineProcess engine;
    ASSERT_EQ(engine_start(&engine, TARVOLIN_ENGINE, args), 1);
    // The mate ends the first search within a second or so; the second one
    // would run two minutes.
    std::vector<std::string> lines;
    ASSERT_TRUE(engine_wait_for(&engine, "   1) PASS:     Ra8# [ Ra8# ] MATE.1", 30000, &lines));
    usleep(100000);
    auto sent = std::chrono::steady_clock::now();
    kill(engine.pid, SIGINT);
    std::string line;
    while (engine_read_line(&engine, &line, 30000)) lines.push_back(line);
    int status = -5;
    ASSERT_TRUE(engine_wait_exit(&engine, 30000, &status));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_EQ(status, 130);
    EXPECT_LT(seconds, 20.0) << "the running search went on after Ctrl-C";
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Interrupted after 1 of 3 records");
    EXPECT_EQ(lines[3], "Records: 1, passed: 1, failed: 0, unreadable: 0");
    EXPECT_EQ(lines[4], "  MATE: 1 of 1 passed");
    EXPECT_EQ(lines[5].compare(0, 6, "Time: "), 0) << lines[5];
}

// The four published suites at a fixed depth: the same report twice, and per
// record the move and verdict that the built-in table's row gets from the
// same search.
TEST(EpdMode, PublishedSuitesAgreeWithTheBuiltInTable) {
    const int depth = 4;
    const struct {
        const char *file;
        int first_row, rows;
    } suites[] = {
        {"wac.epd", 0, 300}, {"lct2.epd", 300, 35}, {"kaufman.epd", 335, 25}, {"bk.epd", 360, 24}};
    for (const auto &s : suites) {
        std::vector<std::string> args = {SUITES + "/" + s.file, "--depth", std::to_string(depth)};
        ProcessRun first = run_epd(args), second = run_epd(args);
        EXPECT_EQ(first.status, 0) << s.file;
        EXPECT_EQ(first.err, "") << s.file;
        EXPECT_EQ(without_time(first.out), without_time(second.out)) << s.file;
        std::vector<std::string> lines = split_lines(first.out);
        ASSERT_GE(lines.size(), static_cast<size_t>(s.rows)) << s.file;
        for (int i = 0; i < s.rows; i++) {
            // "%4d) PASS: %8s [...] id"
            int number = 0;
            char verdict[8] = "", move[16] = "";
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d) %7[A-Z]: %15s [", &number, verdict, move),
                      3)
                << lines[i];
            EXPECT_EQ(number, i + 1) << lines[i];
            const TestCase &row = TESTS[s.first_row + i];
            Board board;
            bk_load(&board, row.fen);
            SearchLimits limits{};
            limits.depth_limit = depth;
            limits.explicit_limit = 1;
            char san[16];
            const std::atomic<int> never{0};
            int pass = bk_solve(&board, &limits, &never, row.best, row.avoid, san, nullptr);
            EXPECT_EQ(std::string(move), san) << s.file << " " << lines[i];
            EXPECT_EQ(std::string(verdict) == "PASS", pass == 1) << s.file << " " << lines[i];
            EXPECT_TRUE(std::string(verdict) == "PASS" || std::string(verdict) == "FAIL")
                << lines[i];
        }
    }
}

// Several jobs search records at once, each search with its own limits,
// timer and tables: at a fixed depth or node count the report is the one a
// single job gives, line for line, and so is what each search reached.
TEST(EpdMode, SeveralJobsGiveTheVerdictsOfOne) {
    const std::string bk = SUITES + "/bk.epd", kaufman = SUITES + "/kaufman.epd";
    const std::vector<std::vector<std::string>> limits = {{"--depth", "7"}, {"--nodes", "200000"}};
    for (const std::vector<std::string> &limit : limits) {
        std::vector<std::string> one = {bk, kaufman, limit[0], limit[1], "--jobs", "1"};
        std::vector<std::string> four = one;
        four.back() = "4";
        ProcessRun a = run_epd(one), b = run_epd(four);
        EXPECT_EQ(a.status, 0) << limit[0];
        EXPECT_EQ(b.status, 0) << limit[0];
        EXPECT_EQ(a.err + b.err, "") << limit[0];
        int reports = 0;
        for (const std::string &line : split_lines(a.out))
            reports += line.find(") PASS: ") == 4 || line.find(") FAIL: ") == 4;
        EXPECT_EQ(reports, 24 + 25) << a.out;
        EXPECT_EQ(times_blanked(b.out), times_blanked(a.out)) << limit[0];
    }
    // The depth and node count of each search, which the text leaves out.
    auto no_times = [](std::string json) {
        for (size_t at = 0; (at = json.find("\"time\":", at)) != std::string::npos;) {
            at += 7;
            size_t end = json.find_first_not_of("0123456789.", at);
            json.replace(at, end - at, "-");
        }
        return json;
    };
    ProcessRun a = run_epd({bk, kaufman, "--depth", "7", "--json", "--jobs", "1"});
    ProcessRun b = run_epd({bk, kaufman, "--depth", "7", "--json", "--jobs", "4"});
    EXPECT_EQ(split_lines(a.out).size(), 24u + 25 + 3); // the records, two files, the run
    EXPECT_EQ(no_times(b.out), no_times(a.out));
}

// Several files in one run: a section and a summary per file, then one of
// all; a file that cannot be read is named on standard error while the
// others run, and the status tells of it.
TEST(EpdMode, SeveralFilesOneUnreadable) {
    ScratchFile second("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Kf1; id \"MATE.9\";\n"
                       "7k/P5pp/8/8/8/8/8/4K3 w - - bm a8=Q#; id \"PROMO.1\";\n");
    ProcessRun run =
        run_epd({FIXTURE, "/nonexistent/suite.epd", second.path, "--depth", "2", "--jobs", "3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarvolin: cannot read /nonexistent/suite.epd: No such file or directory\n" +
                           fixture_errors(FIXTURE));
    const std::string expected = "File: " + FIXTURE + "\n" + FIXTURE_REPORT + "Time: -\n" +
                                 "\nFile: " + second.path +
                                 "\n"
                                 "   1) FAIL:     Ra8# [ Kf1 ] MATE.9\n"
                                 "   2) PASS:    a8=Q# [ a8=Q# ] PROMO.1\n"
                                 "\n"
                                 "Records: 2, passed: 1, failed: 1, unreadable: 0\n"
                                 "  MATE: 0 of 1 passed\n"
                                 "  PROMO: 1 of 1 passed\n"
                                 "Time: -\n"
                                 "\n"
                                 "Files: 3, unreadable: 1\n"
                                 "Records: 13, passed: 8, failed: 3, unreadable: 2\n"
                                 "  MATE: 2 of 4 passed\n"
                                 "  AVOID: 1 of 2 passed\n"
                                 "  ODD: 3 of 3 passed\n"
                                 "  PROMO: 1 of 1 passed\n"
                                 "Time: -\n";
    EXPECT_EQ(times_blanked(run.out), expected);
}

// --json: one object a record in place of its report line, with what the
// search reached, and the summary as the last object; every line parses,
// and ids read back as written: a quote, a backslash, a tab, a control
// character and UTF-8 as they are, a Latin-1 byte (no UTF-8) as U+FFFD.
TEST(EpdMode, JsonReport) {
    ScratchFile file(
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; am Kf1; id a\"b\\c;\n"
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1 bm Kf1; id \"T\t\x01 caf\xc3\xa9 \xe9.1\";\n"
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - am Ra8;\n"
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Rb8;\n");
    ProcessRun run = run_epd({file.path, "--depth", "2", "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "tarvolin: " + file.path + ":4: bm: Rb8 matches no legal move\n");
    ScratchFile out(run.out);
    // Each line on its own through Python's strict reader; then the fields.
    const char *const check = R"(
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    o = json.loads(line)
    assert isinstance(o, dict) and line.endswith("}\n")
    if o["type"] == "record":
        assert sorted(o) == ["chosen", "depth", "expected", "fen", "file", "id", "line",
                             "nodes", "number", "pass", "time", "type"], sorted(o)
        assert o["file"] == sys.argv[2] and o["depth"] == 2 and o["nodes"] > 0
        assert isinstance(o["time"], float) and o["time"] >= 0
        print(o["line"], o["number"], ascii(o["id"]), o["fen"], o["expected"]["bm"],
              o["expected"]["am"], o["chosen"], o["pass"])
    else:
        g = [(ascii(x["name"]), x["passed"], x["run"]) for x in o["groups"]]
        print(o["type"], o["files"], o["unreadable_files"], o["total"], o["records"],
              o["passed"], o["failed"], o["unreadable"], o["interrupted"], g,
              isinstance(o["time"], float))
)";
    ProcessRun parsed = process_run("/usr/bin/python3", {"-c", check, out.path, file.path});
    EXPECT_EQ(parsed.status, 0) << parsed.err << run.out;
    EXPECT_EQ(
        parsed.out,
        "1 1 'a\"b\\\\c' 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - ['Ra8#'] ['Kf1'] Ra8# True\n"
        "2 2 'T\\t\\x01 caf\\xe9 \\ufffd.1' 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1 ['Kf1'] [] "
        "Ra8# False\n"
        "3 3 '' 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - [] ['Ra8#'] Ra8# False\n"
        "summary 1 0 4 4 1 2 1 False [(\"'T\\\\t\\\\x01 caf\\\\xe9 \\\\ufffd'\", 0, 1)] True\n");
}
