// SPDX-License-Identifier: GPL-3.0-or-later
#include "json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void json_string(std::string *out, const std::string &text) {
    out->push_back('"');
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned c = s[i];
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out->push_back('\\');
                out->push_back(static_cast<char>(c));
            } else if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out->append(escape);
            } else {
                out->push_back(static_cast<char>(c));
            }
            i++;
            continue;
        }
        // JSON text is UTF-8 and a file may hold Latin-1. The length of the
        // sequence and the range of its second byte rule out over-long forms,
        // surrogates and code points past U+10FFFF.
        size_t length = 0;
        unsigned low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c == 0xE0)
            length = 3, low = 0xA0;
        else if (c == 0xED)
            length = 3, high = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            length = 3;
        else if (c == 0xF0)
            length = 4, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            length = 4;
        else if (c == 0xF4)
            length = 4, high = 0x8F;
        // The length test must come before s[i + 1] is read: a text ending in 0xC3 wants two
        // bytes, has one, and is rejected there.
        int valid = length > 0 && i + length <= n && s[i + 1] >= low && s[i + 1] <= high;
        for (size_t k = 2; valid && k < length; k++) valid = (s[i + k] & 0xC0) == 0x80;
        if (valid) {
            out->append(text, i, length);
            i += length;
        } else {
            out->append("\\ufffd");
            i++;
        }
    }
    out->push_back('"');
}

// Runs of spaces, leading and trailing ones included, make no empty words; an empty text gives [].
void json_words(std::string *out, const std::string &text) {
    out->push_back('[');
    size_t at = 0;
    int first = 1;
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (!first) out->push_back(',');
        json_string(out, text.substr(at, end - at));
        first = 0;
        at = end;
    }
    out->push_back(']');
}

void json_int(std::string *out, int64_t value) {
    // The longest value, INT64_MIN, takes 20 characters with its sign, plus the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    out->append(text);
}

// Kept apart from json_int because values from 2^63 up would print as negative there.
void json_uint(std::string *out, uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    out->append(text);
}

void json_fixed(std::string *out, double value, int decimals) {
    if (!std::isfinite(value)) {
        out->append("null");
        return;
    }
    // Up to 309 digits before the point and 17 after it.
    char text[336];
    // The clamp keeps the text within the buffer: 20 decimals are written as 17, -1 as none.
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 17), value);
    out->append(text);
}

void json_bool(std::string *out, int value) {
    out->append(value ? "true" : "false");
}
