// SPDX-License-Identifier: GPL-3.0-or-later
// PGN as people have it: a file of many games, each with its tags, comments,
// annotation glyphs (NAGs, and `!`, `?` and the like written after a move)
// and variations, read into the page's move tree and written back from it.
// chessops reads the text; the moves are replayed here by the game's rules
// (the usual game or Chess960), so that every node holds its coordinate text
// as the engine writes it and its SAN.
import { makeFen } from 'chessops/fen';
import { emptyHeaders, parsePgn, startingPosition } from 'chessops/pgn';
import { makeSan, parseSan } from 'chessops/san';
import { makeSquare, makeUci } from 'chessops/util';
import { treeAdd, treeCreate } from './tree.js';

export const STANDARD_START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// The glyphs of the NAGs a player meets; others are written `$N`.
export const NAG_GLYPHS = {
  1: '!',
  2: '?',
  3: '!!',
  4: '??',
  5: '!?',
  6: '?!',
  7: '□',
  10: '=',
  13: '∞',
  14: '⩲',
  15: '⩱',
  16: '±',
  17: '∓',
  18: '+−',
  19: '−+',
  22: '⨀',
  32: '⟳',
  36: '→',
  40: '↑',
  132: '⇆',
  146: 'N',
};
export const nagGlyph = (nag) => NAG_GLYPHS[nag] || `$${nag}`;

// What looks like a move in SAN (castling, a piece move, a pawn move, a
// promotion), whatever its check sign; anything else is text that does not
// read as PGN.
const SAN_SHAPE = /^([NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](=?[NBRQ])?|O-O(-O)?|0-0(-0)?|--)[+#]?$/;

// Whether `headers` (a Map or an object) name Chess960.
const isChess960 = (variant) => /^(chess\s*960|fischerandom|fischer random)$/i.test(variant || '');

// The first word of the movetext of `text` that is no move, move number,
// NAG, result or bracket (chessops passes over such words): { word, line },
// or null when every word reads.
function unreadWord(text) {
  const lines = String(text).split(/\r?\n/);
  let inComment = false;
  for (let i = 0; i < lines.length; i++) {
    let line = lines[i];
    if (!inComment && (/^\s*\[/.test(line) || /^%/.test(line))) continue;
    let rest = '';
    for (let k = 0; k < line.length; k++) {
      const c = line[k];
      if (inComment) {
        if (c === '}') inComment = false;
        continue;
      }
      if (c === '{') inComment = true;
      else if (c === ';') break;
      else rest += c;
    }
    line = rest.replace(/[()]/g, ' ');
    for (const word of line.split(/\s+/)) {
      if (!word) continue;
      if (/^(\d+\.+|\$\d+|1-0|0-1|1\/2-1\/2|\*|[!?]+)$/.test(word)) continue;
      const move = word.replace(/^\d+\.+/, '').replace(/[!?]+$/, '');
      if (move === '' || SAN_SHAPE.test(move.replace(/0/g, 'O'))) continue;
      return { word, line: i + 1 };
    }
  }
  return null;
}

// Reads every game of `text`: { games: [{ headers, game }] } where `headers`
// are the tags the game has (name to value, in order) and `game` chessops's
// parsed game, or { error } when the text holds no game.
export function pgnGames(text) {
  if (!String(text).trim()) return { error: 'the PGN box is empty' };
  const unread = unreadWord(text);
  if (unread) return { error: `cannot read it at line ${unread.line}: ${unread.word} is not a move` };
  const parsed = parsePgn(String(text), emptyHeaders);
  const games = parsed
    .filter((g) => g.headers.size || g.moves.children.length || g.comments?.length)
    .map((game) => ({ headers: Object.fromEntries(game.headers), game }));
  if (!games.length) return { error: 'cannot read it: no game found' };
  return { games };
}

// The coordinate text of chessops's move `m` on `pos`: a castle is the king
// taking its own rook in Chess960, the king's two-square step otherwise.
function uciOf(pos, m, chess960) {
  if (chess960 || !('from' in m)) return makeUci(m);
  const piece = pos.board.get(m.from);
  const target = pos.board.get(m.to);
  if (piece?.role === 'king' && target?.role === 'rook' && target.color === piece.color) {
    const rank = makeSquare(m.from)[1];
    return `${makeSquare(m.from)}${m.to > m.from ? 'g' : 'c'}${rank}`;
  }
  return makeUci(m);
}

// One game read into a move tree: { tree, fen, variant, headers } with every
// variation, comment and NAG kept, or { error } naming the first move that
// is not legal (or not a move at all).
export function pgnGameTree(entry) {
  const { game, headers } = entry;
  const variant = isChess960(headers.Variant) ? 'chess960' : 'standard';
  if (headers.Variant && variant === 'standard' && !/^(standard|chess)$/i.test(headers.Variant))
    return { error: `the variant ${headers.Variant} is not played here` };
  const start = startingPosition(game.headers);
  if (start.isErr) return { error: `bad FEN tag (${start.error.message})` };
  const fen = makeFen(start.value.toSetup());
  const tree = treeCreate(fen);
  tree.comment = (game.comments || []).join(' ');
  let error = null;
  const chess960 = variant === 'chess960';
  const walk = (pgnNode, treeNode, pos) => {
    for (const child of pgnNode.children) {
      if (error) return;
      const { san, comments, startingComments, nags } = child.data;
      const m = parseSan(pos, san.replace(/0/g, 'O'));
      if (!m) {
        error = `illegal move ${san}`;
        return;
      }
      const uci = uciOf(pos, m, chess960);
      const next = pos.clone();
      const written = makeSan(pos, m);
      next.play(m);
      const node = treeAdd(tree, treeNode, uci, written, (comments || []).join(' '));
      node.nags = [...(nags || [])];
      node.before = (startingComments || []).join(' ');
      walk(child, node, next);
    }
  };
  walk(game.moves, tree.root, start.value);
  if (error) return { error };
  return { tree, fen, variant, headers };
}

// The first game of `text`, read into a tree.
export function pgnReadTree(text) {
  const read = pgnGames(text);
  if (read.error) return read;
  return pgnGameTree(read.games[0]);
}

// A tag's value written in quotes.
const quoted = (value) => `"${String(value).replace(/["\\]/g, '\\$&')}"`;

// A comment as PGN holds it: braces inside it would end it early.
const commentText = (text) => `{ ${text.replace(/[{}]/g, '')} }`;

// The game as PGN: its tags (`headers`, in order; a start other than the
// usual one adds SetUp and FEN, a Chess960 game its Variant), then the
// tree's moves with their NAGs, comments and variations, and `result`.
export function pgnWriteTree(headers, tree, variant = 'standard', result = headers.Result || '*') {
  const tags = { ...headers };
  if (variant === 'chess960') tags.Variant = 'Chess960';
  if (tree.fen !== STANDARD_START || variant === 'chess960') {
    tags.SetUp = '1';
    tags.FEN = tree.fen;
  }
  const lines = Object.entries(tags).map(([k, v]) => `[${k} ${quoted(v)}]`);
  const fields = tree.fen.split(/\s+/);
  const blackStarts = fields[1] === 'b';
  const firstNumber = Number(fields[5]) || 1;
  const numberOf = (ply) => {
    const index = ply - 1 + (blackStarts ? 1 : 0);
    return { number: firstNumber + Math.floor(index / 2), white: index % 2 === 0 };
  };
  const words = [];
  if (tree.comment) words.push(commentText(tree.comment));
  const moveWords = (node, forceNumber) => {
    if (node.before) words.push(commentText(node.before));
    const { number, white } = numberOf(node.ply);
    if (white) words.push(`${number}.`);
    else if (forceNumber) words.push(`${number}...`);
    words.push(node.san);
    for (const nag of node.nags || []) words.push(`$${nag}`);
    if (node.comment) words.push(commentText(node.comment));
  };
  // A line from `first` on: after each move come the side lines that
  // replace it, each in brackets.
  const line = (first) => {
    let forceNumber = true;
    for (let node = first; node; node = node.children[0] || null) {
      moveWords(node, forceNumber || !!node.before);
      forceNumber = !!node.comment;
      const siblings = node.parent.children;
      if (siblings[0] !== node || siblings.length < 2) continue;
      for (const side of siblings.slice(1)) {
        words.push('(');
        line(side);
        words.push(')');
      }
      forceNumber = true;
    }
  };
  if (tree.root.children.length) line(tree.root.children[0]);
  words.push(result);
  // Lines of at most 80 characters, brackets kept beside their moves.
  const text = [];
  let current = '';
  for (const word of words.join(' ').replace(/\( /g, '(').replace(/ \)/g, ')').split(' ')) {
    if (current && current.length + 1 + word.length > 80) {
      text.push(current);
      current = word;
    } else current = current ? `${current} ${word}` : word;
  }
  if (current) text.push(current);
  return `${lines.join('\n')}\n\n${text.join('\n')}\n`;
}
