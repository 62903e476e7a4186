// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixed book rows of the seven telling positions, in table order, for the
// tests of the book table and of tools/gen/make-book.

#include "book.h"

inline constexpr BookEntry TELLING_ROWS[] = {
    {0x320441ba66d9d6ffULL, 1, 18, 75634},    // after e2e4 c7c5: b1c3
    {0x320441ba66d9d6ffULL, 6, 21, 354892},   //   g1f3
    {0x58e5e7fc4e040f94ULL, 6, 21, 121388},   // after d2d4 g8f6: g1f3
    {0x58e5e7fc4e040f94ULL, 10, 26, 287495},  //   c2c4
    {0x9dc81a670557d675ULL, 11, 27, 1204127}, // starting position: d2d4
    {0x9dc81a670557d675ULL, 12, 28, 1673315}, //   e2e4
    {0xb1248f40a4cfedf4ULL, 6, 21, 256199},   // after e2e4 e7e5: g1f3
    {0xd8c583ec5883853cULL, 50, 34, 30801},   // after g1f3: c7c5
    {0xd8c583ec5883853cULL, 51, 35, 68223},   //   d7d5
    {0xd8c583ec5883853cULL, 62, 45, 86063},   //   g8f6
    {0xdc75595516aa40f3ULL, 50, 34, 541056},  // after e2e4: c7c5
    {0xdc75595516aa40f3ULL, 52, 36, 354537},  //   e7e5
    {0xdc75595516aa40f3ULL, 52, 44, 214597},  //   e7e6
    {0xfcf8da567375d30dULL, 51, 35, 316963},  // after d2d4: d7d5
    {0xfcf8da567375d30dULL, 62, 45, 520885},  //   g8f6
};
