// SPDX-License-Identifier: GPL-3.0-or-later
// The store controller: games that last and travel. The game on the board
// (its PGN with every side line, the mode, the shown move, the colour, the
// clock) is kept in the browser's storage at every change and restored on
// reload; a link opens a position (`#fen=...`) or a game (`#pgn=...`, its
// moves in SAN); the last games played here are listed, each loaded for
// analysis by a click.
import { clockCreate, clockStart } from './clock.js';
import { fenCheck, positionAt, positionTurn } from './rules.js';
import { pgnGames } from './pgn.js';
import { treeMoves, treePath } from './tree.js';
import { analysisSearch } from './analysisCtrl.js';
import { boardPgn, boardShow } from './boardCtrl.js';
import { importGame } from './importCtrl.js';
import { playNewGame, playNext, playTimeControl } from './playCtrl.js';

const GAME_KEY = 'tarvolin-game';
const RECENT_KEY = 'tarvolin-recent';
const RECENT_MOST = 20;

// The store's record: nothing restored yet, saving off until the page has
// started (so that the start does not overwrite what is kept).
export function storeState() {
  return { saving: false };
}

function storage() {
  try {
    return self.localStorage || null;
  } catch {
    return null; // storage refused (a sandboxed frame, say)
  }
}

function readJson(key) {
  try {
    return JSON.parse(storage()?.getItem(key) || 'null');
  } catch {
    return null;
  }
}

function writeJson(key, value) {
  try {
    storage()?.setItem(key, JSON.stringify(value));
  } catch {
    // storage full or refused: the game just does not last
  }
}

// The path to the shown node as child indices from the root.
function indexPath(node) {
  return treePath(node).map((n) => n.parent.children.indexOf(n));
}

// Keeps the game on the board.
export function storeSave(app) {
  if (!app.store.saving) return;
  const { board: b, play: p } = app;
  writeJson(GAME_KEY, {
    pgn: boardPgn(app),
    imported: !!app.imported.headers,
    mode: b.mode,
    shown: indexPath(b.node),
    player: p.player,
    control: p.control.id,
    left: { w: Math.round(p.clock.left.w), b: Math.round(p.clock.left.b) },
    over: p.over,
  });
}

// The game kept, restored; false when there is none or it does not read.
function restoreKept(app) {
  const kept = readJson(GAME_KEY);
  if (!kept || typeof kept.pgn !== 'string') return false;
  const read = pgnGames(kept.pgn);
  if (read.error) return false;
  const { el, play: p } = app;
  el.color.value = kept.player === 'b' ? 'b' : 'w';
  if (kept.control) el.timeControl.value = kept.control;
  // The game's own tags stand only for an imported game.
  if (!importGame(app, read.games[0])) return false;
  if (!kept.imported) app.imported.headers = null;
  const b = app.board;
  let node = b.tree.root;
  for (const i of kept.shown || []) node = node.children[i] || node;
  p.player = el.color.value;
  p.control = playTimeControl(el.timeControl.value) || p.control;
  p.clock = clockCreate(p.control.base, p.control.inc, app.now);
  if (kept.left) Object.assign(p.clock.left, kept.left);
  p.over = kept.over || null;
  app.cg.set({ orientation: p.player === 'w' ? 'white' : 'black' });
  if (kept.mode === 'play') {
    b.mode = 'play';
    p.started = true;
    b.node = node;
    b.pos = positionAt(b.tree.fen, treeMoves(node), b.variant);
    if (!p.over && node.ply > 0) clockStart(p.clock, positionTurn(b.pos));
    boardShow(app, node);
    playNext(app);
  } else {
    boardShow(app, node);
    analysisSearch(app);
  }
  return true;
}

// A position or a game from the address: `#fen=FEN` is played from, `#pgn=`
// moves (or a whole PGN) opened for analysis. False when the address has
// neither or it does not read.
function restoreLink(app) {
  const hash = decodeURIComponent((self.location?.hash || '').slice(1)).replace(/\+/g, ' ');
  const [kind, ...rest] = hash.split('=');
  const value = rest.join('=').trim();
  if (!value) return false;
  if (kind === 'fen') {
    const check = fenCheck(value);
    if (check.error) return false;
    playNewGame(app, check.fen);
    return true;
  }
  if (kind === 'pgn') {
    const read = pgnGames(value);
    return !read.error && importGame(app, read.games[0]);
  }
  return false;
}

// Starts the page: the game in the address, else the game kept, else
// `start()` (a new game); from then on the game is kept, and a link opened
// in the same page later is followed too.
export function storeStart(app, start) {
  drawRecent(app);
  self.addEventListener?.('hashchange', () => {
    if (followLink(app)) storeSave(app);
  });
  const done = followLink(app) || restoreKept(app);
  app.store.saving = true;
  if (!done) start();
  else storeSave(app);
}

// Opens the address's position or game, then takes it out of the address,
// so that a reload restores the game as it has gone on since.
function followLink(app) {
  if (!restoreLink(app)) return false;
  history.replaceState(null, '', `${location.pathname}${location.search}`);
  return true;
}

// A link to the shown position (in play) or the game's moves (in
// analysis), put in the address bar and returned.
export function storeLink(app) {
  const b = app.board;
  const path = treePath(b.node);
  let hash;
  if (b.tree.fen.startsWith('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq') && b.variant === 'standard')
    hash = `pgn=${encodeURIComponent(path.map((n) => n.san).join(' '))}`;
  else hash = `fen=${encodeURIComponent(app.el.fen.value)}`;
  const url = `${location.origin}${location.pathname}#${hash}`;
  history.replaceState(null, '', url);
  return url;
}

// A game played here has ended: it goes to the top of the last games.
export function storeGameOver(app) {
  const headers = { White: app.play.player === 'w' ? 'Player' : 'Tarvolin' };
  headers.Black = app.play.player === 'b' ? 'Player' : 'Tarvolin';
  const recent = readJson(RECENT_KEY) || [];
  recent.unshift({
    white: headers.White,
    black: headers.Black,
    result: app.play.over?.result || '*',
    reason: app.play.over?.reason || '',
    date: new Date().toISOString().slice(0, 16).replace('T', ' '),
    pgn: boardPgn(app),
  });
  writeJson(RECENT_KEY, recent.slice(0, RECENT_MOST));
  drawRecent(app);
}

// The list of the last games, newest first.
export function drawRecent(app) {
  const list = app.el.recent;
  list.textContent = '';
  const recent = readJson(RECENT_KEY) || [];
  for (const game of recent) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'recent-game';
    button.textContent = `${game.white} - ${game.black} ${game.result} (${game.reason}), ${game.date}`;
    button.addEventListener('click', () => {
      const read = pgnGames(game.pgn);
      if (!read.error) importGame(app, read.games[0]);
    });
    item.append(button);
    list.append(item);
  }
  if (!recent.length) {
    const item = document.createElement('li');
    item.textContent = 'None yet.';
    list.append(item);
  }
}
