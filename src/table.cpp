#include "table.h"

int table_alloc(Table *, int) { return 0; }
void table_free(Table *) {}
int table_get(const Table *, uint64_t, int, int, int, int *) { return 0; }
void table_set(Table *, uint64_t, int, int, uint8_t) {}
const Move *table_get_move(const Table *, uint64_t) { return nullptr; }
void table_set_move(Table *, uint64_t, int, const Move *) {}
int pawn_table_alloc(PawnTable *, int) { return 0; }
void pawn_table_free(PawnTable *) {}
int pawn_table_get(const PawnTable *, uint64_t, int *) { return 0; }
void pawn_table_set(PawnTable *, uint64_t, int) {}
