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
// A mate stands `margin` inside the edge, so that its point and its mark are
// drawn whole; every other point keeps its place on the same scale.
export function reviewPoints(scores, width, height, margin = 0) {
  const n = Math.max(1, scores.length - 1);
  const inner = height - 2 * margin;
  return scores.map((cp, ply) => ({
    ply,
    x: margin + (ply * (width - 2 * margin)) / n,
    y: margin + ((1 - winningChances(cp)) * inner) / 2,
    mate: isMate(cp) ? (cp > 0 ? 1 : -1) : 0,
  }));
}

// A move's accuracy in per cent from the mover's winning percentage before
// and after it (0-100 each), by lichess's curve: 100 for a move that loses
// nothing, falling by about a third for ten points lost.
export function moveAccuracy(winBefore, winAfter) {
  const lost = Math.max(0, winBefore - winAfter);
  return Math.max(0, Math.min(100, 103.1668 * Math.exp(-0.04354 * lost) - 3.1669));
}

// A score for White held within ±10 pawns, a mate as ±10 pawns: the
// centipawns that a move's loss counts.
const heldCp = (cp) => (isMate(cp) ? (cp > 0 ? 1000 : -1000) : Math.max(-1000, Math.min(1000, cp)));

// Each side's figures over a reviewed game (`scores[i]` White's score in cp
// after ply i): { w, b }, each { moves, accuracy, acpl }, the mean of its
// moves' accuracies (per cent) and its average centipawn loss; null figures
// for a side that made no move.
export function reviewFigures(scores, whiteFirst) {
  const sides = { w: { moves: 0, accuracy: 0, loss: 0 }, b: { moves: 0, accuracy: 0, loss: 0 } };
  for (let ply = 1; ply < scores.length; ply++) {
    const white = whiteFirst === (ply % 2 === 1);
    const sign = white ? 1 : -1;
    const side = sides[white ? 'w' : 'b'];
    const winBefore = 50 + 50 * sign * winningChances(scores[ply - 1]);
    const winAfter = 50 + 50 * sign * winningChances(scores[ply]);
    side.moves++;
    side.accuracy += moveAccuracy(winBefore, winAfter);
    side.loss += Math.max(0, sign * (heldCp(scores[ply - 1]) - heldCp(scores[ply])));
  }
  const figures = (s) => ({
    moves: s.moves,
    accuracy: s.moves ? s.accuracy / s.moves : null,
    acpl: s.moves ? s.loss / s.moves : null,
  });
  return { w: figures(sides.w), b: figures(sides.b) };
}
