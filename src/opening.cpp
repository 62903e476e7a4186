#include "opening.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "move.h"
#include "util.h"

namespace {
// Only the opening of a game goes into the tree.
constexpr int MAX_PLIES = 30;
// A position needs this many games continuing from it before its moves become rows.
constexpr int MIN_GAMES = 1000;
// Longest move text a node holds; anything longer is no move of ours.
constexpr size_t MAX_SAN = sizeof(Node{}.san) - 1;

int children_total(const Node *node) {
    int total = 0;
    for (const Node *child : node->children) {
        if (child) total += child->count;
    }
    return total;
}

int percent(int part, int whole) {
    return whole > 0 ? 100 * part / whole : 0;
}
} // namespace

int opening_main(int argc, char **argv) {
    if (argc != 2) {
        std::printf("Usage: main <input pgn file>\n");
        return 0;
    }
    FILE *file = std::fopen(argv[1], "r");
    if (!file) {
        std::fprintf(stderr, "tarvolin-book: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    Node *root = node_alloc("");
    // getline reads a line whole however long it is, so a long game stays one game.
    char *line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, file) >= 0) handle_line(root, line);
    // A path that opens but cannot be read (a directory) must not pass for an empty file.
    int failed = std::ferror(file) ? errno : 0;
    std::free(line);
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "tarvolin-book: cannot read %s: %s\n", argv[1], std::strerror(failed));
        node_free(root);
        return 1;
    }

    Board board;
    board_reset(&board);
    node_visit(root, &board);
    // Releasing the tree keeps leak checkers quiet; the rows are all printed by now.
    node_free(root);
    return 0;
}

void handle_line(Node *root, char *line) {
    char *text = strip(line);
    int result = text[0] == 'W' ? 1 : text[0] == 'B' ? -1 : 0;
    node_result(root, result);
    if (std::strlen(text) < 3) return;

    Node *node = root;
    char *cursor = nullptr;
    char *token = tokenize(text + 2, " ", &cursor);
    for (int ply = 0; token && ply < MAX_PLIES; ply++) {
        // A text too long for a node cannot be a move: the game's moves end here.
        if (std::strlen(token) > MAX_SAN) return;
        Node *child = node_move(node, token);
        if (!child) return;
        node_result(child, result);
        node = child;
        token = tokenize(nullptr, " ", &cursor);
    }
}

Node *node_alloc(const char *san) {
    Node *node = static_cast<Node *>(std::calloc(1, sizeof(Node)));
    if (!node) {
        std::fprintf(stderr, "tarvolin-book: out of memory\n");
        std::exit(1);
    }
    std::strncpy(node->san, san, MAX_SAN);
    return node;
}

Node *node_move(Node *node, const char *san) {
    for (Node *&slot : node->children) {
        if (!slot) {
            slot = node_alloc(san);
            return slot;
        }
        if (std::strcmp(slot->san, san) == 0) return slot;
    }
    return nullptr;
}

void node_result(Node *node, int result) {
    node->count++;
    if (result > 0)
        node->white_wins++;
    else if (result < 0)
        node->black_wins++;
    else
        node->draws++;
}

void node_visit(Node *node, Board *board) {
    if (children_total(node) < MIN_GAMES) return;
    for (Node *child : node->children) {
        if (!child) continue;
        Move move;
        if (!parse_move(board, child->san, &move)) continue;
        std::printf("(0x%016llx, %2d, %2d, %d),\n", static_cast<unsigned long long>(board->hash),
                    move.src, move.dst, child->count);
        Undo undo;
        do_move(board, &move, &undo);
        node_visit(child, board);
        undo_move(board, &move, &undo);
    }
}

void node_print(const Node *node) {
    std::printf("%d, %d, %d, %d\n", node->white_wins, node->draws, node->black_wins, node->count);
    int total = children_total(node);
    for (const Node *child : node->children) {
        if (!child) continue;
        std::printf("%8s [%3d%% %3d%% %3d%%] %3d%% %d\n", child->san,
                    percent(child->white_wins, child->count), percent(child->draws, child->count),
                    percent(child->black_wins, child->count), percent(child->count, total),
                    child->count);
    }
}

void node_free(Node *node) {
    if (!node) return;
    for (Node *child : node->children) node_free(child);
    std::free(node);
}
