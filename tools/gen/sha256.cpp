// SPDX-License-Identifier: GPL-3.0-or-later
#include "sha256.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes, and of the square roots of the first 8 (the starting state).
const uint32_t ROUND[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
const uint32_t START[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// `n` must stay within 1 to 31, because a shift by 32 is undefined; the callers here pass
// constants from 2 to 25.
uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Folds one 64-byte block into the state.
void sha256_block(uint32_t state[8], const unsigned char *block) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++) {
        // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would
        // not fit after a shift by 24.
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
               static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    }
    // Each new word needs only earlier ones: w[16] comes from w[0], w[1], w[9] and w[14].
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    // The rounds work on a copy, since the old state is added back in at the end.
    std::memcpy(v, state, sizeof v);
    for (int i = 0; i < 64; i++) {
        uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
        uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        uint32_t t1 = v[7] + s1 + choice + ROUND[i] + w[i];
        uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
        uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // The ranges overlap, hence memmove. Afterwards v[4] holds the old v[3], so t1, s0 and
        // majority must be computed before this step.
        std::memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + s0 + majority;
    }
    for (int i = 0; i < 8; i++) state[i] += v[i];
}
} // namespace

int sha256_file(const char *path, char *hex) {
    hex[0] = '\0';
    FILE *file = std::fopen(path, "rb");
    if (!file) return 0;
    uint32_t state[8];
    std::memcpy(state, START, sizeof state);
    unsigned char block[64];
    uint64_t length = 0;
    size_t got;
    // Ends on the first short read, leaving 0 to 63 bytes in `block` for the padding.
    while ((got = std::fread(block, 1, sizeof block, file)) == sizeof block) {
        sha256_block(state, block);
        length += got;
    }
    // A short read means either end of file or an error, and the stream must be asked before it is
    // closed.
    int failed = std::ferror(file);
    std::fclose(file);
    if (failed) return 0;
    length += got;
    // The padding: a one bit, zeros, then the length in bits, big-endian,
    // filling the last block (or spilling into one more).
    block[got++] = 0x80;
    // The length needs the last 8 bytes. A 55-byte tail makes `got` 56 and still fits; a 56-byte
    // tail makes it 57 and takes a second block.
    if (got > 56) {
        std::memset(block + got, 0, 64 - got);
        sha256_block(state, block);
        got = 0;
    }
    std::memset(block + got, 0, 56 - got);
    for (int i = 0; i < 8; i++)
        block[56 + i] = static_cast<unsigned char>((length * 8) >> (56 - 8 * i));
    sha256_block(state, block);
    // Each write ends with a zero that the next one overwrites; the last lands in hex[64].
    for (int i = 0; i < 8; i++)
        std::snprintf(hex + 8 * i, 9, "%08x", static_cast<unsigned>(state[i]));
    return 1;
}
