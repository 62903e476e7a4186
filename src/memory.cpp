// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace {
// Huge pages spare a table's random probes most of their address-translation
// misses; tables below 1 MiB take small pages rather than waste most of one.
constexpr size_t PAGE = size_t{1} << 21;
constexpr size_t SMALL_PAGE = 4096;

constexpr uint64_t MIB = uint64_t{1} << 20;

#ifdef __linux__
// The number after `name` in a line of the text file `path`, times `unit`;
// MEMORY_UNKNOWN when there is none.
uint64_t read_number(const char *path, const char *name, uint64_t unit) {
    std::FILE *f = std::fopen(path, "r");
    if (!f) return MEMORY_UNKNOWN;
    char line[256];
    uint64_t found = MEMORY_UNKNOWN;
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, n) != 0) continue;
        unsigned long long v = 0;
        if (std::sscanf(line + n, "%llu", &v) == 1) found = static_cast<uint64_t>(v) * unit;
        break;
    }
    std::fclose(f);
    return found;
}
#endif

size_t page_of(size_t bytes) {
    return bytes >= PAGE / 2 ? PAGE : SMALL_PAGE;
}

size_t mapped_bytes(size_t bytes) {
    const size_t page = page_of(bytes);
    return (bytes + page - 1) / page * page;
}
} // namespace

uint64_t memory_available() {
#ifdef __linux__
    uint64_t available = read_number("/proc/meminfo", "MemAvailable:", 1024);
    const uint64_t limit = read_number("/sys/fs/cgroup/memory.max", "", 1);
    const uint64_t used = read_number("/sys/fs/cgroup/memory.current", "", 1);
    if (limit != MEMORY_UNKNOWN && used != MEMORY_UNKNOWN)
        available = std::min(available, limit > used ? limit - used : 0);
    return available;
#else
    return MEMORY_UNKNOWN;
#endif
}

void *memory_map_zeroed(size_t bytes) {
    size_t length = mapped_bytes(bytes);
    // A mapping past the free memory would be granted, and the process killed
    // when the touch below runs out.
    if (length > MIB && length > memory_available()) return nullptr;
    char *aligned = static_cast<char *>(platform_map(length, page_of(bytes)));
    if (!aligned) return nullptr;
    // Every page written now, so that the kernel backs it here and not at a
    // search's first touch; a page first read would fault again on its first
    // store.
    volatile char *touch = aligned;
    for (size_t at = 0; at < length; at += SMALL_PAGE) touch[at] = 0;
    return aligned;
}

void memory_unmap(void *memory, size_t bytes) {
    platform_unmap(memory, mapped_bytes(bytes));
}
