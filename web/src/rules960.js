// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of Chess960 games, which chess.js does not know, with chessops:
// the same functions rules.js gives for the standard game, on a position
// that keeps its own history (for repetitions and take-backs). A castling
// move is the king taking its own rook, as text ("e1h1") and on the board,
// and SAN writes it O-O or O-O-O.
import { Chess, normalizeMove } from 'chessops/chess';
import { chessgroundDests } from 'chessops/compat';
import { makeFen, parseFen } from 'chessops/fen';
import { makeSan } from 'chessops/san';
import { makeSquare, makeUci, parseSquare, parseUci } from 'chessops/util';

const ROLE = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' };
const LETTER = { pawn: 'p', knight: 'n', bishop: 'b', rook: 'r', queen: 'q', king: 'k' };

// The back rank of Chess960 start `n` (0-959) in the standard numbering, as
// piece letters from the a-file: the light-squared bishop from n mod 4, the
// dark-squared one from the next base-4 digit, the queen on one of the six
// squares left, the knights on one of the ten pairs of the five left, and
// rook, king, rook on the last three. 518 is the usual start.
export function chess960BackRank(n) {
  const rank = Array(8).fill(null);
  let rest = n;
  rank[2 * (rest % 4) + 1] = 'B';
  rest = Math.floor(rest / 4);
  rank[2 * (rest % 4)] = 'B';
  rest = Math.floor(rest / 4);
  const free = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
  rank[free()[rest % 6]] = 'Q';
  rest = Math.floor(rest / 6);
  const PAIRS = [
    [0, 1],
    [0, 2],
    [0, 3],
    [0, 4],
    [1, 2],
    [1, 3],
    [1, 4],
    [2, 3],
    [2, 4],
    [3, 4],
  ];
  const open = free();
  for (const i of PAIRS[rest]) rank[open[i]] = 'N';
  const last = free();
  ['R', 'K', 'R'].forEach((p, i) => (rank[last[i]] = p));
  return rank.join('');
}

// The FEN of Chess960 start `n`.
export function chess960Fen(n) {
  const white = chess960BackRank(n);
  return `${white.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${white} w KQkq - 0 1`;
}

// The key of a position for repetitions: placement, side, rights, en passant.
const keyOf = (pos) => makeFen(pos.toSetup()).split(' ').slice(0, 4).join(' ');

// The position of `fen`, or null when chessops refuses it.
export function c960Create(fen) {
  const setup = parseFen(fen);
  if (setup.isErr) return null;
  const pos = Chess.fromSetup(setup.value);
  if (pos.isErr) return null;
  return { chess960: true, pos: pos.value, before: [], keys: [keyOf(pos.value)] };
}

function moveOf(move) {
  if (typeof move === 'string') return parseUci(move);
  const from = parseSquare(move.from);
  const to = parseSquare(move.to);
  if (from === undefined || to === undefined) return undefined;
  return move.promotion ? { from, to, promotion: ROLE[move.promotion] } : { from, to };
}

// Plays `move` ("e1h1", or { from, to, promotion }); returns { uci, san,
// from, to } or null (the position unchanged) when it is not legal. A king's
// step of two squares toward a castling rook (e1g1 from the usual start) is
// that castle, and is written as the king taking the rook.
export function c960Play(p, move) {
  const given = moveOf(move);
  if (!given) return null;
  const m = normalizeMove(p.pos, given);
  if (!p.pos.isLegal(m)) return null;
  const san = makeSan(p.pos, m);
  p.before.push(p.pos.clone());
  p.pos.play(m);
  p.keys.push(keyOf(p.pos));
  return { uci: makeUci(m), san, from: makeSquare(m.from), to: makeSquare(m.to) };
}

// Takes the last move back; false when there was none.
export function c960Undo(p) {
  if (!p.before.length) return false;
  p.pos = p.before.pop();
  p.keys.pop();
  return true;
}

export const c960Fen = (p) => makeFen(p.pos.toSetup());
export const c960Turn = (p) => (p.pos.turn === 'white' ? 'w' : 'b');
export const c960InCheck = (p) => p.pos.isCheck();
export const c960Dests = (p) => chessgroundDests(p.pos, { chess960: true });

// Every legal move as { uci, san }, a castle as the king taking its rook.
export function c960Moves(p) {
  const out = [];
  for (const [from, tos] of p.pos.allDests()) {
    for (const to of tos) {
      const piece = p.pos.board.get(from);
      const last = p.pos.turn === 'white' ? 7 : 0;
      const promotes = piece.role === 'pawn' && Math.floor(to / 8) === last;
      for (const promotion of promotes ? ['queen', 'rook', 'bishop', 'knight'] : [undefined]) {
        const m = promotion ? { from, to, promotion } : { from, to };
        out.push({ uci: makeUci(m), san: makeSan(p.pos, m) });
      }
    }
  }
  return out;
}

// The piece on `square` as { type, color } ('p', 'w'), or null.
export function c960Piece(p, square) {
  const piece = p.pos.board.get(parseSquare(square));
  return piece ? { type: LETTER[piece.role], color: piece.color === 'white' ? 'w' : 'b' } : null;
}

// Whether `color` ('w' or 'b') has more than a lone king or a king and one
// minor piece.
export function c960CanMate(p, color) {
  const side = color === 'w' ? 'white' : 'black';
  const board = p.pos.board;
  const count = (role) => board.pieces(side, role).size();
  if (count('pawn') || count('rook') || count('queen')) return true;
  return count('knight') + count('bishop') >= 2;
}

// The game's end by the board's rules, or null: as rules.js's gameEnd
// without the clock.
export function c960End(p) {
  if (p.pos.isCheckmate()) return { result: p.pos.turn === 'white' ? '0-1' : '1-0', reason: 'checkmate' };
  if (p.pos.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
  if (p.pos.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
  const key = p.keys.at(-1);
  if (p.keys.filter((k) => k === key).length >= 3)
    return { result: '1/2-1/2', reason: 'threefold repetition' };
  if (p.pos.halfmoves >= 100) return { result: '1/2-1/2', reason: 'fifty-move rule' };
  return null;
}
