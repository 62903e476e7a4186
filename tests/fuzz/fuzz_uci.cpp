// SPDX-License-Identifier: GPL-3.0-or-later
// The command loop: any sequence of lines fed to uci_execute, the handler the
// engine's loop runs for every line it reads. The fuzz build keeps "go",
// "bk", "test" and "perft" shallow and without pauses; parsing and position
// handling are the real code. Each input starts from a fresh engine's state
// (the starting position) and ends at its last line or at "quit"; the game
// position must stay a consistent board after every line.

#include <vector>

#include "board.h"
#include "fuzz_common.h"
#include "uci.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_init();
    // The engine's replies; the fuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    std::setbuf(stdout, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    board_reset(&board);
    // No other thread here: nothing raises the commands' flag (the fuzz
    // builds keep searches shallow and short).
    const std::atomic<int> never{0};
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<char> line(text.begin() + static_cast<long>(start),
                               text.begin() + static_cast<long>(end));
        line.push_back('\0');
        start = end + 1;
        int go_on = uci_execute(line.data(), &never);
        FUZZ_CHECK(board_is_consistent(&board));
        if (!go_on) break;
    }
    return 0;
}
