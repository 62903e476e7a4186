// SPDX-License-Identifier: GPL-3.0-or-later
#include <ctime>

#include "bb.h"
#include "cli.h"
#include "uci.h"
#include "util.h"

int main(int argc, char **argv) {
    // Keys first, from the generator's fixed state; only then the time seed.
    bb_init();
    prng_seed(static_cast<uint32_t>(std::time(nullptr)));
    int status = cli_run(argc, argv);
    return status >= 0 ? status : uci_main();
}
