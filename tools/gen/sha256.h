// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 of a file, for naming the source data in the generated tables.

// Writes the SHA-256 of the file at `path` as 64 lower-case hex digits and a
// terminating zero into `hex` (at least 65 chars); returns 1, or 0 when the
// file cannot be opened or read (then `hex` is the empty string).
int sha256_file(const char *path, char *hex);
