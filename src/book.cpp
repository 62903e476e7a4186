#include "book.h"

int book_move(Board *, Move *) { return 0; }
