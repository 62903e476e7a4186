/*
 * Defines TESTS; including bk.h gives the const array external linkage.
 */
#include "bk.h"

const TestCase TESTS[TEST_COUNT] = {};
