// SPDX-License-Identifier: GPL-3.0-or-later
// The game's rules, behind a narrow interface: a position built from a start
// FEN and moves, its legal moves, a move played on it, its FEN, SAN and the
// game's end (PGN is pgn.js's). chess.js keeps them for the usual game,
// rules960.js (chessops) for Chess960.
import { Chess, validateFen } from 'chess.js';
import {
  c960CanMate,
  c960Create,
  c960Dests,
  c960End,
  c960Fen,
  c960InCheck,
  c960Moves,
  c960Piece,
  c960Play,
  c960Turn,
  c960Undo,
} from './rules960.js';

export const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// Where each castling right's king and rook must stand.
const CASTLING_HOME = { K: ['e1', 'h1'], Q: ['e1', 'a1'], k: ['e8', 'h8'], q: ['e8', 'a8'] };

// Reads a FEN as the engine's strict reader would take it: fields apart by
// any blanks (tabs and no-break spaces included), four or six of them. Returns
// { fen } with the position written out again (the text the engine is sent)
// or { error } saying why it is not a position to play from: malformed, more
// than sixteen men of a colour, a castling right without its king and rook at
// home, or the side not to move in check.
export function fenCheck(text) {
  const fields = String(text).trim().split(/\s+/u);
  if (fields.length === 4) fields.push('0', '1');
  if (fields.length !== 6) return { error: 'a FEN has four or six fields' };
  if (!/^\d+$/.test(fields[4]) || !/^\d+$/.test(fields[5]))
    return { error: 'the move counters must be numbers' };
  const fen = fields.join(' ');
  const check = validateFen(fen);
  if (!check.ok) return { error: check.error.replace(/^Invalid FEN: /, '') };
  const pos = new Chess(fen);
  const men = { w: 0, b: 0 };
  for (const row of pos.board()) for (const square of row) if (square) men[square.color]++;
  for (const [color, name] of [
    ['w', 'White'],
    ['b', 'Black'],
  ])
    if (men[color] > 16) return { error: `${name} has ${men[color]} men, more than 16` };
  if (fields[2] !== '-') {
    if (!/^K?Q?k?q?$/.test(fields[2])) return { error: `castling rights ${fields[2]} are not KQkq` };
    for (const right of fields[2]) {
      const [kingAt, rookAt] = CASTLING_HOME[right];
      const color = right === right.toUpperCase() ? 'w' : 'b';
      const king = pos.get(kingAt);
      const rook = pos.get(rookAt);
      if (
        !king ||
        king.type !== 'k' ||
        king.color !== color ||
        !rook ||
        rook.type !== 'r' ||
        rook.color !== color
      )
        return { error: `castling right ${right} needs the king on ${kingAt} and a rook on ${rookAt}` };
    }
  }
  const mover = pos.turn();
  const other = mover === 'w' ? 'b' : 'w';
  const [theirKing] = pos.findPiece({ type: 'k', color: other });
  if (pos.isAttacked(theirKing, mover)) return { error: 'the side not to move is in check' };
  return { fen: pos.fen() };
}

// Why `fen` is not a position to play from, or null when it is one.
export function fenError(fen) {
  return fenCheck(fen).error || null;
}

// The position after `moves` (coordinate texts, "e2e4", "e7e8q") from
// `fen` in `variant` ('standard' or 'chess960'); null when one of them is
// not legal. The position keeps its history, so that repetitions count.
export function positionAt(fen, moves = [], variant = 'standard') {
  const pos = variant === 'chess960' ? c960Create(fen) : new Chess(fen);
  if (!pos) return null;
  for (const uci of moves) if (!positionPlay(pos, uci)) return null;
  return pos;
}

// Plays `move` ("e7e8q", or { from, to, promotion }) on `pos`; returns
// { uci, san, from, to }, or null (and `pos` unchanged) when it is not legal.
export function positionPlay(pos, move) {
  if (pos.chess960) return c960Play(pos, move);
  const m = typeof move === 'string' ? uciMove(move) : move;
  let played;
  try {
    played = pos.move({ from: m.from, to: m.to, promotion: m.promotion });
  } catch {
    return null;
  }
  return { uci: played.lan, san: played.san, from: played.from, to: played.to };
}

// Takes the last move back; false when there was none.
export function positionUndo(pos) {
  if (pos.chess960) return c960Undo(pos);
  return pos.undo() !== null;
}

export const positionFen = (pos) => (pos.chess960 ? c960Fen(pos) : pos.fen());
export const positionTurn = (pos) => (pos.chess960 ? c960Turn(pos) : pos.turn()); // 'w' or 'b'
export const positionInCheck = (pos) => (pos.chess960 ? c960InCheck(pos) : pos.inCheck());

// The piece on `square` as { type, color } ('p', 'w'), or null.
export function positionPiece(pos, square) {
  if (pos.chess960) return c960Piece(pos, square);
  return pos.get(square) || null;
}

// The legal moves as a map from a square to the squares its piece reaches.
export function positionDests(pos) {
  if (pos.chess960) return c960Dests(pos);
  const map = new Map();
  for (const m of pos.moves({ verbose: true })) {
    if (!map.has(m.from)) map.set(m.from, []);
    map.get(m.from).push(m.to);
  }
  return map;
}

// A move typed by a player, in SAN ("Nf3", "exd5", "e8=Q", "O-O", "0-0",
// check signs and "!?" allowed) or as coordinates ("g1f3", "e7e8q"): its
// coordinate text when it names exactly one legal move, else null.
export function positionParseMove(pos, text) {
  const typed = String(text)
    .trim()
    .replace(/[+#!?]+$/, '');
  if (!typed) return null;
  const moves = pos.chess960
    ? c960Moves(pos)
    : pos.moves({ verbose: true }).map((m) => ({ uci: m.lan, san: m.san }));
  const coords = typed.toLowerCase();
  if (/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(coords)) {
    const found = moves.filter((m) => m.uci === coords);
    if (found.length === 1) return found[0].uci;
    // A castle typed as the king's two-square step, in Chess960 too.
    const castle = moves.find(
      (m) =>
        /^O-O/.test(m.san) &&
        m.uci.slice(0, 2) === coords.slice(0, 2) &&
        ((coords[2] > coords[0] && m.san === 'O-O') || (coords[2] < coords[0] && m.san === 'O-O-O')),
    );
    return castle && Math.abs(coords.charCodeAt(2) - coords.charCodeAt(0)) === 2 ? castle.uci : null;
  }
  const san = typed.replace(/0/g, 'O').replace(/=?([QRBN])$/i, (_, p) => `=${p.toUpperCase()}`);
  const bare = (s) => s.replace(/[+#]+$/, '');
  const found = moves.filter(
    (m) => bare(m.san) === san || bare(m.san).replace('=', '') === san.replace('=', ''),
  );
  return found.length === 1 ? found[0].uci : null;
}

// Whether a pawn of the side to move going from `from` to `to` promotes.
export function isPromotion(pos, from, to) {
  const piece = positionPiece(pos, from);
  return !!piece && piece.type === 'p' && (to[1] === '8' || to[1] === '1');
}

// A coordinate text as { from, to, promotion }.
export function uciMove(uci) {
  return { from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] };
}

// The moves `ucis` from `fen` (in `variant`) as SAN, each with its move
// number and side: [{ uci, san, number, white }]; stops at the first move
// that is not legal.
export function sanMoves(fen, ucis, variant = 'standard') {
  const pos = positionAt(fen, [], variant);
  const fields = fen.trim().split(/\s+/);
  let number = Number(fields[5]) || 1;
  const out = [];
  for (const uci of ucis) {
    const white = positionTurn(pos) === 'w';
    const played = positionPlay(pos, uci);
    if (!played) break;
    out.push({ uci: played.uci, san: played.san, number, white });
    if (!white) number++;
  }
  return out;
}

// Whether the side `color` ('w' or 'b') can still mate with what it has, as
// far as a fallen flag is judged: a lone king, or a king with one knight or
// one bishop, cannot; anything else can.
export function canMate(pos, color) {
  if (pos.chess960) return c960CanMate(pos, color);
  let minors = 0;
  for (const row of pos.board()) {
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
export function gameEnd(pos, flagged) {
  const end = pos.chess960 ? c960End(pos) : boardEnd(pos);
  if (end) return end;
  if (flagged) {
    const other = flagged === 'w' ? 'b' : 'w';
    if (!canMate(pos, other)) return { result: '1/2-1/2', reason: 'flag fell, no mating material' };
    return { result: flagged === 'w' ? '0-1' : '1-0', reason: 'flag fell' };
  }
  return null;
}

// The end of a standard game by the board's rules, or null.
function boardEnd(pos) {
  if (pos.isCheckmate()) {
    return pos.turn() === 'w'
      ? { result: '0-1', reason: 'checkmate' }
      : { result: '1-0', reason: 'checkmate' };
  }
  if (pos.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
  if (pos.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
  if (pos.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'threefold repetition' };
  if (pos.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'fifty-move rule' };
  return null;
}

// The FEN after each of the moves `ucis` from `fen`, as far as they are
// legal: one FEN a move.
export function fensAfter(fen, ucis, variant = 'standard') {
  const pos = positionAt(fen, [], variant);
  const out = [];
  for (const uci of ucis) {
    if (!positionPlay(pos, uci)) break;
    out.push(positionFen(pos));
  }
  return out;
}

// Whether the game at `pos` has ended by a rule of the board (mate,
// stalemate, a draw), with no clock involved.
export const positionOver = (pos) => gameEnd(pos, null) !== null;
