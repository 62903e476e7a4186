// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Time policy and the clocks of one search: the budget taken from the mover's
// clock, the deadline of a limit set by the caller, the timer thread that
// ends a search at its limit, and the pauses before an answer. Nothing here
// knows of the command session; a search owns its timer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>

using TimePoint = std::chrono::steady_clock::time_point;

// What the engine keeps back from the clock for its own overheads (start of
// the search, stop latency, output) and for the interface's, in ms.
constexpr int64_t CLOCK_RESERVE_MS = 50;
// Moves the rest of the game is assumed to last when no "movestogo" is given.
constexpr int64_t CLOCK_MOVES_LEFT = 30;
// The most moves to the next control that count ("40/10"-style controls with
// a large count must not starve the move).
constexpr int64_t CLOCK_MOVES_MAX = 50;

// Returns the milliseconds to spend on this move from the mover's clock:
// left = time_ms - CLOCK_RESERVE_MS (at least 0), then
// min(left / moves + inc_ms * 3 / 4, left / 2), at least 1, with moves =
// movestogo when it is 1..50 (50 when larger), else CLOCK_MOVES_LEFT. Any
// 64-bit input is safe: a negative clock or increment counts as 0.
// Example: 10 s + 0.1 s a move gives 9950 / 30 + 75 = 406 ms.
int time_clock_budget(int64_t time_ms, int64_t inc_ms, int64_t movestogo);

// The Modern search's budget from the mover's clock (the interface's
// overhead already taken off), in seconds: `soft`, the time after which no
// new depth starts (the search stretches it while its best move is
// unsettled), and `hard`, when the search ends whatever it is doing. With
// left = time_ms - CLOCK_RESERVE_MS and m = movestogo (1..50; 25 when not
// given): soft = left / m + 3/4 inc, hard = min(4.5 soft, a share of left:
// 0.8 with one move to go, 0.5 with two, else 0.3), soft at most hard, both
// at least 1 ms. Example: 10 s + 0.1 s gives soft 0.473 s, hard 2.13 s.
void time_modern_budget(int64_t time_ms, int64_t inc_ms, int64_t movestogo, double *soft,
                        double *hard);

// Returns the seconds before a limit of `limit` seconds at which an explicitly
// limited search stops: the limit less min(20 ms, a tenth of it), so the
// answer reaches the caller inside the limit. Example: 0.1 gives 0.09.
double time_deadline(double limit);

// Returns `seconds` as a steady-clock duration.
std::chrono::steady_clock::duration time_seconds(double seconds);

// A timer thread that raises `flag` to 1 at its deadline unless it is
// retired first. Each search has its own, so searches on several threads
// never share one.
struct Timer {
    std::mutex mutex;
    std::condition_variable wake;
    bool retired;
    TimePoint deadline;
    std::atomic<int> *flag;
    pthread_t thread;
};

// Starts `timer` to raise `flag` at `deadline` on a thread with a small
// stack; returns 1 when its thread runs (0: no thread, and the flag is never
// raised by it: the caller must watch the clock itself).
int time_timer_start(Timer *timer, TimePoint deadline, std::atomic<int> *flag);

// While `refuse` is 1, time_timer_start starts no thread and returns 0, as
// when the system has no thread to give: for the tests and benchmarks of a
// search without its timer.
void time_timer_refuse(int refuse);

// Retires a started timer and waits for its thread to end: its flag is not
// raised after this returns, unless the deadline had already come.
void time_timer_retire(Timer *timer);

// Sleeps until `deadline` in wall time, or until `stop` is raised.
void time_pause_until(const std::atomic<int> *stop, TimePoint deadline);

// Sleeps until `a` or `b` (null: never raised) is raised, however long that
// takes, in the same short sleeps as time_pause_until.
void time_wait_either(const std::atomic<int> *a, const std::atomic<int> *b);
