// The built-in opening book. Interim table: the seven telling positions and
// their 16 rows, in key order, until the full book is generated from games.

#include "book.h"

const BookEntry BOOK[] = {
    {0x320441ba66d9d6ffULL, 1, 18, 75634},  {0x320441ba66d9d6ffULL, 6, 21, 354892},
    {0x58e5e7fc4e040f94ULL, 6, 21, 121388}, {0x58e5e7fc4e040f94ULL, 10, 26, 287495},
    {0x9dc81a670557d675ULL, 11, 27, 1204127}, {0x9dc81a670557d675ULL, 12, 28, 1673315},
    {0xb1248f40a4cfedf4ULL, 6, 21, 256199}, {0xd8c583ec5883853cULL, 50, 34, 30801},
    {0xd8c583ec5883853cULL, 51, 35, 68223}, {0xd8c583ec5883853cULL, 62, 45, 86063},
    {0xdc75595516aa40f3ULL, 50, 34, 541056}, {0xdc75595516aa40f3ULL, 52, 36, 354537},
    {0xdc75595516aa40f3ULL, 52, 44, 214597}, {0xfcf8da567375d30dULL, 51, 35, 316963},
    {0xfcf8da567375d30dULL, 62, 45, 520885},
};
const int BOOK_SIZE = sizeof(BOOK) / sizeof(BOOK[0]);
