// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the engine's info lines for the analysis panel, and the game's
// own rules the engine does not know: the clock's fallen flag.
import { Chess } from 'chess.js';

// The engine prints a mate as a "cp" score near MATE: MATE minus the plies
// to the mate, from the mover's side.
export const MATE = 100000;
export const MATE_BOUND = 99901; // |cp| from here on is a mate within 99 plies

// Reads "info depth D score cp S nodes N time T pv m1 m2 ..." into
// { depth, cp, nodes, time, pv: [...] }; null for a line without a depth
// and a score (an "info string" line, say).
export function info_parse(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info') return null;
  const info = { depth: null, cp: null, nodes: null, time: null, pv: [] };
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'depth') info.depth = Number(words[++i]);
    else if (word === 'score' && words[i + 1] === 'cp') {
      info.cp = Number(words[i + 2]);
      i += 2;
    } else if (word === 'nodes') info.nodes = Number(words[++i]);
    else if (word === 'time') info.time = Number(words[++i]);
    else if (word === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    } else if (word === 'string') return null;
  }
  if (info.depth === null || info.cp === null || Number.isNaN(info.depth) || Number.isNaN(info.cp))
    return null;
  return info;
}

// The score for White: pawns with two decimals and a sign ("+0.35",
// "-1.20", "0.00"), or a mate as "#3" (White mates in 3) and "#-3" (Black
// mates). `cp` is from the mover's side, `whiteToMove` says who that is.
export function score_text(cp, whiteToMove) {
  const white = whiteToMove ? cp : -cp;
  if (Math.abs(white) >= MATE_BOUND) {
    const moves = Math.ceil((MATE - Math.abs(white)) / 2);
    return white > 0 ? `#${moves}` : `#-${moves}`;
  }
  if (white === 0) return '0.00';
  return `${white > 0 ? '+' : '-'}${(Math.abs(white) / 100).toFixed(2)}`;
}

// Nodes per second from the line's nodes and milliseconds; null before the
// first millisecond.
export function nps_of(nodes, ms) {
  if (!ms || ms <= 0 || nodes === null) return null;
  return Math.round((nodes * 1000) / ms);
}

// A count with a unit for the panel: 950, 12.3k, 4.56M.
export function count_text(n) {
  if (n === null || n === undefined) return '-';
  if (n < 1000) return String(n);
  if (n < 1e6) return `${(n / 1000).toFixed(1)}k`;
  return `${(n / 1e6).toFixed(2)}M`;
}

// The principal variation as SAN from `fen`, numbered ("12. Nf3 Nc6",
// "12... Nc6 13. Nf3"); stops at the first move that is not legal there.
export function pv_san(fen, pv) {
  const chess = new Chess(fen);
  const parts = [];
  for (let i = 0; i < pv.length; i++) {
    const text = pv[i];
    const number = chess.moveNumber();
    const white = chess.turn() === 'w';
    let move;
    try {
      move = chess.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    } catch {
      break;
    }
    if (white) parts.push(`${number}. ${move.san}`);
    else parts.push(i === 0 ? `${number}... ${move.san}` : move.san);
  }
  return parts.join(' ');
}

// Whether the side `color` ('w' or 'b') can still mate with what it has, as
// far as a fallen flag is judged: a lone king, or a king with one knight or
// one bishop, cannot; anything else can.
export function can_mate(chess, color) {
  let minors = 0;
  for (const row of chess.board()) {
    for (const square of row) {
      if (!square || square.color !== color || square.type === 'k') continue;
      if (square.type === 'n' || square.type === 'b') minors++;
      else return true;
    }
  }
  return minors >= 2;
}

// The game's end, or null while it goes on: { result: '1-0' | '0-1' |
// '1/2-1/2', reason }. `flagged` names the side ('w' or 'b') whose clock
// has run out, if any; a fallen flag against a side that cannot be mated is
// a draw.
export function game_end(chess, flagged) {
  if (chess.isCheckmate()) {
    return chess.turn() === 'w'
      ? { result: '0-1', reason: 'checkmate' }
      : { result: '1-0', reason: 'checkmate' };
  }
  if (chess.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
  if (chess.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
  if (chess.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'threefold repetition' };
  if (chess.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'fifty-move rule' };
  if (flagged) {
    const other = flagged === 'w' ? 'b' : 'w';
    if (!can_mate(chess, other))
      return { result: '1/2-1/2', reason: 'flag fell, no mating material' };
    return { result: flagged === 'w' ? '0-1' : '1-0', reason: 'flag fell' };
  }
  return null;
}

// A clock reading: "m:ss" from ten seconds on, "s.t" below.
export function clock_text(ms) {
  const t = Math.max(0, ms);
  if (t < 10000) return (Math.floor(t / 100) / 10).toFixed(1);
  const seconds = Math.ceil(t / 1000);
  const m = Math.floor(seconds / 60);
  const s = seconds % 60;
  return `${m}:${String(s).padStart(2, '0')}`;
}
