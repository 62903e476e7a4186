// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI options through "setoption": each option by name in any case, the
// lines refused and why, and Hash's word when it gets less than asked; and
// the documents' option lists against the options' rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "level.h"
#include "move_text.h"
#include "options.h"
#include "search.h"
#include "table_cache.h"
#include "test_support.h"
#include "uci.h"
#include "uci_lines.h"

namespace {
// Carries out one line with the options at their defaults first; the
// options go back to their defaults after it.
struct UciOptions : testing::Test {
    // The options are one global, so a test that left a value changed would pass it on to the
    // next. Assigning the struct runs no setoption command: it restores the stored values and
    // nothing else.
    void SetUp() override { uci_options = OPTIONS_DEFAULT; }
    // The Hash test leaves the table at the last size it asked for, 24 MiB, and assigning the
    // options does not resize it, so the default size is asked for separately.
    void TearDown() override {
        uci_options = OPTIONS_DEFAULT;
        table_cache_resize(TABLE_HASH_DEFAULT_MB);
    }
};

// The first option whose value differs between `a` and `b`, or "" when none.
std::string option_differing(const EngineOptions &a, const EngineOptions &b) {
    // Compares through the option rows, in their order, and stops at the first difference. If two
    // options differ, the second shows up once the first agrees again.
    for (int i = 0; i < OPTION_COUNT; i++)
        if (options_value(&a, &OPTION_ROWS[i]) != options_value(&b, &OPTION_ROWS[i]))
            return OPTION_ROWS[i].name;
    return "";
}
} // namespace

// Each case starts from the defaults and checks four things: the command prints nothing, the named
// field holds the value, no other option has changed, and move_chess960() agrees with the option.
TEST_F(UciOptions, SetoptionTakesEachOptionByNameInAnyCase) {
    struct Case {
        const char *line;
        // A pointer to member lets one table name a different field in each case; it is applied
        // below both to the live options and to the expected copy.
        int32_t EngineOptions::*field;
        int32_t value;
    };
    // Several values sit on the edge of their range: 500, 5000, 86400000 and 800 are accepted
    // here, while 501, 5001, 86400001 and 799 are refused in the next test. Runs of spaces and a
    // leading plus sign are accepted too.
    const Case cases[] = {
        {"setoption name MultiPV value 3", &EngineOptions::multipv, 3},
        {"setoption name multipv value 500", &EngineOptions::multipv, 500},
        {"setoption name MultiPV value +7", &EngineOptions::multipv, 7},
        {"setoption name Ponder value true", &EngineOptions::ponder, 1},
        {"setoption name PONDER value TRUE", &EngineOptions::ponder, 1},
        {"setoption name OwnBook value false", &EngineOptions::own_book, 0},
        {"setoption name ownbook value False", &EngineOptions::own_book, 0},
        {"setoption name Move Overhead value 100", &EngineOptions::move_overhead_ms, 100},
        {"setoption name move overhead value 100", &EngineOptions::move_overhead_ms, 100},
        {"setoption  name  Move   Overhead  value  5000 ", &EngineOptions::move_overhead_ms, 5000},
        {"setoption name Max Move Time value 0", &EngineOptions::max_move_time_ms, 0},
        {"setoption name MAX MOVE TIME value 86400000", &EngineOptions::max_move_time_ms, 86400000},
        {"setoption name Draw Rules value true", &EngineOptions::draw_rules, 1},
        {"setoption name draw rules VALUE true", &EngineOptions::draw_rules, 1},
        {"setoption name Threads value 1", &EngineOptions::threads, 1},
        {"setoption name UCI_LimitStrength value true", &EngineOptions::limit_strength, 1},
        {"setoption name uci_limitstrength value TRUE", &EngineOptions::limit_strength, 1},
        {"setoption name UCI_Elo value 800", &EngineOptions::elo, 800},
        {"setoption name uci_elo value 1350", &EngineOptions::elo, 1350},
        {"setoption name UCI_Chess960 value true", &EngineOptions::chess960, 1},
        {"setoption name uci_chess960 value TRUE", &EngineOptions::chess960, 1},
        {"setoption name Mode value Modern", &EngineOptions::mode, OPTION_MODE_MODERN},
        {"setoption name mode value MODERN", &EngineOptions::mode, OPTION_MODE_MODERN},
        {"setoption name Mode value classic", &EngineOptions::mode, OPTION_MODE_CLASSIC},
        {"setoption name UCI_AnalyseMode value true", &EngineOptions::analyse_mode, 1},
    };
    for (const Case &c : cases) {
        // These two go back by command as well as by the assignment below, so that anything the
        // command sets outside the struct is reset too. Otherwise a Chess960 case could still show
        // in move_chess960() during the next one.
        execute("setoption name UCI_Chess960 value false");
        execute("setoption name Mode value Classic");
        // Without this, a value would carry over: the MultiPV of 7 from the third case would still
        // stand in the fourth, which expects Ponder alone to have changed.
        uci_options = OPTIONS_DEFAULT;
        EXPECT_EQ(execute(c.line), "") << c.line;
        EXPECT_EQ(uci_options.*c.field, c.value) << c.line;
        // Nothing else moved.
        EngineOptions expected = OPTIONS_DEFAULT;
        // The expected options are the defaults with this one field set, so a single comparison
        // catches both a wrong value and a side effect on another option.
        expected.*c.field = c.value;
        EXPECT_EQ(option_differing(uci_options, expected), "") << c.line;
        // The castling text follows the option.
        EXPECT_EQ(move_chess960(), uci_options.chess960) << c.line;
    }
    // The loop resets before a case and not after it, and TearDown only assigns the struct, so
    // these two commands undo what the last case may have set elsewhere.
    execute("setoption name UCI_Chess960 value false");
    execute("setoption name Mode value Classic");
    // A button needs no value; one after it means nothing.
    uci_options = OPTIONS_DEFAULT;
    for (const char *line : {"setoption name Clear Hash", "setoption name CLEAR HASH",
                             "setoption name clear hash value now"}) {
        EXPECT_EQ(execute(line), "") << line;
        EXPECT_EQ(option_differing(uci_options, OPTIONS_DEFAULT), "") << line;
    }
}

// Each line must be answered by exactly one info string and leave the defaults standing. Nothing
// is reset between lines, so a line that did change an option makes the ones after it fail as
// well.
TEST_F(UciOptions, BadSetoptionSaysWhyAndChangesNothing) {
    // One past the limit, worked out from the constant because the limit is not the same in each
    // build: where it is 512, the line asks for 513.
    const std::string hash_past = std::to_string(TABLE_HASH_MAX_MB + 1);
    // The thread limit comes from a call at run time, so the first refused number has to be
    // computed too.
    const std::string threads_past = std::to_string(search_max_threads() + 1);
    // The elements are strings and not plain literals because three lines end in a computed
    // number. The long run of nines fits no 64-bit integer and must be refused, not wrapped round
    // into the range.
    const std::vector<std::string> lines = {
        // Names: none, unknown, near misses.
        "setoption",
        "setoption name",
        "setoption Hash value 16",
        "setoption name value 3",
        "setoption name Foo value 1",
        "setoption name Hashes value 16",
        "setoption name Move value 100",
        "setoption name MoveOverhead value 100",
        // Values: missing, empty, malformed.
        "setoption name MultiPV",
        "setoption name MultiPV value",
        "setoption name MultiPV value 3x",
        "setoption name MultiPV value 3 4",
        "setoption name MultiPV value -",
        "setoption name MultiPV value 0x10",
        "setoption name Ponder",
        "setoption name Ponder value yes",
        "setoption name Ponder value 1",
        "setoption name Draw Rules value true false",
        "setoption name UCI_Chess960 value 1",
        "setoption name UCI Chess960 value true",
        // Out of range, at both ends.
        "setoption name MultiPV value 0",
        "setoption name MultiPV value 501",
        "setoption name MultiPV value 99999999999999999999999",
        "setoption name Move Overhead value -1",
        "setoption name Move Overhead value 5001",
        "setoption name Max Move Time value -1",
        "setoption name Max Move Time value 86400001",
        "setoption name Hash value 0",
        "setoption name Hash value " + hash_past,
        "setoption name Threads value 0",
        "setoption name Threads value " + threads_past,
        "setoption name UCI_LimitStrength value 1",
        "setoption name UCI Elo value 1200",
        "setoption name UCI_Elo value 799",
        "setoption name UCI_Elo value " + std::to_string(LEVEL_ELO_MAX + 1),
        "setoption name UCI_Elo value 1200.5",
        // A combo's values are its words only.
        "setoption name Mode value Fast",
        "setoption name Mode value 1",
        "setoption name Mode value Modern Classic",
        "setoption name Mode",
        "setoption name UCI_AnalyseMode value 1",
    };
    for (const std::string &line : lines) {
        std::string out = execute(line);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: 0 when the line begins with the words, npos otherwise.
        EXPECT_EQ(out.rfind("info string ", 0), 0u) << line << ": " << out;
        EXPECT_EQ(split_lines(out).size(), 1u) << line << ": " << out;
        EXPECT_EQ(option_differing(uci_options, OPTIONS_DEFAULT), "") << line;
    }
}

TEST_F(UciOptions, HashSaysWhenItGetsLessThanAsked) {
    // The braces give the elements one type, int64_t, which a braced list in a range-for needs in
    // order to compile.
    for (int64_t mib : {int64_t{1}, int64_t{3}, TABLE_HASH_DEFAULT_MB, int64_t{24}}) {
        std::string out = execute("setoption name Hash value " + std::to_string(mib));
        EXPECT_EQ(uci_options.hash_mb, mib);
        // The same request again gives what the option got.
        int64_t used = table_cache_resize(mib);
        // If 3 MiB were asked for and 2 used, the line would read "info string Hash: 3 MiB asked
        // for, 2 MiB used". When the whole amount is used, the command must print nothing.
        std::string expected = used < mib
                                   ? "info string Hash: " + std::to_string(mib) +
                                         " MiB asked for, " + std::to_string(used) + " MiB used\n"
                                   : "";
        EXPECT_EQ(out, expected) << mib;
    }
}

namespace {
// An option as a document gives it: each field as the document writes it,
// empty where it says nothing.
struct Documented {
    std::string name, type, fallback, min, max, description;
};

// The row as a document must give it.
Documented as_documented(const OptionRow &row) {
    // The fields start empty and each kind fills in only those it has. A document that gives a
    // range for a check, or a default for a button, therefore differs from its row.
    Documented d{row.name, "", "", "", "", row.help};
    if (row.kind == OPTION_SPIN) {
        d.type = "spin";
        d.fallback = std::to_string(row.fallback);
        d.min = std::to_string(row.min);
        // The upper end comes from options_max() and not from the row's own field, so the document
        // is held to the limit that function reports.
        d.max = std::to_string(options_max(&row));
    } else if (row.kind == OPTION_CHECK) {
        d.type = "check";
        d.fallback = row.fallback ? "true" : "false";
    } else if (row.kind == OPTION_COMBO) {
        // A combo's range is its first and last value.
        d.type = "combo";
        // A combo's numbers are indexes into its words, so they are turned into words before being
        // compared with the document's text.
        d.fallback = row.words[row.fallback];
        d.min = row.words[row.min];
        d.max = row.words[row.max];
    } else {
        d.type = "button";
    }
    return d;
}

std::string read_source(const std::string &path) {
    // A file that cannot be opened gives an empty string and no error here; the test checks for
    // that before parsing.
    std::ifstream in(std::string(TARVOLIN_SOURCE_DIR "/") + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(const std::string &text) {
    const size_t start = text.find_first_not_of(' ');
    // Text of spaces alone has no first character to start from, and substr() would throw on npos.
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(' ') + 1 - start);
}

// `text` without the marks of Markdown's code spans and roff's fonts and dashes.
std::string plain(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '`' || text[i] == '"') continue;
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'f') {
            // With the loop's own step this skips three characters, so "\fBHash\fR" becomes
            // "Hash".
            i += 2; // \fB, \fI, \fR, \fP
            continue;
        }
        // Only the backslash is dropped; the next round copies the dash, so "0\-9" becomes "0-9".
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') continue;
        out += text[i];
    }
    return out;
}

// Splits "<min><between><max>" into its two numbers.
void read_range(const std::string &range, const std::string &between, Documented *d) {
    const size_t at = range.find(between);
    // For "1 to 500" split at " to ", the separator is at 1, so the minimum is "1" and the maximum
    // starts at 1 + 4 = 5. Without a separator the whole text becomes the minimum and the maximum
    // stays empty, which then shows as a mismatch.
    d->min = trimmed(range.substr(0, at));
    if (at != std::string::npos) d->max = trimmed(range.substr(at + between.size()));
}

// docs/uci.md: the table under "| option | type | default | range | what it does |".
std::vector<Documented> read_uci_page(const std::string &text) {
    std::vector<Documented> options;
    const std::vector<std::string> lines = split_lines(text);
    size_t i = 0;
    while (i < lines.size() && lines[i] != "| option | type | default | range | what it does |")
        i++;
    // Skips the heading and the rule beneath it, then reads up to the first line that is not a
    // table row. If the heading was not found, the index is already past the end and the list
    // comes back empty, which the test reports.
    for (i += 2; i < lines.size() && lines[i].rfind("| ", 0) == 0; i++) {
        std::vector<std::string> cells;
        // The leading bar is cut off first; otherwise the first cell would be an empty one and
        // each column would move along by one.
        std::istringstream row(lines[i].substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
        // A short row is padded with empty cells, so the fixed indexes below stay in range.
        cells.resize(5);
        Documented d{plain(cells[0]), cells[1], cells[2], "", "", plain(cells[4])};
        // "1-32768 (web: 1-512)", "0-5000 ms": the range is the first word;
        // a combo's is its values, "Classic, Modern".
        if (d.type == "combo") {
            d.min = cells[3].substr(0, cells[3].find(", "));
            d.max = cells[3].substr(cells[3].rfind(", ") + 2);
        } else if (!cells[3].empty()) {
            // "0-5000 ms" is cut at its first space to "0-5000" and then split at the dash. In
            // "1-32768 (web: 1-512)" the part in brackets is dropped and so not compared.
            read_range(cells[3].substr(0, cells[3].find(' ')), "-", &d);
        }
        options.push_back(d);
    }
    return options;
}

// man/tarvolin.6.in: the tagged list of ".SS Options", each entry a ".TP", a
// ".B <name>" and "<type>[, default <value>][, <min> to <max>]: <what it does>".
std::vector<Documented> read_manual(const std::string &text) {
    std::vector<Documented> options;
    const std::vector<std::string> lines = split_lines(text);
    size_t i = 0;
    while (i < lines.size() && lines[i] != ".SS Options") i++;
    std::vector<std::string> bodies;
    for (i++; i < lines.size(); i++) {
        const std::string &line = lines[i];
        if (line == ".TP") {
            // Opens an entry in both lists together, so that the same index finds an option and
            // its body. The name stays empty until the first ".B" line; a second one in the same
            // entry ends the list.
            options.push_back({});
            bodies.emplace_back();
        } else if (line.rfind(".B ", 0) == 0 && !options.empty() && options.back().name.empty()) {
            options.back().name = plain(line.substr(3));
        } else if (line[0] == '.' || options.empty()) {
            break; // the end of the list
        } else {
            // Lines are joined with one space, so a default, a range or the ": " that is broken
            // across two source lines is still found when the body is parsed.
            bodies.back() += (bodies.back().empty() ? "" : " ") + line;
        }
    }
    for (size_t n = 0; n < options.size(); n++) {
        const std::string body = plain(bodies[n]);
        const size_t colon = body.find(": ");
        std::istringstream head(body.substr(0, colon));
        Documented &d = options[n];
        for (std::string part; std::getline(head, part, ',');) {
            part = trimmed(part);
            // The first part is the type, whatever it says. "spin, default 1, 1 to 500" gives the
            // type "spin", the fallback "1" from behind the eight characters of "default ", and
            // the range 1 to 500; a combo's range is written with " or " instead.
            if (d.type.empty())
                d.type = part;
            else if (part.rfind("default ", 0) == 0)
                d.fallback = part.substr(8);
            else
                read_range(part, d.type == "combo" ? " or " : " to ", &d);
        }
        if (colon != std::string::npos) d.description = body.substr(colon + 2);
    }
    return options;
}

// README.md: the "option name ..." lines of its sample session.
std::vector<Documented> read_readme(const std::string &text) {
    std::vector<Documented> options;
    for (const std::string &line : split_lines(text)) {
        const size_t at = line.find("< option name ");
        const size_t type = line.find(" type ");
        if (at == std::string::npos || type == std::string::npos) continue;
        Documented d;
        // The name runs from behind the 14 characters of the marker up to " type ", so a name with
        // spaces such as "Move Overhead" stays whole.
        d.name = line.substr(at + 14, type - at - 14);
        std::istringstream words(line.substr(type + 6));
        words >> d.type;
        // The rest is read as pairs of a keyword and its value; a button has none and keeps its
        // fields empty.
        for (std::string word, value; words >> word >> value;) {
            if (word == "default") d.fallback = value;
            if (word == "min") d.min = value;
            if (word == "max") d.max = value;
            if (word == "var") {
                // The first var stays as the minimum while each later one replaces the maximum, so
                // "var Classic var Modern" gives Classic and Modern, the same form as a combo's
                // row.
                if (d.min.empty()) d.min = value;
                d.max = value;
            }
        }
        options.push_back(d);
    }
    return options;
}
} // namespace

TEST(OptionDocuments, AgreeWithTheRows) {
    struct Case {
        const char *path;
        std::vector<Documented> (*read)(const std::string &);
        int every_option; // lists every option, in the order of the uci answer
        int described;    // says what each does, beginning with its help line
    };
    const Case cases[] = {
        {"docs/uci.md", read_uci_page, 1, 1},
        {"man/tarvolin.6.in", read_manual, 1, 1},
        {"README.md", read_readme, 0, 0},
    };
    for (const Case &c : cases) {
        const std::string text = read_source(c.path);
        // An unreadable file ends the test here, since the checks below would only repeat the
        // failure for each option.
        ASSERT_FALSE(text.empty()) << c.path << " cannot be read";
        const std::vector<Documented> options = c.read(text);
        EXPECT_FALSE(options.empty()) << c.path << " lists no option";
        std::string order, rows_order;
        for (const Documented &d : options) {
            // The name is added before its row is looked up, so an unknown option also shows in
            // the comparison of the order.
            order += (order.empty() ? "" : ", ") + d.name;
            // The lookup is exact, case included, unlike setoption: a document must spell the name
            // as the row does.
            const OptionRow *row = nullptr;
            for (int i = 0; i < OPTION_COUNT; i++)
                if (d.name == OPTION_ROWS[i].name) row = &OPTION_ROWS[i];
            if (!row) {
                ADD_FAILURE() << c.path << " lists \"" << d.name << "\", which is no option";
                continue;
            }
            const Documented want = as_documented(*row);
            const std::pair<const char *, std::pair<std::string, std::string>> fields[] = {
                {"type", {d.type, want.type}},
                {"default", {d.fallback, want.fallback}},
                {"min", {d.min, want.min}},
                {"max", {d.max, want.max}},
            };
            for (const auto &[field, values] : fields)
                if (values.first != values.second)
                    ADD_FAILURE() << c.path << ", option " << d.name << ": its " << field
                                  << " is \"" << values.first << "\" there, \"" << values.second
                                  << "\" in its row";
            if (c.described) {
                // The document may go on to say more, as long as it opens with the help line word
                // for word.
                EXPECT_TRUE(d.description.rfind(want.description, 0) == 0)
                    << c.path << ", option " << d.name
                    << ": what it does does not begin with its help line \"" << want.description
                    << "\": " << d.description;
            }
        }
        for (int i = 0; i < OPTION_COUNT; i++)
            rows_order += (rows_order.empty() ? "" : ", ") + std::string(OPTION_ROWS[i].name);
        if (c.every_option) {
            // Comparing the joined names catches an option that is left out, listed twice or out
            // of place. The README is excused, so only the options it does show are checked.
            EXPECT_EQ(order, rows_order) << c.path << " does not list every option, in order";
        }
    }
}
