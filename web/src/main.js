// SPDX-License-Identifier: GPL-3.0-or-later
// The page: a game against the engine with a clock, an analysis board and a
// game's review. This file only wires: it finds the page's elements, makes
// the engine's worker and the board, creates the page's record (one state
// record per controller) and connects the keys, buttons and selects to the
// controllers: the board (boardCtrl.js), the search and the engine's options
// (searchCtrl.js), play (playCtrl.js), analysis (analysisCtrl.js), review
// (reviewCtrl.js), the PGN and FEN boxes (importCtrl.js) and the game kept
// and linked (storeCtrl.js).
import { Chessground } from '@lichess-org/chessground';
import './style.css';
import { engine_create, engine_send } from './engine.js';
import { START_FEN } from './rules.js';
import { treeLineEnd, treeMoves } from './tree.js';
import {
  analysisOptionChanged,
  analysisPlayBest,
  analysisSetup,
  analysisState,
  analysisToggleEngine,
  analysisToggleMode,
} from './analysisCtrl.js';
import {
  boardFlip,
  boardMainMoves,
  boardMoved,
  boardPromote,
  boardShow,
  boardSize,
  boardSizeSetup,
  boardState,
} from './boardCtrl.js';
import { importCopyPgn, importFen, importFile, importPgn, importState } from './importCtrl.js';
import {
  playClock,
  playNewGame,
  playOfferDraw,
  playResign,
  playSetup,
  playStart,
  playState,
  playTakeBack,
  playTyped,
} from './playCtrl.js';
import { soundState, soundToggle } from './sound.js';
import { storeLink, storeStart, storeState } from './storeCtrl.js';
import { reviewCancel, reviewStart, reviewState } from './reviewCtrl.js';
import { searchHear, searchState, searchStatus } from './searchCtrl.js';

// The elements the controllers use, each as `el` names it: "clock-white"
// is el.clockWhite.
const ELEMENT_IDS = [
  'accuracy',
  'analyse',
  'analysis',
  'analysis-box',
  'announce',
  'board',
  'board-resize',
  'boxes',
  'chess960-number',
  'clock-black',
  'clock-bottom',
  'clock-top',
  'clock-white',
  'color',
  'copy-pgn',
  'draw',
  'eval-gauge',
  'fen',
  'fen-error',
  'flip',
  'games',
  'games-count',
  'hash',
  'level',
  'level-row',
  'lines',
  'lines-row',
  'load-fen',
  'load-pgn',
  'move-input',
  'moves',
  'mute',
  'new-game',
  'opening',
  'pgn',
  'pgn-error',
  'pgn-file',
  'pgn-import',
  'play-message',
  'promotion',
  'recent',
  'resign',
  'result',
  'result-analyse',
  'result-close',
  'result-dialog',
  'result-pgn',
  'result-text',
  'review',
  'review-box',
  'review-cancel',
  'review-graph',
  'review-progress',
  'share',
  'start',
  'start-name',
  'status',
  'takeback',
  'threads',
  'time-control',
];
const el = Object.fromEntries(
  ELEMENT_IDS.map((id) => [id.replace(/-(.)/g, (_, c) => c.toUpperCase()), document.getElementById(id)]),
);

const now = () => performance.now();

// The page's record: what every controller is handed.
const app = {
  el,
  now,
  engine: null, // engine.js's record
  cg: null, // the board's API (chessground)
  board: boardState(START_FEN),
  search: searchState(),
  play: playState(now),
  analysis: analysisState(),
  review: reviewState(),
  imported: importState(),
  store: storeState(),
  sound: soundState(),
};

// Without cross-origin isolation there is no shared memory for the engine's
// threads: the page says so instead of starting it.
const isolated = self.crossOriginIsolated === true;
const worker = isolated
  ? new Worker('engine/tarvolin.js')
  : { postMessage() {}, onmessage: null, onerror: null };
// Once the engine is first ready the page starts: with the game in the
// address, else the game kept from the last visit, else a new game.
app.engine = engine_create(worker, (state) =>
  searchStatus(app, state, () => storeStart(app, () => playNewGame(app, START_FEN))),
);
app.engine.listeners.push((line) => searchHear(app, line));

app.cg = Chessground(el.board, {
  fen: START_FEN,
  orientation: 'white',
  movable: { free: false, showDests: true, events: { after: (from, to) => boardMoved(app, from, to) } },
  premovable: { enabled: false, showDests: true },
  highlight: { lastMove: true, check: true },
  animation: { enabled: true, duration: 150 },
  drawable: { enabled: true, visible: true },
});

setInterval(() => playClock(app), 50);

for (const button of el.promotion.querySelectorAll('button'))
  button.addEventListener('click', () => boardPromote(app, button.dataset.role));

// Keys, as on the big sites; none while typing in a box.
document.addEventListener('keydown', (event) => {
  const target = event.target;
  if (target && /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)) return;
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const node = app.board.node;
  const actions = {
    ArrowLeft: () => node.parent && boardShow(app, node.parent),
    ArrowRight: () => node.children.length && boardShow(app, node.children[0]),
    ArrowUp: () => boardShow(app, app.board.tree.root),
    ArrowDown: () => boardShow(app, treeLineEnd(node)),
    ' ': () => analysisPlayBest(app),
    l: () => analysisToggleEngine(app),
    f: () => boardFlip(app),
    m: () => el.moveInput.focus(),
  };
  const action = actions[event.key];
  if (!action) return;
  event.preventDefault();
  action();
});

playSetup(app);
analysisSetup(app);

// A changed option reaches the engine before the next search; an analysis
// restarts for it.
for (const select of [el.lines, el.threads, el.hash])
  select.addEventListener('change', () => analysisOptionChanged(app));

el.start.addEventListener('change', () => (el.chess960Number.hidden = el.start.value !== 'chess960'));
el.newGame.addEventListener('click', () => playStart(app));
el.flip.addEventListener('click', () => boardFlip(app));
el.resign.addEventListener('click', () => playResign(app));
el.draw.addEventListener('click', () => playOfferDraw(app));
el.resultClose.addEventListener('click', () => el.resultDialog.close());
el.resultAnalyse.addEventListener('click', () => {
  el.resultDialog.close();
  if (app.board.mode !== 'analysis') el.analyse.click();
});
const showMute = () => {
  el.mute.textContent = app.sound.muted ? 'Sound off' : 'Sound on';
  el.mute.setAttribute('aria-pressed', String(app.sound.muted));
};
showMute();
el.mute.addEventListener('click', () => {
  soundToggle(app.sound);
  showMute();
});
el.share.addEventListener('click', async () => {
  const url = storeLink(app);
  try {
    await navigator.clipboard.writeText(url);
    el.playMessage.textContent = 'Link copied.';
  } catch {
    el.playMessage.textContent = `Link: ${url}`;
  }
});

// A move typed in the move box (SAN or coordinates), played with Enter.
el.moveInput.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') el.moveInput.blur();
  if (event.key !== 'Enter') return;
  event.preventDefault();
  playTyped(app);
});

// A PGN file chosen, or dropped on the page.
el.pgnFile.addEventListener('change', () => importFile(app, el.pgnFile.files?.[0]));
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  const file = event.dataTransfer?.files?.[0];
  if (!file) return;
  event.preventDefault();
  importFile(app, file);
});

// The board's corner handle, dragged or with the arrow keys.
boardSizeSetup(app);
el.boardResize.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  el.boardResize.setPointerCapture(event.pointerId);
  const from = { x: event.clientX, y: event.clientY, size: el.board.getBoundingClientRect().width };
  const move = (e) => boardSize(app, from.size + Math.max(e.clientX - from.x, e.clientY - from.y));
  const up = () => {
    el.boardResize.removeEventListener('pointermove', move);
    el.boardResize.removeEventListener('pointerup', up);
  };
  el.boardResize.addEventListener('pointermove', move);
  el.boardResize.addEventListener('pointerup', up);
});
el.boardResize.addEventListener('keydown', (event) => {
  const step = { ArrowUp: 20, ArrowRight: 20, ArrowDown: -20, ArrowLeft: -20 }[event.key];
  if (!step) return;
  event.preventDefault();
  event.stopPropagation();
  boardSize(app, el.board.getBoundingClientRect().width + step);
});
el.takeback.addEventListener('click', () => playTakeBack(app));
el.analyse.addEventListener('click', () => analysisToggleMode(app));
el.loadFen.addEventListener('click', () => importFen(app));
el.loadPgn.addEventListener('click', () => importPgn(app));
el.review.addEventListener('click', () => reviewStart(app));
el.reviewCancel.addEventListener('click', () => reviewCancel(app));
el.copyPgn.addEventListener('click', () => importCopyPgn(app));

// On a phone the boxes start folded, below the board and the moves.
if (self.matchMedia?.('(max-width: 640px)').matches) el.boxes.open = false;

if (!isolated) {
  el.status.textContent =
    'Engine: cannot start: the page is not cross-origin isolated (serve it over https or from ' +
    'localhost, where its service worker isolates it, or with web/serve.mjs)';
  el.status.dataset.state = 'error';
}

// For scripts and tests: the engine's lines, the page's whole record (`app`)
// and the few of its fields they read by their short names (`page`).
self.tarvolin = {
  engine: app.engine,
  app,
  page: {
    get mode() {
      return app.board.mode;
    },
    get engineOn() {
      return app.analysis.engineOn;
    },
    get engineMoves() {
      return app.play.engineMoves;
    },
    get options() {
      return app.search.options;
    },
    get readyAt() {
      return app.search.readyAt;
    },
  },
  board: app.cg,
  send: (line) => engine_send(app.engine, line),
  listen: (fn) => app.engine.listeners.push(fn),
  moves: () => boardMainMoves(app),
  shownMoves: () => treeMoves(app.board.node),
};
