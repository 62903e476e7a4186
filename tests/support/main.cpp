// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "bb.h"

int main(int argc, char **argv) {
    // The tables and keys every test relies on, built as the engine builds them.
    bb_init();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
