// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifndef __EMSCRIPTEN__
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#ifdef __EMSCRIPTEN__

double platform_thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The module's memory is one fixed array: emscripten's mmap is a copying
// emulation on top of malloc that cannot trim a mapping, and there are no
// huge pages to ask for.
void *platform_map(size_t length, size_t align) {
    void *memory = std::aligned_alloc(align, length);
    if (memory) std::memset(memory, 0, length);
    return memory;
}

void platform_unmap(void *memory, size_t) {
    std::free(memory);
}

int platform_output_can_close() {
    return 0;
}

void platform_keep_std_descriptors() {}

#else

int platform_output_can_close() {
    return 1;
}

void platform_keep_std_descriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() returns the lowest free descriptor: this one.
        int opened = open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

double platform_thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Straight from the system, zero-filled: the mapping is made `align` larger
// and trimmed to an aligned window, which is then offered huge pages (a probe
// is a random read into tens of MiB, and huge pages spare most of its
// address-translation misses).
void *platform_map(size_t length, size_t align) {
    void *raw =
        mmap(nullptr, length + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char *start = static_cast<char *>(raw);
    char *aligned =
        reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + align - 1) / align * align);
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    char *end = start + length + align;
    if (end > aligned + length)
        munmap(aligned + length, static_cast<size_t>(end - (aligned + length)));
#ifdef MADV_HUGEPAGE
    madvise(aligned, length, MADV_HUGEPAGE);
#endif
    return aligned;
}

void platform_unmap(void *memory, size_t length) {
    munmap(memory, length);
}

#endif
