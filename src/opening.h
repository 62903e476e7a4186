#pragma once
// The book builder: reads recorded games (one per line: result, separator,
// SAN moves) into a tree of move texts and prints the book rows.

#include "board.h"

struct Node {
    char san[8];
    int32_t white_wins;
    int32_t black_wins;
    int32_t draws;
    int32_t count;
    Node *children[32];
};

// The builder's main routine; argv[1] is the games file. Prints the book rows
// (or the usage message when argc is not 2) and returns 0; returns 1 with a
// message on standard error when the file cannot be opened or read.
int opening_main(int argc, char **argv);
// Adds one game line to the tree under `root` (the line is modified).
void handle_line(Node *root, char *line);
// Returns a new node with text `san`, zero counters and no children.
Node *node_alloc(const char *san);
// Returns the child with text `san`, creating it in the first empty slot;
// null when all 32 slots hold other texts.
Node *node_move(Node *node, const char *san);
// Adds one game with `result` (1 white, -1 black, 0 draw) to the counters.
void node_result(Node *node, int result);
// Prints the book rows of the subtree; `board` holds the node's position.
void node_visit(Node *node, Board *board);
// Prints the node's statistics and one line per child.
void node_print(const Node *node);
// Releases the node and its subtree, children first.
void node_free(Node *node);
