// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What differs between the native build and the WebAssembly one, in one
// place: the search's time source and the tables' page-aligned memory.

#include <cstddef>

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
