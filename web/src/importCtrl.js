// SPDX-License-Identifier: GPL-3.0-or-later
// The import controller, behind the PGN and FEN boxes: a pasted PGN loaded
// for analysis with its headers kept, a pasted FEN played from, one message
// next to the box of what did not parse, and the headers of the game's PGN
// written out. Reading and writing PGN and FEN is rules.js's.
import { clockCreate } from './clock.js';
import { fenCheck } from './rules.js';
import { pgnGameTree, pgnGames } from './pgn.js';
import { openingOfGame } from './openings.js';
import { treeLineEnd } from './tree.js';
import { boardSetTree, boardShow } from './boardCtrl.js';
import { playNewGame } from './playCtrl.js';
import { reviewReset } from './reviewCtrl.js';
import { searchAbandon } from './searchCtrl.js';

// The import record: no game imported.
export function importState() {
  // headers: the imported game's PGN tags; games: a file's games, when
  // it had more than one
  return { headers: null, games: [] };
}

// The tags of the game's PGN: an imported game's own, or those of a game
// the page played (or of an analysis begun here).
export function importHeaders(app) {
  const { board: b, play: p } = app;
  if (app.imported.headers) return { ...app.imported.headers };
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

// Reads the import box's text (pasted, or from a file chosen or dropped):
// one game is loaded for analysis; a file of several lists them to pick
// from (`#games`), the first loaded. A text that does not parse keeps the
// game on the board.
export function importPgn(app, text = app.el.pgnImport.value) {
  const read = pgnGames(text);
  if (read.error) {
    showError(app, 'pgn', `Not a PGN game: ${read.error}.`);
    return false;
  }
  app.imported.games = read.games.length > 1 ? read.games : [];
  drawGames(app);
  return importGame(app, read.games[0]);
}

// A PGN file chosen or dropped: read as the box's text is (a large one is
// not copied into the box).
export async function importFile(app, file) {
  if (!file) return false;
  const text = await file.text();
  app.el.pgnImport.value = text.length > 200000 ? '' : text;
  return importPgn(app, text);
}

// Loads one of the games read, `entry` ({ headers, game }).
export function importGame(app, entry) {
  const { board: b, play: p } = app;
  const game = pgnGameTree(entry);
  if (game.error) {
    showError(app, 'pgn', `Not a PGN game: ${game.error}.`);
    return false;
  }
  const check = game.variant === 'chess960' ? { fen: game.fen } : fenCheck(game.fen);
  if (check.error) {
    showError(app, 'pgn', `Not a PGN game: its start position is refused: ${check.error}.`);
    return false;
  }
  if (game.variant === 'chess960' && !app.search.options.has('UCI_Chess960')) {
    showError(app, 'pgn', 'Not a game for this engine: it does not play Chess960.');
    return false;
  }
  showError(app, 'pgn', '');
  searchAbandon(app);
  reviewReset(app);
  b.variant = game.variant;
  game.tree.fen = check.fen;
  boardSetTree(app, game.tree);
  app.imported.headers = game.headers;
  for (const row of app.el.games.querySelectorAll('[data-game]'))
    row.setAttribute('aria-selected', String(app.imported.games[Number(row.dataset.game)] === entry));
  p.over = null;
  p.clock = clockCreate(p.control.base, p.control.inc, app.now);
  b.mode = 'analysis';
  app.analysis.engineOn = false;
  b.node = b.tree.root;
  boardShow(app, treeLineEnd(b.tree.root));
  return true;
}

// The list of a file's games: players, result, date and opening, a click
// (or Enter) loading one.
function drawGames(app) {
  const box = app.el.games;
  const games = app.imported.games;
  box.textContent = '';
  box.hidden = games.length === 0;
  app.el.gamesCount.textContent = games.length ? `${games.length} games in the file` : '';
  if (!games.length) return;
  const head = document.createElement('div');
  head.className = 'games-head';
  head.setAttribute('role', 'row');
  for (const name of ['White', 'Black', 'Result', 'Date', 'Opening']) {
    const c = document.createElement('span');
    c.setAttribute('role', 'columnheader');
    c.textContent = name;
    head.append(c);
  }
  box.append(head);
  const rows = document.createDocumentFragment();
  games.forEach((entry, i) => {
    const h = entry.headers;
    const row = document.createElement('div');
    row.className = 'game';
    row.dataset.game = String(i);
    row.setAttribute('role', 'row');
    row.tabIndex = 0;
    const opening = [h.ECO, h.Opening].filter(Boolean).join(' ') || openingOfGame(entry);
    for (const text of [h.White || '?', h.Black || '?', h.Result || '*', h.Date || '', opening]) {
      const c = document.createElement('span');
      c.setAttribute('role', 'cell');
      c.textContent = text;
      row.append(c);
    }
    row.addEventListener('click', () => importGame(app, entry));
    row.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') importGame(app, entry);
    });
    rows.append(row);
  });
  box.append(rows);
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
