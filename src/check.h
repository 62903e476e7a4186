// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Assertions of the checked build (CMake option TARVOLIN_CHECKS). CHECK(cond)
// aborts with the condition's text and place when cond is false. In every
// other build the condition is not even evaluated, so a check costs nothing.

#ifdef TARVOLIN_CHECKS
#include <cstdio>
#include <cstdlib>

// Reports a failed check on standard error and aborts (a core or a debugger
// stops right there).
[[noreturn]] inline void check_fail(const char *cond, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, cond);
    std::abort();
}

#define CHECK(cond) ((cond) ? static_cast<void>(0) : check_fail(#cond, __FILE__, __LINE__))
#else
// sizeof keeps the names in `cond` used without evaluating anything.
#define CHECK(cond) static_cast<void>(sizeof(!(cond)))
#endif
