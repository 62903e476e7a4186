#include "opening.h"

int opening_main(int, char **) { return 0; }
