// SPDX-License-Identifier: GPL-3.0-or-later
// Opening names: the ECO code and name of a position, from the table the
// project generates from the lichess chess-openings data set
// (openingTable.js, by tools/gen/make-opening-names.mjs). A game is named by
// its last named position: walking back from the shown move until a
// position in the table is found, which names transpositions too.
import { Chess, normalizeMove } from 'chessops/chess';
import { makeFen, parseFen } from 'chessops/fen';
import { parseSan } from 'chessops/san';
import { parseUci } from 'chessops/util';
import { OPENING_TABLE } from './openingTable.js';

// The longest named line has fewer plies than this: later positions are
// not looked up.
const MOST_PLIES = 40;

let table = null;
function openingTable() {
  if (!table) {
    table = new Map();
    for (const line of OPENING_TABLE.split('\n')) {
      if (!line) continue;
      const [key, eco, name] = line.split('\t');
      table.set(key, { eco, name });
    }
  }
  return table;
}

const keyOf = (pos) => makeFen(pos.toSetup()).split(' ').slice(0, 4).join(' ');

// The opening of the position reached from `fen` by the moves of `path`
// (tree nodes, or anything with a `uci`): { eco, name } of the last named
// position on the way, or null. Chess960 games have no names.
export function openingOf(fen, path, variant = 'standard') {
  if (variant === 'chess960') return null;
  const setup = parseFen(fen);
  if (setup.isErr) return null;
  const start = Chess.fromSetup(setup.value);
  if (start.isErr) return null;
  const pos = start.value;
  const names = openingTable();
  let found = names.get(keyOf(pos)) || null;
  for (const node of path.slice(0, MOST_PLIES)) {
    const given = parseUci(node.uci);
    if (!given) break;
    // chessops takes a castle as the king taking its rook.
    const move = normalizeMove(pos, given);
    if (!pos.isLegal(move)) break;
    pos.play(move);
    found = names.get(keyOf(pos)) || found;
  }
  return found;
}

// The opening of a game read from a PGN (pgn.js's { game }): its main line's
// last named position, or '' (and for a game from another start).
export function openingOfGame(entry) {
  if (entry.headers.FEN || entry.headers.Variant) return '';
  const pos = Chess.default();
  const names = openingTable();
  let found = null;
  let plies = 0;
  for (const data of entry.game.moves.mainline()) {
    if (++plies > MOST_PLIES) break;
    const move = parseSan(pos, data.san);
    if (!move) break;
    pos.play(move);
    found = names.get(keyOf(pos)) || found;
  }
  return found ? `${found.eco} ${found.name}` : '';
}
