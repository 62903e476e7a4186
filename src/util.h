// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the whole program: the fixed-state random-number
// generator, a re-entrant tokenizer, a white-space trimmer, a prefix test and
// a processor-time clock, and a strict reader of decimal counts.

#include <cstdint>

// Returns the next 32-bit draw of the process-wide generator (Marsaglia's
// multiply-with-carry pair); advances its state. The initial state is fixed,
// so the hash keys drawn at start-up are the same on every run.
uint32_t prng();

// Sets both generator words to `seed`; prng_seed(0) makes every later draw 0.
void prng_seed(uint32_t seed);

// Reads the generator state (for tests that check "no draw happened").
void prng_state(uint32_t *z, uint32_t *w);

// Restores a state read with prng_state.
void prng_set_state(uint32_t z, uint32_t w);

// Returns the next token of `str` (or of the text at *cursor when str is
// null), NUL-terminating it in place; returns null when no token is left and
// then leaves *cursor unchanged. Example: "  a  b " with " " gives a, b, null.
char *tokenize(char *str, const char *delims, char **cursor);

// Removes leading and trailing C-locale white space; returns the first kept
// character (the text is cut in place).
char *strip(char *str);

// Returns 1 when `str` begins with `prefix` (an empty prefix always matches).
int starts_with(const char *str, const char *prefix);

// Reads `text` as a whole unsigned decimal number into `value` and returns
// 1; returns 0 and leaves `value` for anything else (a sign, blanks, trailing
// text, overflow). Example: "12" gives 12, "+12" and "12 " give 0.
int read_count(const char *text, uint64_t *value);

// Returns the processor time the calling thread has used, in seconds (the
// search's own, whatever the input reader and the timer do); in the
// WebAssembly build, monotonic wall time (platform_thread_seconds).
double now();
