// SPDX-License-Identifier: GPL-3.0-or-later
#include <csignal>

#include "bb.h"
#include "opening.h"
#include "out.h"
#include "platform.h"

int main(int argc, char **argv) {
    platform_keep_std_descriptors();
    // A reader that goes away ends the builder quietly (out_write), not with
    // SIGPIPE; any other failed write with one line and status 1.
    std::signal(SIGPIPE, SIG_IGN);
    out_set_program("tarvolin-book");
    // The same start-up as the engine's, so the book's keys are the engine's.
    bb_init();
    return out_finish(opening_main(argc, argv));
}
