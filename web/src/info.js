// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's info lines as the page reads them: depth, line number,
// score, nodes, time and principal variation; scores and counts as text.
import { sanMoves } from './rules.js';

// The engine prints a mate as a "cp" score near MATE: MATE minus the plies
// to the mate, from the mover's side.
export const MATE = 100000;
export const MATE_BOUND = 99901; // |cp| from here on is a mate within 99 plies

// Reads "info depth D [multipv K] score cp S nodes N time T pv m1 m2 ..."
// into { depth, multipv, cp, bound, nodes, time, pv: [...] }; a "score mate
// M" becomes the cp the engine would print for it; `bound` is 'lower',
// 'upper' or null. Null for a line without a depth and a score (an "info
// string" line, say).
export function infoParse(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info') return null;
  const info = { depth: null, multipv: 1, cp: null, bound: null, nodes: null, time: null, pv: [] };
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'depth') info.depth = Number(words[++i]);
    else if (word === 'multipv') info.multipv = Number(words[++i]);
    else if (word === 'score' && words[i + 1] === 'cp') {
      info.cp = Number(words[i + 2]);
      i += 2;
    } else if (word === 'score' && words[i + 1] === 'mate') {
      const moves = Number(words[i + 2]);
      info.cp = moves > 0 ? MATE - (2 * moves - 1) : -(MATE - 2 * -moves);
      i += 2;
    } else if (word === 'lowerbound') info.bound = 'lower';
    else if (word === 'upperbound') info.bound = 'upper';
    else if (word === 'nodes') info.nodes = Number(words[++i]);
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

// A score from the mover's side (`whiteToMove` says who that is) as White's.
export const whiteCp = (cp, whiteToMove) => (whiteToMove ? cp : -cp);

// Whether a cp score is a mate.
export const isMate = (cp) => Math.abs(cp) >= MATE_BOUND;

// The score for White: pawns with two decimals and a sign ("+0.35",
// "-1.20", "0.00"), or a mate as "#3" (White mates in 3) and "#-3" (Black
// mates). `cp` is from the mover's side, `whiteToMove` says who that is.
export function scoreText(cp, whiteToMove) {
  const white = whiteCp(cp, whiteToMove);
  if (isMate(white)) {
    const moves = Math.ceil((MATE - Math.abs(white)) / 2);
    return white > 0 ? `#${moves}` : `#-${moves}`;
  }
  if (white === 0) return '0.00';
  return `${white > 0 ? '+' : '-'}${(Math.abs(white) / 100).toFixed(2)}`;
}

// Nodes per second from the line's nodes and milliseconds; null before the
// first millisecond.
export function npsOf(nodes, ms) {
  if (!ms || ms <= 0 || nodes === null) return null;
  return Math.round((nodes * 1000) / ms);
}

// A count with a unit for the panel: 950, 12.3k, 4.56M.
export function countText(n) {
  if (n === null || n === undefined) return '-';
  if (n < 1000) return String(n);
  if (n < 1e6) return `${(n / 1000).toFixed(1)}k`;
  return `${(n / 1e6).toFixed(2)}M`;
}

// The principal variation as SAN from `fen`, numbered ("12. Nf3 Nc6",
// "12... Nc6 13. Nf3"); stops at the first move that is not legal there.
export function pvSan(fen, pv) {
  return sanMoves(fen, pv)
    .map((m, i) => (m.white ? `${m.number}. ${m.san}` : i === 0 ? `${m.number}... ${m.san}` : m.san))
    .join(' ');
}

// Reads "option name N type spin default D min A max B" (or a check or
// combo) into { name, type, default, min, max, vars }; null for any other
// line. A name may have spaces ("Draw Rules"); `vars` are a combo's values.
export function optionParse(line) {
  const m = /^option name (.+?) type (\w+)(.*)$/.exec(line.trim());
  if (!m) return null;
  const option = { name: m[1], type: m[2], default: null, min: null, max: null, vars: [] };
  const words = m[3].trim().split(/\s+/);
  for (let i = 0; i + 1 < words.length; i += 2) {
    const [key, value] = [words[i], words[i + 1]];
    if (key === 'default') option.default = option.type === 'spin' ? Number(value) : value;
    else if (key === 'min') option.min = Number(value);
    else if (key === 'max') option.max = Number(value);
    else if (key === 'var') option.vars.push(value);
  }
  return option;
}

// The Elo of each of the page's eight levels within the engine's UCI_Elo
// range [min, max]: level 1 plays at min, each level a step of an eighth of
// the range above the last (full strength is the ninth step), rounded to 50
// and kept within the range.
export function levelElos(min, max) {
  const elos = [];
  for (let level = 1; level <= 8; level++) {
    const elo = Math.round((min + ((max - min) * (level - 1)) / 8) / 50) * 50;
    elos.push(Math.min(max, Math.max(min, elo)));
  }
  return elos;
}
