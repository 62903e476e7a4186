// SPDX-License-Identifier: GPL-3.0-or-later
// The page: a game against the engine with a clock, an analysis board and a
// game's review. This file only wires: it finds the page's elements, makes
// the engine's worker and the board, creates the page's record (one state
// record per controller) and connects the keys, buttons and selects to the
// controllers: the board (boardCtrl.js), the search and the engine's options
// (searchCtrl.js), play (playCtrl.js), analysis (analysisCtrl.js), review
// (reviewCtrl.js) and the PGN and FEN boxes (importCtrl.js).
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
import { boardMainMoves, boardMoved, boardPromote, boardShow, boardState } from './boardCtrl.js';
import { importCopyPgn, importFen, importPgn, importState } from './importCtrl.js';
import { playClock, playNewGame, playSetup, playStart, playState, playTakeBack } from './playCtrl.js';
import { reviewCancel, reviewStart, reviewState } from './reviewCtrl.js';
import { searchHear, searchState, searchStatus } from './searchCtrl.js';

// The elements the controllers use, each as `el` names it: "clock-white"
// is el.clockWhite.
const ELEMENT_IDS = [
  'analyse',
  'analysis',
  'analysis-box',
  'board',
  'boxes',
  'chess960-number',
  'clock-black',
  'clock-white',
  'color',
  'copy-pgn',
  'eval-gauge',
  'fen',
  'fen-error',
  'flip',
  'hash',
  'level',
  'level-row',
  'lines',
  'load-fen',
  'load-pgn',
  'moves',
  'new-game',
  'pgn',
  'pgn-error',
  'pgn-import',
  'promotion',
  'result',
  'review',
  'review-box',
  'review-cancel',
  'review-graph',
  'review-progress',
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
};

// Without cross-origin isolation there is no shared memory for the engine's
// threads: the page says so instead of starting it.
const isolated = self.crossOriginIsolated === true;
const worker = isolated
  ? new Worker('engine/tarvolin.js')
  : { postMessage() {}, onmessage: null, onerror: null };
// Once the engine is first ready the page starts with a game.
app.engine = engine_create(worker, (state) => searchStatus(app, state, () => playNewGame(app, START_FEN)));
app.engine.listeners.push((line) => searchHear(app, line));

app.cg = Chessground(el.board, {
  fen: START_FEN,
  orientation: 'white',
  movable: { free: false, showDests: true, events: { after: (from, to) => boardMoved(app, from, to) } },
  premovable: { enabled: false },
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
    f: () => app.cg.toggleOrientation(),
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
el.flip.addEventListener('click', () => app.cg.toggleOrientation());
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
