// SPDX-License-Identifier: GPL-3.0-or-later
#include "timeman.h"

#include <algorithm>
#include <climits>
#include <thread>

int time_clock_budget(int64_t time_ms, int64_t inc_ms, int64_t movestogo) {
    // time_ms >= 0 after the max, so the subtraction cannot overflow.
    int64_t left = std::max<int64_t>(0, std::max<int64_t>(0, time_ms) - CLOCK_RESERVE_MS);
    int64_t moves = movestogo >= 1 ? std::min(movestogo, CLOCK_MOVES_MAX) : CLOCK_MOVES_LEFT;
    // An increment beyond `left` changes nothing (three quarters of it alone
    // pass left / 2), so it is cut there, and three quarters are taken as
    // inc / 4 * 3 + inc % 4 * 3 / 4, which is floor(3 inc / 4) without the
    // product that could overflow.
    int64_t inc = std::min(std::max<int64_t>(0, inc_ms), left);
    int64_t budget = left / moves + inc / 4 * 3 + inc % 4 * 3 / 4;
    budget = std::min(budget, left / 2);
    return static_cast<int>(std::clamp<int64_t>(budget, 1, INT32_MAX));
}

void time_modern_budget(int64_t time_ms, int64_t inc_ms, int64_t movestogo, double *soft,
                        double *hard) {
    const double left = static_cast<double>(std::max<int64_t>(0, time_ms - CLOCK_RESERVE_MS));
    const double inc = static_cast<double>(std::clamp<int64_t>(inc_ms, 0, INT32_MAX));
    const int64_t moves = movestogo > 0 ? std::min(movestogo, CLOCK_MOVES_MAX) : 25;
    const double share = moves == 1 ? 0.8 : moves == 2 ? 0.5 : 0.3;
    const double soft_ms = left / static_cast<double>(moves) + inc * 0.75;
    const double hard_ms = std::max(1.0, std::min(soft_ms * 4.5, left * share));
    *hard = hard_ms / 1000;
    *soft = std::max(1.0, std::min(soft_ms, hard_ms)) / 1000;
}

double time_deadline(double limit) {
    return limit - std::min(0.020, limit / 10);
}

std::chrono::steady_clock::duration time_seconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

namespace {
// The timer's stack: its thread waits on a condition variable and nothing else.
constexpr size_t TIMER_STACK = 128 * 1024;
std::atomic<int> refusing{0}; // time_timer_refuse

void *timer_main(void *arg) {
    Timer *timer = static_cast<Timer *>(arg);
    std::unique_lock<std::mutex> lock(timer->mutex);
    if (!timer->wake.wait_until(lock, timer->deadline, [timer] { return timer->retired; }))
        timer->flag->store(1);
    return nullptr;
}
} // namespace

int time_timer_start(Timer *timer, TimePoint deadline, std::atomic<int> *flag) {
    timer->retired = false;
    timer->deadline = deadline;
    timer->flag = flag;
    if (refusing.load()) return 0;
    // The timer only waits: a small stack starts where memory is short (the
    // default is 8 MiB of address space).
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 0;
    pthread_attr_setstacksize(&attr, std::max<size_t>(TIMER_STACK, PTHREAD_STACK_MIN));
    int started = pthread_create(&timer->thread, &attr, timer_main, timer) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

void time_timer_refuse(int refuse) {
    refusing.store(refuse);
}

void time_timer_retire(Timer *timer) {
    {
        std::lock_guard<std::mutex> guard(timer->mutex);
        timer->retired = true;
    }
    timer->wake.notify_all();
    pthread_join(timer->thread, nullptr);
}

void time_pause_until(const std::atomic<int> *stop, TimePoint deadline) {
#ifdef TARVOLIN_FUZZING
    return; // fuzz builds only: no pauses, so a "go" costs milliseconds
#endif
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (stop->load()) return;
        Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(5)));
    }
}

void time_wait_either(const std::atomic<int> *a, const std::atomic<int> *b) {
#ifdef TARVOLIN_FUZZING
    return; // fuzz builds only: no waits, as no pauses
#endif
    // A flag is raised by another thread of this process within a command's
    // latency; a 5 ms sleep between looks keeps the wait idle and prompt.
    while (!a->load() && !(b && b->load()))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
