// SPDX-License-Identifier: GPL-3.0-or-later
#include "out.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The output's lock, recursive so that a block of lines (out_lock) can write
// line by line. A mutex of its own rather than stdout's flockfile: thread
// checkers see this one.
std::recursive_mutex mutex;
// Guarded by `mutex`.
const char *program = "tarvolin";
int line_open = 0;     // the last byte written was not a line end
int ready_waiting = 0; // "readyok" lines held back until the open line ends

// A write fails this way when nobody reads the output any more: the reading
// end of the pipe has gone, or the terminal has hung up (EIO on a character
// device; /dev/full, also one, fails with ENOSPC instead).
int reader_gone(int error) {
    if (error == EPIPE) return 1;
    struct stat s;
    return error == EIO && fstat(STDOUT_FILENO, &s) == 0 && S_ISCHR(s.st_mode);
}

// Returns the exit status a failed write or close with `error` leaves: 0
// quietly for a reader that went away, else 1 after one line on stderr.
int failure_status(int error) {
    if (reader_gone(error)) return 0;
    std::fprintf(stderr, "%s: cannot write the output: %s\n", program,
                 std::strerror(error ? error : EIO));
    return 1;
}

// Writes the bytes as they are; a failure ends the process at once, whatever
// else runs, as nothing it does can be seen any more.
void raw_write(const char *text, size_t length) {
    if (length == 0) return;
    errno = 0;
    if (std::fwrite(text, 1, length, stdout) != length || std::ferror(stdout))
        std::_Exit(failure_status(errno));
    line_open = text[length - 1] != '\n';
}

void write_ready_lines() {
    for (; ready_waiting > 0; ready_waiting--) raw_write("readyok\n", 8);
}
} // namespace

void out_set_program(const char *name) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    program = name;
}

void out_lock() {
    mutex.lock();
}

void out_unlock() {
    mutex.unlock();
}

void out_write(const char *text, size_t length) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    // The held-back answers go right after the last line end of the text.
    const char *end = nullptr;
    if (ready_waiting > 0)
        for (size_t i = length; i > 0 && !end; i--)
            if (text[i - 1] == '\n') end = text + i;
    if (end) {
        raw_write(text, static_cast<size_t>(end - text));
        write_ready_lines();
        raw_write(end, length - static_cast<size_t>(end - text));
    } else {
        raw_write(text, length);
    }
}

void out_printf(const char *format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        out_write(small, static_cast<size_t>(n));
        return;
    }
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    out_write(text.data(), static_cast<size_t>(n));
}

void out_ready() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (line_open)
        ready_waiting++;
    else
        raw_write("readyok\n", 8);
}

void out_end_line() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (line_open) out_write("\n", 1);
}

int out_finish(int status) {
    // Called once the other threads have stopped writing: no lock, as the
    // stream is closed here.
    errno = 0;
    int failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed) failed = std::fclose(stdout) != 0;
    if (!failed) return status;
    int s = failure_status(errno);
    return s ? s : status;
}
