// SPDX-License-Identifier: GPL-3.0-or-later
#include "threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
struct Pool {
    std::mutex mutex;
    std::condition_variable wake; // a new job, or threads to end
    std::condition_variable done; // a helper finished its work
    std::vector<pthread_t> threads;
    uint64_t job = 0; // counts the jobs started
    int active = 0;   // helpers 0..active-1 take part in the current job
    int running = 0;  // helpers of the current job still at work
    int keep = 0;     // helpers with an index from here on end
    int nice = 0;     // the helpers' scheduling niceness
    ThreadsWork work = nullptr;
    void *context = nullptr;
};

// Made once and never destroyed: helpers still wait on its condition
// variables when the process ends, and destroying those under them is not
// allowed.
Pool &pool() {
    static Pool *p = new Pool;
    return *p;
}

struct Start {
    int index;
    uint64_t seen; // the job counter when the thread started
};

// With more threads than cores the helpers are made a little nicer than the
// first thread: it keeps the clock, and waiting behind them for a core at
// its deadline took the answer past the limit (a quarter of a second late
// with 256 threads on 15 cores). With a core each the niceness changes
// nothing.
int crowded_nice(int helpers) {
#ifdef __linux__
    constexpr int CROWDED_NICE = 5;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 && helpers + 1 > cores ? CROWDED_NICE : 0;
#else
    (void)helpers;
    return 0;
#endif
}

// Gives the calling thread `nice`.
void set_nice(int nice) {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
#else
    (void)nice;
#endif
}

void *helper_main(void *arg) {
    Start start = *static_cast<Start *>(arg);
    delete static_cast<Start *>(arg);
    Pool &p = pool();
    uint64_t seen = start.seen;
    int nice = 0;
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.wake.wait(lock, [&] { return start.index >= p.keep || p.job != seen; });
        if (start.index >= p.keep) return nullptr;
        seen = p.job;
        if (start.index >= p.active) continue;
        ThreadsWork work = p.work;
        void *context = p.context;
        const int wanted = p.nice;
        lock.unlock();
        if (wanted != nice) set_nice(nice = wanted);
        work(start.index, context);
        lock.lock();
        if (--p.running == 0) p.done.notify_all();
    }
}

#ifdef __EMSCRIPTEN__
// Set by the host from its count of cores (src/web_main.cpp).
int web_helpers_max = 0;
#endif
} // namespace

void threads_set_max(int helpers) {
#ifdef __EMSCRIPTEN__
    web_helpers_max = std::clamp(helpers, 0, 255);
#else
    (void)helpers;
#endif
}

int threads_max() {
#ifdef __EMSCRIPTEN__
    return web_helpers_max;
#elif defined(TARVOLIN_FUZZING)
    return 1; // fuzz builds only: a fuzzed "setoption name Threads" must not start hundreds
#else
    return 255;
#endif
}

int threads_prepare(int helpers) {
    Pool &p = pool();
    helpers = std::clamp(helpers, 0, threads_max());
    std::vector<pthread_t> ending;
    {
        std::lock_guard<std::mutex> guard(p.mutex);
        if (static_cast<int>(p.threads.size()) > helpers) {
            ending.assign(p.threads.begin() + helpers, p.threads.end());
            p.threads.resize(static_cast<size_t>(helpers));
            p.keep = helpers;
        }
    }
    if (!ending.empty()) {
        p.wake.notify_all();
        for (pthread_t t : ending) pthread_join(t, nullptr);
    }
    {
        std::lock_guard<std::mutex> guard(p.mutex);
        p.nice = crowded_nice(helpers);
    }
    while (static_cast<int>(p.threads.size()) < helpers) {
        int index = static_cast<int>(p.threads.size());
        Start *start;
        {
            std::lock_guard<std::mutex> guard(p.mutex);
            p.keep = index + 1;
            start = new Start{index, p.job};
        }
        pthread_t t;
        if (pthread_create(&t, nullptr, helper_main, start) != 0) {
            delete start;
            std::lock_guard<std::mutex> guard(p.mutex);
            p.keep = index;
            break;
        }
        std::lock_guard<std::mutex> guard(p.mutex);
        p.threads.push_back(t);
    }
    return static_cast<int>(p.threads.size());
}

int threads_ready() {
    Pool &p = pool();
    std::lock_guard<std::mutex> guard(p.mutex);
    return static_cast<int>(p.threads.size());
}

void threads_start(int helpers, ThreadsWork work, void *context) {
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> guard(p.mutex);
        helpers = std::clamp(helpers, 0, static_cast<int>(p.threads.size()));
        if (helpers == 0) return;
        p.work = work;
        p.context = context;
        p.active = helpers;
        p.running = helpers;
        p.job++;
    }
    p.wake.notify_all();
}

void threads_wait() {
    Pool &p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.done.wait(lock, [&] { return p.running == 0; });
}
