// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What differs between the native build and the WebAssembly one, in one
// place: the search's time source, the tables' page-aligned memory, their
// shared words and whether there are prefetches.

#include <cstddef>

// Whether the target has a prefetch instruction. WebAssembly has none: its
// compiler drops a prefetch late and keeps the loads that computed the
// address, so callers compute nothing for one where this is false.
#ifdef __EMSCRIPTEN__
constexpr bool PLATFORM_PREFETCHES = false;
#else
constexpr bool PLATFORM_PREFETCHES = true;
#endif

// Returns the aligned word at `p`, which other threads may be writing, read
// whole. Natively a relaxed atomic load, a plain move on x86. WebAssembly has
// only sequentially consistent atomics (whose loads carry an alignment
// check): there a volatile load, one plain load, neither split nor merged.
template <typename T> inline T platform_load_shared(const T *p) {
#ifdef __EMSCRIPTEN__
    return *static_cast<const volatile T *>(p);
#else
    return __atomic_load_n(p, __ATOMIC_RELAXED);
#endif
}

// Writes `value` whole into the aligned word at `p`, which other threads may
// be reading, as platform_load_shared reads: WebAssembly's atomic store is a
// locked exchange on x86 that stalls until the word's line arrives.
template <typename T> inline void platform_store_shared(T *p, T value) {
#ifdef __EMSCRIPTEN__
    *static_cast<volatile T *>(p) = value;
#else
    __atomic_store_n(p, value, __ATOMIC_RELAXED);
#endif
}

// Returns the processor time the calling thread has used, in seconds. Under
// emscripten, whose processor clocks fail and whose clock() is wall time in
// 32-bit microseconds (it wraps after 36 minutes), returns monotonic wall time
// in seconds instead. Only differences of two readings mean anything.
double platform_thread_seconds();

// Returns `length` bytes of zero-filled memory aligned to `align` (a power of
// two that divides `length`), or null when the system has none to give.
void *platform_map(size_t length, size_t align);

// Releases memory that platform_map returned with the same `length`.
void platform_unmap(void *memory, size_t length);

// Returns 1 when the standard output can be watched for its reader going
// away (a pipe or a terminal natively); 0 under emscripten, whose output is
// the host's print function and never closes under the engine.
int platform_output_can_close();

// Opens /dev/null on each of the standard descriptors 0-2 that is closed
// (for reading on 0, where it reads as the end of input; read-only on 1 and
// 2, so that writes there fail as they would on the closed descriptor), so
// that no pipe or file the program opens later takes their place. Nothing
// under emscripten.
void platform_keep_std_descriptors();
