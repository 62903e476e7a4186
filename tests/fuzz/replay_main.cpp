// SPDX-License-Identifier: GPL-3.0-or-later
// Replays saved fuzz inputs without libFuzzer, so that any compiler and any
// build (the checked and sanitizer builds included) runs them as tests. Each
// argument is an input file or a directory whose files are taken in name
// order; each input goes once through the target's LLVMFuzzerTestOneInput,
// where a broken invariant aborts as it does under the fuzzer.
//
//   fuzz_board_replay tests/fuzz/regressions/fuzz_board tests/fuzz/corpus/fuzz_board
//
// Exit status 0 after the last input; 1 when an argument cannot be read or
// names no input at all, so a moved folder cannot pass unnoticed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Defined only by the targets that need a one-time set-up.
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {
// Appends the input files `path` names; returns 0 when it names none.
int collect(const std::string &path, std::vector<std::string> *files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) {
        files->push_back(path);
        return 1;
    }
    DIR *dir = opendir(path.c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) files->push_back(path + "/" + name);
    return !names.empty();
}

int read_file(const std::string &path, std::vector<uint8_t> *bytes) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    bytes->clear();
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    int ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        if (!collect(argv[i], &files)) {
            std::fprintf(stderr, "%s: no input there\n", argv[i]);
            return 1;
        }
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<uint8_t> bytes;
    for (const std::string &file : files) {
        if (!read_file(file, &bytes)) {
            std::fprintf(stderr, "%s: cannot read\n", file.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s\n", file.c_str());
        // libFuzzer never passes a null pointer, not even for an empty input.
        static const uint8_t NOTHING = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &NOTHING : bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", files.size());
    return 0;
}
