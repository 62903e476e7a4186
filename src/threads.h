// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A persistent pool of helper threads for the parallel search: the threads
// are started once and wait between jobs, so that a search does not pay for
// starting them. One job at a time runs on some or all of them.

// The work of one helper in a job: `helper` is its index (0 up), `context`
// the job's record.
using ThreadsWork = void (*)(int helper, void *context);

// Returns the most helper threads the platform lets the pool keep.
int threads_max();

// Sets what threads_max() returns on a host that counts its own cores (the
// WebAssembly build; elsewhere it changes nothing).
void threads_set_max(int helpers);

// Makes the pool hold `helpers` threads (clamped to 0..threads_max()),
// starting or ending threads; returns how many it holds, fewer than asked
// when a thread could not be started. No job may be running.
int threads_prepare(int helpers);

// Returns how many helper threads the pool holds.
int threads_ready();

// Starts work(i, context) on helpers 0..helpers-1 (at most threads_ready())
// and returns at once; the caller's writes before this call are seen by the
// work. No job may be running.
void threads_start(int helpers, ThreadsWork work, void *context);

// Waits until every helper of the job started last has returned from its
// work; the helpers' writes are then seen by the caller. Returns at once
// when no job runs.
void threads_wait();
