// SPDX-License-Identifier: GPL-3.0-or-later
// tools/ci/include-circles.py, the CI's check that the includes of src/ form
// no circle, on small trees of sources written for each case: a layered tree
// it must pass, and circles it must find and name, one of them made only by
// joining a module's .h and .cpp.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_process.h"

namespace {
const char *const SCRIPT = TARVOLIN_SOURCE_DIR "/tools/ci/include-circles.py";

using Files = std::vector<std::pair<std::string, std::string>>;

// A scratch folder holding `files` (name, text), removed with the object.
struct Tree {
    std::string path;
    explicit Tree(const Files &files) {
        char pattern[] = "/tmp/tarvolin_include_circles_XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
        for (const auto &[name, text] : files)
            std::ofstream(path + "/" + name, std::ios::binary) << text;
    }
    ~Tree() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};
} // namespace

// Status 0 for a tree whose modules are layered, 1 and the circle (each step
// with the line that makes it) otherwise. The trees hold what a careless
// reader gets wrong: a .cpp including its own header and names of no file in
// the folder are no edges; a circle may run only through the joined pairs, or
// through headers alone, with a module outside it that includes one of them;
// "#  include" is an include too.
TEST(IncludeCircles, PassesLayersAndNamesEveryCircle) {
    struct Case {
        const char *name;
        Files files;
        int status;
        std::vector<std::string> lines; // expected on standard output, in order
    } cases[] = {
        {"layers",
         {{"types.h", "#pragma once\n#include <cstdint>\n"},
          {"bb.h", "#pragma once\n#include \"types.h\"\n"},
          {"bb.cpp", "#include \"bb.h\"\n#include \"types.h\"\n"},
          {"board.h", "#pragma once\n#include \"bb.h\"\n#include \"elsewhere.h\"\n"},
          {"board.cpp", "#include \"board.h\"\n\n#include \"bb.h\"\n"},
          {"gen.cpp", "#include \"board.h\"\n#include \"types.h\"\n"}},
         0,
         {"include-circles: no circle among the 4 modules of "}},
        {"through the pairs",
         {{"low.h", "#pragma once\n"},
          {"low.cpp", "#include \"low.h\"\n// the pair's own line up:\n#include \"high.h\"\n"},
          {"high.h", "#pragma once\n#include \"low.h\"\n"},
          {"high.cpp", "#include \"high.h\"\n"}},
         1,
         {"include circle: high -> low -> high", "  high.h:2: #include \"low.h\"",
          "  low.cpp:3: #include \"high.h\""}},
        {"three headers",
         {{"a.h", "#pragma once\n#  include \"b.h\"\n"},
          {"b.h", "#pragma once\n#include \"c.h\"\n"},
          {"c.h", "#pragma once\n#include \"a.h\"\n"},
          {"user.cpp", "#include \"a.h\"\n"}},
         1,
         {"include circle: a -> b -> c -> a", "  a.h:2: #  include \"b.h\"",
          "  b.h:2: #include \"c.h\"", "  c.h:2: #include \"a.h\""}},
        {"two apart",
         {{"p.h", "#include \"q.h\"\n"},
          {"q.h", ""},
          {"q.cpp", "#include \"p.h\"\n"},
          {"x.cpp", "#include \"y.h\"\n"},
          {"y.h", "#include \"x.h\"\n"},
          {"x.h", ""}},
         1,
         {"include circle: p -> q -> p", "  p.h:1: #include \"q.h\"", "  q.cpp:1: #include \"p.h\"",
          "include circle: x -> y -> x", "  x.cpp:1: #include \"y.h\"",
          "  y.h:1: #include \"x.h\""}},
    };
    for (const Case &c : cases) {
        Tree tree(c.files);
        ASSERT_FALSE(tree.path.empty());
        ProcessRun run = process_run(SCRIPT, {tree.path});
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(run.out.substr(at, end - at));
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name << "\n" << run.out;
        for (size_t i = 0; i < lines.size(); i++)
            EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]) << c.name;
    }
}

// A folder without sources is an error (status 2), not a pass: a wrong path
// in CI must not read as a tree without circles.
TEST(IncludeCircles, NoSourcesIsAnError) {
    Tree empty(Files{{"README.md", "#include \"a.h\"\n"}});
    ASSERT_FALSE(empty.path.empty());
    for (const std::string &folder : {empty.path, empty.path + "/missing"}) {
        ProcessRun run = process_run(SCRIPT, {folder});
        EXPECT_EQ(run.status, 2) << folder;
        EXPECT_EQ(run.out, "") << folder;
        EXPECT_NE(run.err.find(folder), std::string::npos) << run.err;
    }
}
