// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The book builder: reads recorded games (one per line: result, separator,
// SAN moves) into a tree of move texts and prints the book rows.

#include <cstdint>

#include "board.h"

// One position of the tree as reached by a sequence of move texts. A node
// holds no pointers: its children are a list of indices into the tree's arena
// (first child, then each child's next sibling), in first-seen order. The
// collection of games makes millions of nodes, so a node stays at 28 bytes.
struct Node {
    char san[8];           // the text that leads here, NUL-padded; empty at the root
    int32_t white_wins;    // games through here that white won
    int32_t black_wins;    // games through here that black won
    int32_t draws;         // games through here with any other result
    uint32_t first_child;  // index of the first child, NODE_NONE for none
    uint32_t next_sibling; // index of the parent's next child, NODE_NONE for none
};

// No node: the root is index 0 and is nobody's child, so 0 can end a list.
constexpr uint32_t NODE_NONE = 0;
// At most this many different texts are kept below one position.
constexpr int NODE_MAX_CHILDREN = 32;

// Nodes per block of the arena (a power of two: an index splits by shifting).
constexpr int OPENING_BLOCK_SHIFT = 16;
constexpr uint32_t OPENING_BLOCK_NODES = uint32_t{1} << OPENING_BLOCK_SHIFT;

// The arena: nodes in fixed-size blocks that never move, so a node's address
// stays valid while the tree grows. Index 0 is the root.
struct OpeningTree {
    Node **blocks; // blocks of OPENING_BLOCK_NODES nodes each
    uint32_t block_count;
    uint32_t block_capacity;
    uint32_t size;  // nodes in use, the root included
    uint64_t lines; // game lines read (the root's own counters stop at INT32_MAX)
    int32_t full;   // a node below the root met a game beyond INT32_MAX
};

// The builder's main routine; argv[1] is the games file. Prints the book rows
// and returns 0; prints the usage line on standard output and returns 2 when
// argc is not 2; returns 1 with one line on standard error when the file cannot
// be opened or read, when it yields no row, or when a count would not fit
// the table (opening_counts_fit).
int opening_main(int argc, char **argv);
// Sets up `tree` with a root of zero counters.
void opening_tree_init(OpeningTree *tree);
// Releases every node of `tree`; the tree is empty afterwards.
void opening_tree_free(OpeningTree *tree);
// Returns the node at `index` (below tree->size).
inline Node *opening_node(const OpeningTree *tree, uint32_t index) {
    return &tree->blocks[index >> OPENING_BLOCK_SHIFT][index & (OPENING_BLOCK_NODES - 1)];
}
// Adds one game line to the tree (the line is modified); a node that can
// count no more games sets tree->full.
void handle_line(OpeningTree *tree, char *line);
// Appends a node with text `san` (at most 7 characters), zero counters and no
// children, not yet linked to a parent; returns its index. Out of memory, the
// process ends with a message on standard error and status 1.
uint32_t node_alloc(OpeningTree *tree, const char *san);
// Returns the child of `node` with text `san`, appending it to the children
// when none has it; NODE_NONE when NODE_MAX_CHILDREN other texts are there
// already or `san` is longer than 7 characters.
uint32_t node_move(OpeningTree *tree, uint32_t node, const char *san);
// Adds one game with `result` (1 white, -1 black, 0 draw) to the counters and
// returns 1; returns 0 and changes nothing when the node counts INT32_MAX
// games already (its row's count is a 32-bit field).
int node_result(Node *node, int result);
// Games through the node: the sum of its three counters.
int64_t node_count(const Node *node);
// Returns 1 when every row of the tree fits the table's 32-bit fields: no
// node below the root met a game past INT32_MAX (tree->full), and the start
// position's moves sum to at most UINT32_MAX, as the lookup adds them up
// (below it a position's moves never sum to more than its own count).
int opening_counts_fit(const OpeningTree *tree);
// Prints the book rows of the subtree and returns how many; `board` holds
// the node's position and is the same on return.
int node_visit(const OpeningTree *tree, uint32_t node, Board *board);
// Prints the node's statistics and one line per child.
void node_print(const OpeningTree *tree, uint32_t node);
