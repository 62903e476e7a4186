// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Appending JSON values to a string, for the reports written as JSON lines.
// Members and their commas are the caller's; each function appends one value.

#include <cstdint>
#include <string>

// Appends `text` as a JSON string: quotes, backslashes and control characters
// escaped, each byte that is not part of well-formed UTF-8 written as \ufffd.
void json_string(std::string *out, const std::string &text);

// Appends the words of `text` (apart by spaces) as a JSON array of strings.
void json_words(std::string *out, const std::string &text);

// Appends `value` as a JSON number.
void json_int(std::string *out, int64_t value);
void json_uint(std::string *out, uint64_t value);

// Appends `value` with `decimals` (0..17) digits after the point; null when
// it is not finite, which JSON has no number for.
void json_fixed(std::string *out, double value, int decimals);

// Appends true (non-zero `value`) or false.
void json_bool(std::string *out, int value);
