// SPDX-License-Identifier: GPL-3.0-or-later
// The review of a game: every position's score for White, and each move
// judged by how much of the mover's winning chances it gave away.
import { isMate } from './info.js';

// A drop in winning chances (on the -1..1 scale) from here on marks a move;
// the same steps as lichess's game review.
export const MARKS = [
  { mark: 'blunder', drop: 0.3, sign: '??' },
  { mark: 'mistake', drop: 0.2, sign: '?' },
  { mark: 'inaccuracy', drop: 0.1, sign: '?!' },
];

// White's winning chances from -1 (lost) to 1 (won) for a score for White in
// cp: a logistic curve of the score held within ±10 pawns; a mate is ±1.
export function winningChances(cp) {
  if (isMate(cp)) return cp > 0 ? 1 : -1;
  const held = Math.max(-1000, Math.min(1000, cp));
  return 2 / (1 + Math.exp(-0.00368208 * held)) - 1;
}

// The mark of a move by `white` (true for White) from a position scored
// `before` to one scored `after` (both for White, in cp): 'blunder',
// 'mistake', 'inaccuracy' or null, with the drop in the mover's chances.
export function moveMark(before, after, white) {
  const sign = white ? 1 : -1;
  const drop = sign * (winningChances(before) - winningChances(after));
  const found = MARKS.find((m) => drop >= m.drop - 1e-9);
  return { mark: found ? found.mark : null, drop };
}

// Judges a reviewed game: `scores[i]` is the score for White of the
// position after i moves (0 the start), `best[i]` the engine's best move
// there and `played[i]` the move played from there (both SAN), `whiteFirst`
// whether White made the first move. Returns one entry per move: { ply,
// mark, drop, best }, `best` only for a marked move the engine would not
// have played.
export function reviewMarks(scores, best, played, whiteFirst) {
  const out = [];
  for (let ply = 1; ply < scores.length; ply++) {
    const white = whiteFirst === (ply % 2 === 1);
    const { mark, drop } = moveMark(scores[ply - 1], scores[ply], white);
    const better = mark && best[ply - 1] && best[ply - 1] !== played[ply - 1] ? best[ply - 1] : null;
    out.push({ ply, mark, drop, best: better });
  }
  return out;
}

// The graph's points: for each position (x = its ply) White's chances
// mapped to y from 0 (top, White wins) to `height` (bottom, Black wins).
export function reviewPoints(scores, width, height) {
  const n = Math.max(1, scores.length - 1);
  return scores.map((cp, ply) => ({
    ply,
    x: (ply * width) / n,
    y: ((1 - winningChances(cp)) * height) / 2,
  }));
}
