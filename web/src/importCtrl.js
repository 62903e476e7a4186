// SPDX-License-Identifier: GPL-3.0-or-later
// The import controller, behind the PGN and FEN boxes: a pasted PGN loaded
// for analysis with its headers kept, a pasted FEN played from, one message
// next to the box of what did not parse, and the headers of the game's PGN
// written out. Reading and writing PGN and FEN is rules.js's.
import { clockCreate } from './clock.js';
import { fenCheck, pgnRead } from './rules.js';
import { boardNewTree, boardShow } from './boardCtrl.js';
import { playNewGame } from './playCtrl.js';
import { reviewReset } from './reviewCtrl.js';
import { searchAbandon } from './searchCtrl.js';

// The import record: no game imported.
export function importState() {
  return { headers: null }; // the imported game's PGN headers
}

// The headers of the game's PGN: the page's own, or an imported game's.
export function importHeaders(app) {
  const { board: b, play: p } = app;
  const today = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  const headers = {
    Event: b.mode === 'analysis' ? 'Analysis' : 'Casual game',
    Site: 'Tarvolin in the browser',
    Date: `${today.getFullYear()}.${pad(today.getMonth() + 1)}.${pad(today.getDate())}`,
    White: p.player === 'w' ? 'Player' : 'Tarvolin',
    Black: p.player === 'b' ? 'Player' : 'Tarvolin',
    Result: p.over ? p.over.result : '*',
    TimeControl: p.control.id,
  };
  const imported = app.imported.headers;
  if (imported) Object.assign(headers, imported, { Result: imported.Result || '*' });
  if (p.over) headers.Termination = p.over.reason;
  return headers;
}

// One message at a time, next to the box it is about ('fen' or 'pgn').
function showError(app, box, text) {
  for (const [name, message] of [
    ['fen', app.el.fenError],
    ['pgn', app.el.pgnError],
  ]) {
    message.textContent = name === box ? text : '';
    message.hidden = name !== box || !text;
  }
}

// Plays from the FEN box's position, as written, unless the engine would
// refuse it or read it otherwise.
export function importFen(app) {
  const check = fenCheck(app.el.fen.value);
  if (check.error) {
    showError(app, 'fen', `Not a position to play from: ${check.error}.`);
    return;
  }
  showError(app, 'fen', '');
  playNewGame(app, check.fen);
}

// Loads the import box's game for analysis, at its last move, the engine
// off; a game that does not parse, or that this engine cannot play, keeps
// the one on the board.
export function importPgn(app) {
  const { board: b, play: p } = app;
  const game = pgnRead(app.el.pgnImport.value);
  if (game.error) {
    showError(app, 'pgn', `Not a PGN game: ${game.error}.`);
    return;
  }
  const check = game.variant === 'chess960' ? { fen: game.fen } : fenCheck(game.fen);
  if (check.error) {
    showError(app, 'pgn', `Not a PGN game: its start position is refused: ${check.error}.`);
    return;
  }
  if (game.variant === 'chess960' && !app.search.options.has('UCI_Chess960')) {
    showError(app, 'pgn', 'Not a game for this engine: it does not play Chess960.');
    return;
  }
  showError(app, 'pgn', '');
  searchAbandon(app);
  reviewReset(app);
  b.variant = game.variant;
  const end = boardNewTree(app, check.fen, game.moves);
  app.imported.headers = game.headers;
  p.over = null;
  p.clock = clockCreate(p.control.base, p.control.inc, app.now);
  b.mode = 'analysis';
  app.analysis.engineOn = false;
  b.node = b.tree.root;
  boardShow(app, end);
}

// Copies the game's PGN, through the clipboard where the browser allows it.
export async function importCopyPgn(app) {
  const text = app.el.pgn.value;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    app.el.pgn.select();
    document.execCommand('copy');
  }
}
