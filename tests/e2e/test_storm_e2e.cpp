// SPDX-License-Identifier: GPL-3.0-or-later
// tools/ci/storm, CI's storm of UCI commands: it sets every option the
// engine announces and no other, so that a new option cannot be left out of
// it unnoticed. Stand-in engines pass the real engine's lines through with
// one option more, or one fewer, in the answer to "uci".

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine_process.h"

namespace {
const char *const STORM = TARVOLIN_SOURCE_DIR "/tools/ci/storm";

// Writes an executable shell script `name` holding `body` into a scratch folder.
std::string stand_in(const std::string &folder, const std::string &name, const std::string &body) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    return path;
}
} // namespace

TEST(Storm, SetsExactlyTheOptionsTheEngineAnnounces) {
    char pattern[] = "/tmp/tarvolin_storm_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string engine = TARVOLIN_ENGINE;
    struct Case {
        const char *name;
        std::string engine;
        int status;
        const char *says; // on standard error ("": nothing)
    } cases[] = {
        {"the engine as it is", engine, 0, ""},
        {"one option more",
         stand_in(folder, "more",
                  "'" + engine +
                      "' | sed 's/^uciok$/option name Style type combo default Calm var "
                      "Calm\\nuciok/'\n"),
         2, "announced but never set: Style"},
        {"one option fewer",
         stand_in(folder, "fewer", "'" + engine + "' | grep -v '^option name MultiPV '\n"), 2,
         "set but not announced: MultiPV"},
    };
    for (const Case &c : cases) {
        ProcessRun run = process_run(STORM, {c.engine, "--seconds", "0", "--jobs", "1"});
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        if (*c.says)
            EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << "\n" << run.err;
        else
            EXPECT_EQ(run.err, "") << c.name;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
