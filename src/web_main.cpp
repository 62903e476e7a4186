// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly build's entry point. The host (the page's Web Worker, or
// node) hands UCI lines in through web_post_line to a blocking queue, which
// the command loop on main's pthread reads; with arguments the program runs
// the native command line instead.

#include <emscripten/emscripten.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

#include "bb.h"
#include "cli.h"
#include "commands.h"
#include "options.h"
#include "out.h"
#include "threads.h"
#include "uci.h"
#include "util.h"

namespace {
// The longest line the host hands in: a quarter of the most memory the
// engine can have, so that the line, the copy the loop reads and the tables
// still fit.
constexpr uint64_t LINE_LIMIT = uint64_t{TARVOLIN_WEB_MAX_MEMORY_MB} << 20 >> 2;

// A line from the host, in the heap (it can be far larger than a stack), or
// with `text` null the length of one that was too long and dropped.
struct HostLine {
    char *text;
    uint64_t size;
};

// Lines from the host, waiting for the commands' reader thread.
struct LineQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<HostLine> lines;
    int ended = 0; // the host has no more lines
};
LineQueue queue;

void queue_push(HostLine line) {
    std::lock_guard<std::mutex> guard(queue.mutex);
    queue.lines.push_back(line);
    queue.ready.notify_one();
}

// The line source's read: waits for the next line; 0 once the host has ended
// the input and every line before the end has been taken. A dropped line is
// said once, in its place among the answers, and reading goes on.
int queue_read(void *context, std::string *line) {
    LineQueue *q = static_cast<LineQueue *>(context);
    for (;;) {
        HostLine next;
        {
            std::unique_lock<std::mutex> lock(q->mutex);
            q->ready.wait(lock, [q] { return !q->lines.empty() || q->ended; });
            if (q->lines.empty()) return 0;
            next = q->lines.front();
            q->lines.pop_front();
        }
        if (next.text) {
            line->assign(next.text, next.size);
            std::free(next.text);
            return 1;
        }
        out_printf("info string line of %llu bytes dropped: the longest taken is %llu bytes\n",
                   static_cast<unsigned long long>(next.size),
                   static_cast<unsigned long long>(LINE_LIMIT));
        std::fflush(stdout);
    }
}
} // namespace

// Returns the longest line, in bytes, that web_post_line takes.
extern "C" EMSCRIPTEN_KEEPALIVE double web_line_limit() {
    return static_cast<double>(LINE_LIMIT);
}

// Called by the host on its own thread (the worker's, node's), never from a
// pthread: queues one line of `size` bytes (without its line end) that the
// host put in `text`, from malloc; the queue frees it.
extern "C" EMSCRIPTEN_KEEPALIVE void web_post_line(char *text, double size) {
    queue_push({text, static_cast<uint64_t>(size)});
}

// Called by the host instead of web_post_line for a line of `size` bytes
// that it did not hand in: longer than web_line_limit(), or more than the
// heap could take.
extern "C" EMSCRIPTEN_KEEPALIVE void web_drop_line(double size) {
    queue_push({nullptr, static_cast<uint64_t>(size)});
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
    // As many search threads as the host has cores (web_host.js counts them
    // on the module's own thread); their workers are made when Threads asks.
    threads_set_max(MAIN_THREAD_EM_ASM_INT({ return Module['hostCores'] || 1; }) - 1);
    int status = cli_run(argc, argv);
    if (status >= 0) return status;
    // The memory grows up to its maximum (cmake/web.cmake): Hash offers no
    // more than fits beside everything else.
    options_set_hash_max(TARVOLIN_WEB_HASH_MAX_MB);
    LineSource source{queue_read, &queue};
    return uci_run(&source);
}
