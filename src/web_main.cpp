// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly build's entry point. The host (the page's Web Worker, or
// node) hands UCI lines in through web_post_line to a blocking queue, which
// the command loop on main's pthread reads; with arguments the program runs
// the native command line instead.

#include <emscripten/emscripten.h>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

#include "bb.h"
#include "cli.h"
#include "options.h"
#include "session.h"
#include "uci.h"
#include "util.h"

namespace {
// Lines from the host, waiting for the session's reader thread.
struct LineQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> lines;
    int ended = 0; // the host has no more lines
};
LineQueue queue;

// The line source's read: waits for the next line; 0 once the host has ended
// the input and every line before the end has been taken.
int queue_read(void *context, std::string *line) {
    LineQueue *q = static_cast<LineQueue *>(context);
    std::unique_lock<std::mutex> lock(q->mutex);
    q->ready.wait(lock, [q] { return !q->lines.empty() || q->ended; });
    if (q->lines.empty()) return 0;
    *line = std::move(q->lines.front());
    q->lines.pop_front();
    return 1;
}
} // namespace

// Called by the host on its own thread (the worker's, node's), never from a
// pthread: queues one line (without its line end) for the command loop.
extern "C" EMSCRIPTEN_KEEPALIVE void web_post_line(const char *line) {
    std::lock_guard<std::mutex> guard(queue.mutex);
    queue.lines.emplace_back(line);
    queue.ready.notify_one();
}

// Called by the host when no line will follow (node's standard input closed).
extern "C" EMSCRIPTEN_KEEPALIVE void web_input_end() {
    std::lock_guard<std::mutex> guard(queue.mutex);
    queue.ended = 1;
    queue.ready.notify_one();
}

int main(int argc, char **argv) {
    // Keys first, from the generator's fixed state; only then the time seed.
    bb_init();
    prng_seed(static_cast<uint32_t>(std::time(nullptr)));
    int status = cli_run(argc, argv);
    if (status >= 0) return status;
    // The memory is fixed at start-up (cmake/web.cmake): Hash offers no more
    // than fits beside everything else.
    options_set_hash_max(TARVOLIN_WEB_HASH_MAX_MB);
    LineSource source{queue_read, &queue};
    return uci_run(&source);
}
