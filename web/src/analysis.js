// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of one position: the engine's lines (one per "multipv"),
// the evaluation gauge's share for White and the arrows of the lines' first
// moves.
import { isMate, whiteCp } from './info.js';
import { sanMoves } from './rules.js';

// An analysis of `fen` (in `variant`, 'standard' or 'chess960') with
// `count` lines, none heard yet.
export function analysisCreate(fen, count, variant = 'standard') {
  const white = fen.split(/\s+/)[1] === 'w';
  return { fen, variant, white, count, lines: [], depth: 0, nodes: null, time: null };
}

// Takes in one parsed info line (info.js's infoParse). A line the engine
// could not finish (a bound) keeps the last exact one. Returns whether the
// shown lines changed.
export function analysisAdd(analysis, info) {
  const k = info.multipv;
  if (!info.pv.length || k < 1 || k > analysis.count) return false;
  if (info.bound && analysis.lines[k - 1]) return false;
  const moves = sanMoves(analysis.fen, info.pv, analysis.variant);
  if (!moves.length) return false;
  analysis.lines[k - 1] = { depth: info.depth, cp: info.cp, moves };
  if (k === 1) {
    analysis.depth = info.depth;
    analysis.nodes = info.nodes;
    analysis.time = info.time;
  }
  return true;
}

// The best line's score for White, or null before the first line.
export function analysisWhiteCp(analysis) {
  const best = analysis.lines[0];
  return best ? whiteCp(best.cp, analysis.white) : null;
}

// White's winning chances from 0 to 1 for a score for White in cp: a
// logistic curve through 0.5 at 0.00, about 0.67 at +2.00, 0.85 at +5.00;
// a mate is 1 or 0.
export function winningShare(cp) {
  if (isMate(cp)) return cp > 0 ? 1 : 0;
  return 1 / (1 + Math.exp(-0.00368208 * cp));
}

// The arrows of the lines' first moves, for chessground's shapes: the best
// line's boldest, each later one fainter and thinner. A move that two lines
// share gets the better line's arrow only.
export function analysisArrows(analysis) {
  const shapes = [];
  const seen = new Set();
  analysis.lines.forEach((line, i) => {
    if (!line) return;
    const uci = line.moves[0].uci;
    if (seen.has(uci)) return;
    seen.add(uci);
    const shape = { orig: uci.slice(0, 2), dest: uci.slice(2, 4), brush: i === 0 ? 'green' : 'paleGreen' };
    if (i > 0) shape.modifiers = { lineWidth: Math.max(4, 12 - 2 * i) };
    shapes.push(shape);
  });
  return shapes;
}
