// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the fuzz targets: one-time table set-up, turning the
// fuzzer's bytes into NUL-terminated text, and a hard failure that libFuzzer
// records as a crash together with the input that caused it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bb.h"

// Builds the attack tables and hash keys once per process, as main does.
inline void fuzz_init() {
    static int done = 0;
    if (!done) {
        bb_init();
        done = 1;
    }
}

// Returns the bytes as a string; an embedded NUL ends the text, as it would
// for any C-string reader in the engine.
inline std::string fuzz_text(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// Reports a broken invariant and aborts (libFuzzer saves the input).
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
