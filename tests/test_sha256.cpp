// SPDX-License-Identifier: GPL-3.0-or-later
// The project's own source data (data/): every file the generators read is
// there, with the sha256 recorded for it; and the SHA-256 that names it in
// the generated tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sha256.h"
#include "test_support.h"

namespace {
struct DigestCase {
    std::string text;
    const char *digest;
};

// Lengths around the padding edges: 55 bytes still take the length in their
// block, 56 to 63 spill into a second one, 64 fill a block exactly.
TEST(Sha256, KnownDigestsAcrossTheBlockEdges) {
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(1000, 'a'),
         "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    std::string path = testing::TempDir() + "tarvolin_sha256_input";
    for (const DigestCase &c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        char hex[65];
        ASSERT_EQ(sha256_file(path.c_str(), hex), 1) << c.text.size() << " bytes";
        EXPECT_STREQ(hex, c.digest) << c.text.size() << " bytes";
    }
    std::remove(path.c_str());
}

TEST(Sha256, UnreadableFileGivesNoDigest) {
    for (const char *path : {"/nonexistent/tarvolin", "/"}) {
        char hex[65] = "x";
        EXPECT_EQ(sha256_file(path, hex), 0) << path;
        EXPECT_STREQ(hex, "") << path;
    }
}

// A missing or changed file fails here, naming it, before the generators'
// own reproduction tests fail on it too.
TEST(SourceData, EveryFileMatchesItsRecordedSha256) {
    const std::string data = TARVOLIN_SOURCE_DIR "/data/";
    const std::string sums = read_file(data + "SHA256SUMS");
    const std::string provenance = read_file(data + "README.md");
    for (const char *name :
         {"games/games.txt.xz", "suites/wac.epd", "suites/lct2.epd", "suites/kaufman.epd",
          "suites/bk.epd", "openings/a.tsv", "openings/b.tsv", "openings/c.tsv", "openings/d.tsv",
          "openings/e.tsv", "openings/COPYING.txt", "openings/README.md"}) {
        // sha256sum's format: the digest, two spaces, the path below data/.
        size_t at = sums.find(std::string("  ") + name + "\n");
        if (at == std::string::npos || at < 64) {
            ADD_FAILURE() << name << " not in data/SHA256SUMS";
            continue;
        }
        std::string recorded = sums.substr(at - 64, 64);
        char hex[65];
        if (!sha256_file((data + name).c_str(), hex)) {
            ADD_FAILURE() << "data/" << name << " missing";
            continue;
        }
        EXPECT_EQ(hex, recorded) << "data/" << name << " differs from its recorded sha256";
        EXPECT_NE(provenance.find(recorded), std::string::npos)
            << "data/README.md does not give the sha256 of " << name;
    }
}
} // namespace
