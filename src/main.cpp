// SPDX-License-Identifier: GPL-3.0-or-later
#include <ctime>

#include "bb.h"
#include "cli.h"
#include "out.h"
#include "platform.h"
#include "uci.h"
#include "util.h"

int main(int argc, char **argv) {
    // Before anything opens a descriptor: a closed standard input must read
    // as the end of input, not as the first pipe the engine makes.
    platform_keep_std_descriptors();
    // Keys first, from the generator's fixed state; only then the time seed.
    bb_init();
    prng_seed(static_cast<uint32_t>(std::time(nullptr)));
    int status = cli_run(argc, argv);
    return out_finish(status >= 0 ? status : uci_main());
}
