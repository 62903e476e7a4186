#include "bk.h"

void bk_tests() {}
int bk_test(int, const char *, const char *, const char *) { return 0; }
void test_position(int) {}
