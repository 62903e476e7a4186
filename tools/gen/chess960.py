# SPDX-License-Identifier: GPL-3.0-or-later
"""Chess960 start positions by their standard number, 0-959 (518 is the
usual start), for the generators and match scripts of the project."""


def back_rank(number):
    """Returns the eight white pieces of start `number` from a to h, 'RNBQKBNR' for 518."""
    if not 0 <= number <= 959:
        raise ValueError(f"no Chess960 start numbered {number}")
    rank = [None] * 8
    n, light = divmod(number, 4)
    rank[2 * light + 1] = "B"  # b, d, f or h
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"  # a, c, e or g
    n, queen = divmod(n, 6)
    empty = [f for f in range(8) if rank[f] is None]
    rank[empty[queen]] = "Q"
    # The ten ways to put two knights on the five squares left, in order.
    knights = [(a, b) for a in range(5) for b in range(a + 1, 5)][n]
    empty = [f for f in range(8) if rank[f] is None]
    for i in knights:
        rank[empty[i]] = "N"
    # Rook, king, rook on the three squares left: the king between its rooks.
    for f, piece in zip([f for f in range(8) if rank[f] is None], "RKR"):
        rank[f] = piece
    return "".join(rank)


def start_fen(number):
    """Returns the X-FEN of start `number`; its rooks are the outermost, so KQkq."""
    white = back_rank(number)
    return f"{white.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{white} w KQkq - 0 1"


if __name__ == "__main__":
    import sys

    for arg in sys.argv[1:]:
        print(start_fen(int(arg)))
