// SPDX-License-Identifier: GPL-3.0-or-later
// The page: a game against the engine with a clock, an analysis board and a
// game's review. This file only wires the modules to the page's elements:
// the rules (rules.js), the moves as a tree (tree.js), the clock (clock.js),
// the engine's queue (engine.js) and lines (info.js), the analysis
// (analysis.js), the review (review.js) and the drawing (view.js).
import { Chessground } from '@lichess-org/chessground';
import './style.css';
import { engine_abandon, engine_create, engine_go, engine_send } from './engine.js';
import { clockCreate, clockGo, clockLeft, clockMoved, clockStart, clockStop, clockText } from './clock.js';
import { infoParse, levelElos, optionParse, scoreText, whiteCp } from './info.js';
import {
  START_FEN,
  fenCheck,
  fensAfter,
  gameEnd,
  isPromotion,
  pgnRead,
  pgnWrite,
  positionAt,
  positionDests,
  positionFen,
  positionInCheck,
  positionPlay,
  positionTurn,
  sanMoves,
} from './rules.js';
import { treeAdd, treeCreate, treeCut, treeKeepPath, treeLineEnd, treeMoves, treePath } from './tree.js';
import { chess960Fen } from './rules960.js';
import { analysisAdd, analysisArrows, analysisCreate, analysisWhiteCp } from './analysis.js';
import { reviewMarks } from './review.js';
import { viewGauge, viewGraph, viewLines, viewMoves } from './view.js';

// Base time and increment, ms; the id is the PGN's TimeControl tag.
const TIME_CONTROLS = [
  { id: '10+0.1', label: '10 s + 0.1 s', base: 10000, inc: 100 },
  { id: '60+1', label: '1 min + 1 s', base: 60000, inc: 1000 },
  { id: '180+2', label: '3 min + 2 s', base: 180000, inc: 2000 },
  { id: '300+0', label: '5 min', base: 300000, inc: 0 },
  { id: '900+10', label: '15 min + 10 s', base: 900000, inc: 10000 },
];
const DEFAULT_TIME_CONTROL = '180+2';
const REVIEW_DEPTH = 12; // a review searches every position to this depth
const HASH_SIZES = [1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024];

const $ = (id) => document.getElementById(id);
const COLOR_NAME = { w: 'white', b: 'black' };
const now = () => performance.now();

const page = {
  tree: treeCreate(START_FEN),
  node: null, // the node shown (the tree's root at first)
  pos: null, // the rules' position at `node`
  player: 'w',
  mode: 'play', // or 'analysis'
  engineOn: false, // in analysis: whether the engine searches the shown position
  over: null, // the game's end in play, { result, reason }
  control: TIME_CONTROLS.find((c) => c.id === DEFAULT_TIME_CONTROL),
  clock: clockCreate(0, 0, now),
  search: null, // the search whose answers the page waits for
  engineMoves: [], // { fen, move } for every engine move played, for tests
  pending: null, // { from, to } waiting for the promotion choice
  analysis: null,
  review: null, // { scores, best, marks: Map, running, ply }
  options: new Map(), // the engine's options by name, as it announced them
  sent: new Map(), // option values sent to the engine
  queued: null, // a search waiting for the engine to be idle
  started: false,
  variant: 'standard', // or 'chess960'
  previewing: false, // a line's move shown on the board under the pointer
};
page.node = page.tree.root;
page.pos = positionAt(START_FEN);

// Without cross-origin isolation there is no shared memory for the engine's
// threads: the page says so instead of starting it.
const isolated = self.crossOriginIsolated === true;
const worker = isolated
  ? new Worker('engine/tarvolin.js')
  : { postMessage() {}, onmessage: null, onerror: null };
const engine = engine_create(worker, showState);
engine.listeners.push((line) => {
  const option = optionParse(line);
  if (option) page.options.set(option.name, option);
});

const board = Chessground($('board'), {
  fen: START_FEN,
  orientation: 'white',
  movable: { free: false, showDests: true, events: { after: onBoardMove } },
  premovable: { enabled: false },
  highlight: { lastMove: true, check: true },
  animation: { enabled: true, duration: 150 },
  drawable: { enabled: true, visible: true },
});

// --- the engine's state and options ------------------------------------

function showState(state) {
  const status = $('status');
  status.textContent = {
    loading: 'Engine: loading',
    ready: 'Engine: ready',
    thinking: page.review?.running
      ? 'Engine: reviewing'
      : page.mode === 'analysis'
        ? 'Engine: thinking (analysis)'
        : 'Engine: thinking',
    error: 'Engine: failed to start',
  }[state];
  status.dataset.state = state;
  const loaded = state !== 'loading' && state !== 'error';
  for (const id of ['new-game', 'takeback', 'analyse', 'load-fen', 'load-pgn']) $(id).disabled = !loaded;
  if (state === 'ready' && !page.started) {
    page.started = true;
    page.readyAt = now(); // from the start of the page's navigation
    setupOptions();
    newGame(START_FEN);
    return;
  }
  if (state === 'ready' && page.queued) {
    const go = page.queued;
    page.queued = null;
    go();
  }
}

// The selects for the engine's threads, table size and levels, within what
// the engine announced and the browser allows.
function setupOptions() {
  // What the engine starts with needs no setoption.
  for (const [name, option] of page.options) if (option.default !== null) page.sent.set(name, option.default);
  const threads = page.options.get('Threads');
  const select = $('threads');
  const most = Math.max(1, Math.min(threads?.max ?? 1, navigator.hardwareConcurrency || 1));
  for (let n = 1; n <= most; n++) select.append(new Option(String(n), String(n)));
  select.value = String(Math.min(most, threads?.default ?? 1));
  const hash = page.options.get('Hash');
  // At most a quarter of the device's memory, where the browser tells it.
  const memory = navigator.deviceMemory ? navigator.deviceMemory * 256 : Infinity;
  const sizes = HASH_SIZES.filter((mb) => mb >= (hash?.min ?? 1) && mb <= Math.min(hash?.max ?? 16, memory));
  for (const mb of sizes) $('hash').append(new Option(`${mb} MiB`, String(mb)));
  $('hash').value = String(sizes.includes(hash?.default) ? hash.default : sizes.at(-1));
  // Chess960 games need the engine's UCI_Chess960.
  const chess960 = $('start').querySelector('option[value="chess960"]');
  chess960.disabled = !page.options.has('UCI_Chess960');
  if (chess960.disabled) chess960.textContent = 'Chess960 (not in this engine)';
  const elo = page.options.get('UCI_Elo');
  const level = $('level');
  if (elo && page.options.has('UCI_LimitStrength') && elo.min !== null && elo.max !== null) {
    levelElos(elo.min, elo.max).forEach((rating, i) =>
      level.append(new Option(`Level ${i + 1} (${rating})`, String(rating))),
    );
    level.append(new Option('Full strength', 'full'));
    level.value = 'full';
    $('level-row').hidden = false;
  } else {
    $('level-row').hidden = true;
  }
}

// The option values the next search wants.
function wantedOptions() {
  const want = new Map();
  const searching = page.mode === 'analysis' && !page.review?.running;
  if (page.options.has('MultiPV')) want.set('MultiPV', searching ? Number($('lines').value) : 1);
  if ($('threads').value) want.set('Threads', Number($('threads').value));
  if ($('hash').value) want.set('Hash', Number($('hash').value));
  if (page.options.has('UCI_Chess960'))
    want.set('UCI_Chess960', page.variant === 'chess960' ? 'true' : 'false');
  if (!$('level-row').hidden) {
    const limited = page.mode === 'play' && $('level').value !== 'full';
    want.set('UCI_LimitStrength', limited ? 'true' : 'false');
    if (limited) want.set('UCI_Elo', Number($('level').value));
  }
  return want;
}

// Sends `go` once the engine is idle, after the options that changed: an
// option is never sent while a search runs.
function whenIdle(go) {
  page.queued = null;
  const send = () => {
    for (const [name, value] of wantedOptions()) {
      if (page.sent.get(name) === value) continue;
      page.sent.set(name, value);
      engine_send(engine, `setoption name ${name} value ${value}`);
    }
    go();
  };
  if (engine.searches.length === 0) send();
  else page.queued = send;
}

function abandon() {
  engine_abandon(engine);
  page.search = null;
  page.queued = null;
}

// --- the game's state ------------------------------------------------------

const mainEnd = () => treeLineEnd(page.tree.root);
const mainMoves = () => treeMoves(mainEnd());
const engineSide = () => (page.player === 'w' ? 'b' : 'w');

// Shows `node`: the position there and everything drawn from it.
function goTo(node) {
  page.node = node;
  page.pos = positionAt(page.tree.fen, treeMoves(node), page.variant);
  hidePromotion();
  sync();
  if (page.mode === 'analysis') analyse();
}

function pgnHeaders() {
  const today = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  const headers = {
    Event: page.mode === 'analysis' ? 'Analysis' : 'Casual game',
    Site: 'Tarvolin in the browser',
    Date: `${today.getFullYear()}.${pad(today.getMonth() + 1)}.${pad(today.getDate())}`,
    White: page.player === 'w' ? 'Player' : 'Tarvolin',
    Black: page.player === 'b' ? 'Player' : 'Tarvolin',
    Result: page.over ? page.over.result : '*',
    TimeControl: page.control.id,
  };
  if (page.imported) Object.assign(headers, page.imported, { Result: page.imported.Result || '*' });
  if (page.over) headers.Termination = page.over.reason;
  return headers;
}

// Draws everything from the page's state.
function sync() {
  const pos = page.pos;
  const path = treePath(page.node);
  const last = path.at(-1);
  const turn = COLOR_NAME[positionTurn(pos)];
  const atEnd = page.node === mainEnd();
  const playerMoves =
    page.mode === 'analysis' ||
    (!page.over && atEnd && positionTurn(pos) === page.player && !page.review?.running);
  board.set({
    fen: positionFen(pos),
    turnColor: turn,
    lastMove: last ? [last.uci.slice(0, 2), last.uci.slice(2, 4)] : undefined,
    check: positionInCheck(pos) ? turn : false,
    movable: { color: playerMoves ? turn : undefined, dests: playerMoves ? positionDests(pos) : new Map() },
  });
  if (page.mode !== 'analysis' || !page.engineOn) board.setAutoShapes([]);
  $('fen').value = positionFen(pos);
  $('pgn').value = pgnWrite(pgnHeaders(), page.tree.fen, mainMoves(), page.variant);
  $('result').textContent = page.over ? `${page.over.result} (${page.over.reason})` : '';
  $('analyse').textContent = page.mode === 'analysis' ? 'Stop analysis' : 'Analyse';
  $('analysis-box').hidden = page.mode !== 'analysis';
  $('analysis').hidden = page.mode !== 'analysis';
  $('eval-gauge').hidden = page.mode !== 'analysis';
  $('review').disabled =
    page.tree.root.children.length === 0 || !!page.review?.running || engine.state === 'loading';
  drawMoves();
  clockTick();
}

function drawMoves() {
  const marks = page.review?.marks || null;
  viewMoves($('moves'), page.tree, page.node, marks, { go: goTo, drop: dropLine });
  if (page.review) {
    const ply = treeOnMain(page.node) ? page.node.ply : -1;
    viewGraph($('review-graph'), page.review.scores, page.review.marks, ply, (p) => goTo(mainNode(p)));
  }
}

function treeOnMain(node) {
  for (let n = node; n.parent; n = n.parent) if (n.parent.children[0] !== n) return false;
  return true;
}

function mainNode(ply) {
  let n = page.tree.root;
  while (n.ply < ply && n.children.length) n = n.children[0];
  return n;
}

function newTree(fen, moves = []) {
  page.tree = treeCreate(fen);
  let node = page.tree.root;
  for (const m of moves) node = treeAdd(page.tree, node, m.uci, m.san, m.comment || '');
  return node;
}

function resetReview() {
  page.review = null;
  $('review-graph').textContent = '';
  $('review-progress').textContent = '';
  $('review-box').hidden = true;
}

function newGame(fen, variant = 'standard') {
  abandon();
  page.imported = null;
  page.variant = variant;
  newTree(fen);
  page.node = page.tree.root;
  page.pos = positionAt(fen, [], variant);
  page.mode = 'play';
  page.engineOn = false;
  page.player = $('color').value;
  page.control = TIME_CONTROLS.find((c) => c.id === $('time-control').value) || page.control;
  page.clock = clockCreate(page.control.base, page.control.inc, now);
  page.engineMoves = [];
  resetReview();
  board.set({ orientation: COLOR_NAME[page.player] });
  hidePromotion();
  page.over = gameEnd(page.pos, null); // a pasted position may be over already
  sync();
  nextTurn();
}

// Plays `move` ({ from, to, promotion } or a coordinate text) from the shown
// position; returns the move played, or null when it is not legal. In play
// the move ends the mover's turn on the clock; in analysis a move from an
// earlier position starts a side line.
function play(move) {
  const pos = page.pos;
  const mover = positionTurn(pos);
  const played = positionPlay(pos, move);
  if (!played) return null;
  page.node = treeAdd(page.tree, page.node, played.uci, played.san);
  if (page.mode === 'play') {
    page.over = gameEnd(pos, null);
    clockMoved(page.clock, mover, !page.over);
    if (page.over) clockStop(page.clock);
  }
  sync();
  nextTurn();
  return played;
}

// Whatever comes after a move, a take-back or a new game: the engine's move,
// a new analysis, or nothing.
function nextTurn() {
  if (page.mode === 'analysis') {
    analyse();
    return;
  }
  if (page.over || positionTurn(page.pos) !== engineSide() || page.node !== mainEnd()) return;
  const fen = positionFen(page.pos);
  const start = page.tree.fen;
  const moves = treeMoves(page.node);
  const search = { wanted: true };
  page.search = search;
  whenIdle(() => {
    if (page.search !== search) return;
    // The clock as it stands when the go line leaves.
    const s = engine_go(engine, start, moves, clockGo(page.clock), null, (text) => {
      if (page.search !== s) return;
      page.search = null;
      page.engineMoves.push({ fen, move: text });
      // The player may be looking at an earlier position: the move goes
      // to the game's end, which is shown again.
      page.node = mainEnd();
      page.pos = positionAt(page.tree.fen, treeMoves(page.node), page.variant);
      if (!play(text)) {
        $('result').textContent = `The engine's move ${text} is not legal here`;
        $('status').dataset.state = 'error';
      }
    });
    page.search = s;
  });
}

function finish(over) {
  if (!over) return;
  abandon();
  page.over = over;
  clockStop(page.clock);
  sync();
}

function clockTick() {
  for (const side of ['w', 'b']) {
    const el = $(side === 'w' ? 'clock-white' : 'clock-black');
    const ms = clockLeft(page.clock, side);
    el.textContent = clockText(ms);
    el.classList.toggle('running', page.clock.running === side);
    el.classList.toggle('low', ms < 10000);
  }
  const side = page.clock.running;
  if (side && clockLeft(page.clock, side) <= 0) {
    clockStop(page.clock);
    page.clock.left[side] = 0;
    finish(gameEnd(positionAt(page.tree.fen, mainMoves(), page.variant), side));
  }
}
setInterval(clockTick, 50);

// --- the player's moves -----------------------------------------------

function onBoardMove(from, to) {
  if (isPromotion(page.pos, from, to)) {
    page.pending = { from, to };
    $('promotion').hidden = false;
    return;
  }
  if (!play({ from, to })) sync();
}

function hidePromotion() {
  page.pending = null;
  $('promotion').hidden = true;
}

for (const button of $('promotion').querySelectorAll('button')) {
  button.addEventListener('click', () => {
    const pending = page.pending;
    hidePromotion();
    if (!pending || !play({ ...pending, promotion: button.dataset.role })) sync();
  });
}

// --- analysis ------------------------------------------------------------

function analyse() {
  abandon();
  page.previewing = false;
  const panel = $('analysis');
  const gauge = $('eval-gauge');
  board.setAutoShapes([]);
  page.analysis = null;
  if (!page.engineOn) {
    panel.textContent = 'Engine off: press "l" to analyse.';
    viewGauge(gauge, null, '');
    return;
  }
  if (gameEnd(page.pos, null)) {
    panel.textContent = 'No legal move: nothing to analyse.';
    const end = gameEnd(page.pos, null);
    viewGauge(gauge, end.result === '1-0' ? 100000 : end.result === '0-1' ? -100000 : 0, end.result);
    return;
  }
  const fen = positionFen(page.pos);
  const analysis = analysisCreate(fen, Number($('lines').value), page.variant);
  page.analysis = analysis;
  panel.textContent = 'Analysing...';
  const start = page.tree.fen;
  const moves = treeMoves(page.node);
  whenIdle(() => {
    if (page.analysis !== analysis) return;
    const search = engine_go(engine, start, moves, 'infinite', (line) => {
      if (page.search !== search) return;
      const info = infoParse(line);
      if (!info || !analysisAdd(analysis, info)) return;
      drawAnalysis();
    });
    page.search = search;
  });
}

function drawAnalysis() {
  const analysis = page.analysis;
  if (!analysis) return;
  // While a move is previewed its row stays as it is, under the pointer.
  if (!page.previewing) viewLines($('analysis'), analysis, { hover: preview, play: playLine });
  const cp = analysisWhiteCp(analysis);
  viewGauge($('eval-gauge'), cp, cp === null ? '' : scoreText(cp, true));
  board.setAutoShapes(analysisArrows(analysis));
}

// Shows the position after line `k`'s move `i` on the board without
// playing it; (null, null) goes back to the shown position.
function preview(k, i) {
  const analysis = page.analysis;
  if (k === null || !analysis?.lines[k]) {
    page.previewing = false;
    sync();
    drawAnalysis();
    return;
  }
  const ucis = analysis.lines[k].moves.slice(0, i + 1).map((m) => m.uci);
  const fens = fensAfter(analysis.fen, ucis, page.variant);
  if (fens.length <= i) return;
  page.previewing = true;
  board.setAutoShapes([]); // the arrows belong to the shown position
  const uci = analysis.lines[k].moves[i].uci;
  board.set({ fen: fens[i], lastMove: [uci.slice(0, 2), uci.slice(2, 4)], movable: { color: undefined } });
}

// Plays line `k` (the `shown` one, else the latest) up to its move `i` in
// the tree and shows the position.
function playLine(k, i, shown) {
  page.previewing = false;
  const line = shown ?? page.analysis?.lines[k];
  if (!line || page.mode !== 'analysis') return;
  let node = page.node;
  for (const m of line.moves.slice(0, i + 1)) node = treeAdd(page.tree, node, m.uci, m.san);
  goTo(node);
}

function playBest() {
  const best = page.analysis?.lines[0];
  if (page.mode === 'analysis' && best) playLine(0, 0);
}

function enterAnalysis(engineOn) {
  abandon();
  page.mode = 'analysis';
  page.engineOn = engineOn;
  clockStop(page.clock);
  hidePromotion();
  sync();
  analyse();
}

// Back to play from the shown position: the way to it becomes the game.
function leaveAnalysis() {
  abandon();
  page.mode = 'play';
  page.engineOn = false;
  page.analysis = null;
  $('analysis').textContent = '';
  treeKeepPath(page.tree, page.node);
  page.over = gameEnd(page.pos, null);
  if (!page.over && page.node.ply > 0) clockStart(page.clock, positionTurn(page.pos));
  sync();
  nextTurn();
}

function toggleEngine() {
  if (page.mode !== 'analysis') {
    enterAnalysis(true);
    return;
  }
  page.engineOn = !page.engineOn;
  if (!page.engineOn) abandon();
  sync();
  analyse();
}

// --- the move list, take-back, PGN and FEN --------------------------------

function dropLine(node) {
  const onIt = treePath(page.node).includes(node);
  const parent = treeCut(page.tree, node);
  if (onIt) goTo(parent);
  else sync();
}

function takeBack() {
  hidePromotion();
  if (page.mode === 'analysis') {
    if (page.node.parent) goTo(page.node.parent);
    return;
  }
  abandon();
  let node = mainEnd();
  if (!node.parent) return;
  // Back to the player's last turn: the engine's reply too, when it came.
  node = treeCut(page.tree, node);
  const turn = positionTurn(positionAt(page.tree.fen, treeMoves(node), page.variant));
  if (turn !== page.player && node.parent) node = treeCut(page.tree, node);
  page.node = node;
  page.pos = positionAt(page.tree.fen, treeMoves(node), page.variant);
  page.over = null;
  resetReview();
  if (node.ply > 0) clockStart(page.clock, positionTurn(page.pos));
  else clockStop(page.clock);
  sync();
  nextTurn();
}

// One message at a time, next to the box it is about.
function showBoxError(id, text) {
  for (const other of ['fen-error', 'pgn-error']) {
    $(other).textContent = other === id ? text : '';
    $(other).hidden = other !== id || !text;
  }
}

function loadFen() {
  const check = fenCheck($('fen').value);
  if (check.error) {
    showBoxError('fen-error', `Not a position to play from: ${check.error}.`);
    return;
  }
  showBoxError('fen-error', '');
  newGame(check.fen);
}

function loadPgn() {
  const game = pgnRead($('pgn-import').value);
  if (game.error) {
    showBoxError('pgn-error', `Not a PGN game: ${game.error}.`);
    return;
  }
  const check = game.variant === 'chess960' ? { fen: game.fen } : fenCheck(game.fen);
  if (check.error) {
    showBoxError('pgn-error', `Not a PGN game: its start position is refused: ${check.error}.`);
    return;
  }
  if (game.variant === 'chess960' && !page.options.has('UCI_Chess960')) {
    showBoxError('pgn-error', 'Not a game for this engine: it does not play Chess960.');
    return;
  }
  showBoxError('pgn-error', '');
  abandon();
  resetReview();
  page.variant = game.variant;
  const end = newTree(check.fen, game.moves);
  page.imported = game.headers;
  page.over = null;
  page.clock = clockCreate(page.control.base, page.control.inc, now);
  page.mode = 'analysis';
  page.engineOn = false;
  page.node = page.tree.root;
  goTo(end);
}

// --- review ------------------------------------------------------------

// Searches every position of the main line in turn, to REVIEW_DEPTH, then
// marks the moves. A position the game ended in is scored by its end.
function startReview() {
  if (page.review?.running) return;
  abandon();
  if (page.mode !== 'analysis') enterAnalysis(false);
  else if (page.engineOn) {
    page.engineOn = false;
    analyse();
  }
  const moves = mainMoves();
  const review = { scores: [], best: [], marks: new Map(), running: true, ply: 0, total: moves.length + 1 };
  page.review = review;
  $('review-box').hidden = false;
  const step = () => {
    if (page.review !== review || !review.running) return;
    const ply = review.scores.length;
    if (ply === review.total) {
      finishReview(review, moves);
      return;
    }
    $('review-progress').textContent = `Reviewing: ${ply} of ${review.total} positions`;
    $('review-progress').dataset.done = String(ply);
    const pos = positionAt(page.tree.fen, moves.slice(0, ply), page.variant);
    const end = gameEnd(pos, null);
    if (end) {
      review.scores.push(end.result === '1-0' ? 100000 : end.result === '0-1' ? -100000 : 0);
      review.best.push(null);
      step();
      return;
    }
    const white = positionTurn(pos) === 'w';
    let last = null;
    whenIdle(() => {
      if (page.review !== review) return;
      const search = engine_go(
        engine,
        page.tree.fen,
        moves.slice(0, ply),
        `depth ${REVIEW_DEPTH}`,
        (line) => {
          const info = infoParse(line);
          if (info && info.multipv === 1 && !info.bound && info.pv.length) last = info;
        },
        (best) => {
          if (page.search !== search) return;
          page.search = null;
          review.scores.push(last ? whiteCp(last.cp, white) : 0);
          const san = sanMoves(positionFen(pos), [best], page.variant)[0];
          review.best.push(san ? san.san : null);
          drawMoves();
          step();
        },
      );
      page.search = search;
    });
  };
  sync();
  step();
}

function finishReview(review, moves) {
  review.running = false;
  const played = sanMoves(page.tree.fen, moves, page.variant).map((m) => m.san);
  const whiteFirst = page.tree.fen.split(/\s+/)[1] === 'w';
  for (const entry of reviewMarks(review.scores, review.best, played, whiteFirst))
    review.marks.set(entry.ply, entry);
  const counts = { inaccuracy: 0, mistake: 0, blunder: 0 };
  for (const entry of review.marks.values()) if (entry.mark) counts[entry.mark]++;
  const plural = { inaccuracy: 'inaccuracies', mistake: 'mistakes', blunder: 'blunders' };
  const told = Object.entries(counts).map(([mark, n]) => `${n} ${n === 1 ? mark : plural[mark]}`);
  $('review-progress').textContent = `Reviewed ${review.total} positions: ${told.join(', ')}`;
  $('review-progress').dataset.done = 'all';
  $('review-cancel').hidden = true;
  sync();
}

function cancelReview() {
  if (!page.review?.running) return;
  abandon();
  page.review.running = false;
  $('review-progress').textContent = `Review cancelled after ${page.review.scores.length} positions`;
  $('review-progress').dataset.done = 'cancelled';
  sync();
}

// --- keys and buttons -------------------------------------------------------

document.addEventListener('keydown', (event) => {
  const target = event.target;
  if (target && /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)) return;
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const node = page.node;
  const actions = {
    ArrowLeft: () => node.parent && goTo(node.parent),
    ArrowRight: () => node.children.length && goTo(node.children[0]),
    ArrowUp: () => goTo(page.tree.root),
    ArrowDown: () => goTo(treeLineEnd(node)),
    ' ': playBest,
    l: toggleEngine,
    f: () => board.toggleOrientation(),
  };
  const action = actions[event.key];
  if (!action) return;
  event.preventDefault();
  action();
});

for (const control of TIME_CONTROLS) {
  const option = new Option(control.label, control.id);
  option.selected = control.id === DEFAULT_TIME_CONTROL;
  $('time-control').append(option);
}
for (let n = 1; n <= 5; n++) $('lines').append(new Option(String(n), String(n)));

// A changed option reaches the engine before the next search; an analysis
// restarts for it.
for (const id of ['lines', 'threads', 'hash']) {
  $(id).addEventListener('change', () => {
    if (page.mode === 'analysis' && page.engineOn && !page.review?.running) analyse();
  });
}

// A new game from the start chosen: the usual one, or a Chess960 start by
// its number (blank for one at random).
function startNewGame() {
  if ($('start').value !== 'chess960') {
    $('start-name').textContent = '';
    newGame(START_FEN);
    return;
  }
  const text = $('chess960-number').value.trim();
  const n = text === '' ? Math.floor(Math.random() * 960) : Number(text);
  if (!/^\d*$/.test(text) || !Number.isInteger(n) || n < 0 || n > 959) {
    $('start-name').textContent = 'A Chess960 start is a number from 0 to 959.';
    return;
  }
  $('start-name').textContent = `Chess960 #${n}`;
  newGame(chess960Fen(n), 'chess960');
}
$('start').addEventListener('change', () => ($('chess960-number').hidden = $('start').value !== 'chess960'));
$('new-game').addEventListener('click', startNewGame);
$('flip').addEventListener('click', () => board.toggleOrientation());
$('takeback').addEventListener('click', takeBack);
$('analyse').addEventListener('click', () =>
  page.mode === 'analysis' ? leaveAnalysis() : enterAnalysis(true),
);
$('load-fen').addEventListener('click', loadFen);
$('load-pgn').addEventListener('click', loadPgn);
$('review').addEventListener('click', () => {
  $('review-cancel').hidden = false;
  startReview();
});
$('review-cancel').addEventListener('click', cancelReview);
$('copy-pgn').addEventListener('click', async () => {
  const text = $('pgn').value;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    $('pgn').select();
    document.execCommand('copy');
  }
});

// On a phone the boxes start folded, below the board and the moves.
if (self.matchMedia?.('(max-width: 640px)').matches) $('boxes').open = false;

if (!isolated) {
  $('status').textContent =
    'Engine: cannot start: the page is not cross-origin isolated (serve it over https or from ' +
    'localhost, where its service worker isolates it, or with web/serve.mjs)';
  $('status').dataset.state = 'error';
}

// For scripts and tests: the engine's lines, and the page's record.
self.tarvolin = {
  engine,
  page,
  board,
  send: (line) => engine_send(engine, line),
  listen: (fn) => engine.listeners.push(fn),
  moves: mainMoves,
  shownMoves: () => treeMoves(page.node),
};
