#include <gtest/gtest.h>

#include "engine_process.h"

TEST(UciEndToEnd, UciReplyAndEndOfInput) {
    int status = 0;
    std::string out = engine_run(TARVOLIN_ENGINE, "uci\nfoo bar\n\nisready\n", &status);
    EXPECT_EQ(out, "id name Tarvolin\nid author Brenvik\nuciok\nreadyok\n");
    EXPECT_EQ(status, 0);
}
