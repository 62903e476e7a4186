// SPDX-License-Identifier: GPL-3.0-or-later
#include "util.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {
// Process-wide state: each draw changes both words, so the order of calls decides which caller
// gets which value.
uint32_t m_z = 0x433072E9;
uint32_t m_w = 0x8EEEE9FB;
} // namespace

uint32_t prng() {
    m_z = 36969u * (m_z & 0xFFFFu) + (m_z >> 16);
    m_w = 18000u * (m_w & 0xFFFFu) + (m_w >> 16);
    // The upper half of m_z is shifted out here and acts only as the carry of its next step.
    return (m_z << 16) + m_w;
}

void prng_seed(uint32_t seed) {
    m_w = seed;
    m_z = seed;
}

void prng_state(uint32_t *z, uint32_t *w) {
    *z = m_z;
    *w = m_w;
}

void prng_set_state(uint32_t z, uint32_t w) {
    m_z = z;
    m_w = w;
}

char *tokenize(char *str, const char *delims, char **cursor) {
    char *p = str ? str : *cursor;
    while (*p && std::strchr(delims, *p)) p++;
    if (!*p) return nullptr;
    char *start = p;
    while (*p && !std::strchr(delims, *p)) p++;
    // At a delimiter the cursor steps past the NUL just written; at the end of the text it stays
    // on the terminator, so the next call finds no token instead of reading beyond the string.
    if (*p) {
        *p = '\0';
        *cursor = p + 1;
    } else {
        *cursor = p;
    }
    return start;
}

char *strip(char *str) {
    while (*str && std::isspace(static_cast<unsigned char>(*str))) str++;
    // Blank text ends here, so below strlen is at least 1 and `end` cannot start before `str`.
    if (!*str) return str;
    char *end = str + std::strlen(str) - 1;
    while (end > str && std::isspace(static_cast<unsigned char>(*end))) end--;
    end[1] = '\0';
    return str;
}

int starts_with(const char *str, const char *prefix) {
    return std::strncmp(str, prefix, std::strlen(prefix)) == 0;
}

double now() {
    return platform_thread_seconds();
}

int read_count(const char *text, uint64_t *value) {
    // strtoull itself would skip blanks and take a sign, so the first character must be a digit.
    if (text[0] < '0' || text[0] > '9') return 0;
    char *end = nullptr;
    // strtoull leaves errno alone on success; an old value would look like overflow below.
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno || *end) return 0;
    *value = v;
    return 1;
}
