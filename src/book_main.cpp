// SPDX-License-Identifier: GPL-3.0-or-later
#include "bb.h"
#include "opening.h"

int main(int argc, char **argv) {
    // The same start-up as the engine's, so the book's keys are the engine's.
    bb_init();
    return opening_main(argc, argv);
}
