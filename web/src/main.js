// SPDX-License-Identifier: GPL-3.0-or-later
// The page: a game against the engine with a clock, or analysis of the
// position shown. The page keeps the game's rules itself (chess.js): the
// engine is only asked for moves and evaluations.
import { Chessground } from '@lichess-org/chessground';
import { Chess, validateFen } from 'chess.js';
import './style.css';
import { engine_abandon, engine_create, engine_go, engine_send } from './engine.js';
import {
  clock_text,
  count_text,
  game_end,
  info_parse,
  nps_of,
  pv_san,
  score_text,
} from './analysis.js';

const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// Base time and increment, ms; the id is the PGN's TimeControl tag.
const TIME_CONTROLS = [
  { id: '10+0.1', label: '10 s + 0.1 s', base: 10000, inc: 100 },
  { id: '60+1', label: '1 min + 1 s', base: 60000, inc: 1000 },
  { id: '180+2', label: '3 min + 2 s', base: 180000, inc: 2000 },
  { id: '300+0', label: '5 min', base: 300000, inc: 0 },
  { id: '900+10', label: '15 min + 10 s', base: 900000, inc: 10000 },
];
const DEFAULT_TIME_CONTROL = '180+2';

const $ = (id) => document.getElementById(id);
const COLOR_NAME = { w: 'white', b: 'black' };

const page = {
  startFen: START_FEN,
  chess: new Chess(),
  player: 'w',
  mode: 'play', // or 'analysis'
  over: null, // { result, reason } once the game has ended
  control: TIME_CONTROLS.find((c) => c.id === DEFAULT_TIME_CONTROL),
  // Time left when each clock last stopped; `running` is the side whose
  // clock runs since `since` (performance.now()), null while stopped.
  clock: { left: { w: 0, b: 0 }, running: null, since: 0 },
  search: null, // the game's search the page waits for
  engineMoves: [], // { fen, move } for every engine move played, for tests
  pending: null, // { from, to } waiting for the promotion choice
};

// Without cross-origin isolation there is no shared memory for the engine's
// threads: the page says so instead of starting it.
const isolated = self.crossOriginIsolated === true;
const worker = isolated
  ? new Worker('engine/tarvolin.js')
  : { postMessage() {}, onmessage: null, onerror: null };
const engine = engine_create(worker, show_state);

const board = Chessground($('board'), {
  fen: START_FEN,
  orientation: 'white',
  movable: { free: false, showDests: true, events: { after: on_board_move } },
  premovable: { enabled: false },
  highlight: { lastMove: true, check: true },
  animation: { enabled: true, duration: 150 },
});

// --- engine state -----------------------------------------------------

function show_state(state) {
  const status = $('status');
  const text = {
    loading: 'Engine: loading',
    ready: 'Engine: ready',
    thinking: page.mode === 'analysis' ? 'Engine: thinking (analysis)' : 'Engine: thinking',
    error: 'Engine: failed to start',
  }[state];
  status.textContent = text;
  status.dataset.state = state;
  const loaded = state !== 'loading' && state !== 'error';
  for (const id of ['new-game', 'takeback', 'analyse', 'load-fen']) $(id).disabled = !loaded;
  if (state === 'ready' && !page.started) {
    page.started = true;
    page.readyAt = performance.now(); // from the start of the page's navigation
    new_game(START_FEN);
  }
}


// --- the clock ----------------------------------------------------------

function clock_now(side) {
  const c = page.clock;
  return c.left[side] - (c.running === side ? performance.now() - c.since : 0);
}

function clock_stop() {
  const c = page.clock;
  if (c.running) c.left[c.running] = clock_now(c.running);
  c.running = null;
}

function clock_start(side) {
  clock_stop();
  page.clock.running = side;
  page.clock.since = performance.now();
}

// The clock runs for the side to move once White has made the first move,
// and never in analysis or after the end.
function clock_follow() {
  const ticking = page.mode === 'play' && !page.over && page.chess.history().length > 0;
  if (ticking) clock_start(page.chess.turn());
  else clock_stop();
}

function clock_tick() {
  for (const side of ['w', 'b']) {
    const el = $(side === 'w' ? 'clock-white' : 'clock-black');
    const ms = clock_now(side);
    el.textContent = clock_text(ms);
    el.classList.toggle('running', page.clock.running === side);
    el.classList.toggle('low', ms < 10000);
  }
  const side = page.clock.running;
  if (side && clock_now(side) <= 0) {
    page.clock.left[side] = 0;
    finish(game_end(page.chess, side));
  }
}
setInterval(clock_tick, 50);

// --- the game -------------------------------------------------------------

function engine_side() {
  return page.player === 'w' ? 'b' : 'w';
}

function coordinate_moves() {
  return page.chess.history({ verbose: true }).map((m) => m.lan);
}

function dests() {
  const map = new Map();
  for (const m of page.chess.moves({ verbose: true })) {
    if (!map.has(m.from)) map.set(m.from, []);
    map.get(m.from).push(m.to);
  }
  return map;
}

function pgn_headers() {
  const chess = page.chess;
  const today = new Date();
  const date = `${today.getFullYear()}.${String(today.getMonth() + 1).padStart(2, '0')}.${String(today.getDate()).padStart(2, '0')}`;
  chess.setHeader('Event', page.mode === 'analysis' ? 'Analysis' : 'Casual game');
  chess.setHeader('Site', 'Tarvolin in the browser');
  chess.setHeader('Date', date);
  chess.setHeader('White', page.player === 'w' ? 'Player' : 'Tarvolin');
  chess.setHeader('Black', page.player === 'b' ? 'Player' : 'Tarvolin');
  chess.setHeader('TimeControl', page.control.id);
  chess.setHeader('Result', page.over ? page.over.result : '*');
  if (page.over) chess.setHeader('Termination', page.over.reason);
  else chess.removeHeader('Termination');
}

// Draws everything from the page's state.
function sync() {
  const chess = page.chess;
  const last = chess.history({ verbose: true }).at(-1);
  const turn = COLOR_NAME[chess.turn()];
  const playerMoves = page.mode === 'analysis' || (!page.over && chess.turn() === page.player);
  board.set({
    fen: chess.fen(),
    turnColor: turn,
    lastMove: last ? [last.from, last.to] : undefined,
    check: chess.inCheck() ? turn : false,
    movable: {
      color: playerMoves ? turn : undefined,
      dests: playerMoves ? dests() : new Map(),
    },
  });
  $('fen').value = chess.fen();
  pgn_headers();
  $('pgn').value = chess.pgn();
  $('result').textContent = page.over ? `${page.over.result} (${page.over.reason})` : '';
  $('analyse').textContent = page.mode === 'analysis' ? 'Stop analysis' : 'Analyse';
  $('analysis').hidden = page.mode !== 'analysis';
  clock_tick();
}

function new_game(fen) {
  engine_abandon(engine);
  page.search = null;
  page.startFen = fen;
  page.chess = new Chess(fen);
  page.over = null;
  page.mode = 'play';
  page.player = $('color').value;
  page.control = TIME_CONTROLS.find((c) => c.id === $('time-control').value) || page.control;
  page.clock = {
    left: { w: page.control.base, b: page.control.base },
    running: null,
    since: 0,
  };
  page.engineMoves = [];
  board.set({ orientation: COLOR_NAME[page.player] });
  hide_promotion();
  page.over = game_end(page.chess, null); // a pasted position may be over already
  sync();
  next_turn();
}

// Plays `move` ({ from, to, promotion }) for whoever is to move; returns the
// chess.js move, or null when it is not legal.
function play(move) {
  const chess = page.chess;
  const mover = chess.turn();
  let played;
  try {
    played = chess.move(move);
  } catch {
    return null;
  }
  if (page.mode === 'play' && page.clock.running === mover) {
    page.clock.left[mover] = clock_now(mover) + page.control.inc;
  }
  page.over = game_end(chess, null);
  clock_follow();
  sync();
  next_turn();
  return played;
}

// Whatever comes after a move, a take-back or a new game: the engine's move,
// a new analysis, or nothing.
function next_turn() {
  if (page.mode === 'analysis') {
    analyse();
    return;
  }
  if (page.over || page.chess.turn() !== engine_side()) return;
  const w = Math.max(1, Math.round(clock_now('w')));
  const b = Math.max(1, Math.round(clock_now('b')));
  const inc = page.control.inc;
  const fen = page.chess.fen();
  const search = engine_go(
    engine,
    page.startFen,
    coordinate_moves(),
    `wtime ${w} btime ${b} winc ${inc} binc ${inc}`,
    null,
    (text) => {
      if (page.search !== search) return;
      page.search = null;
      const move = { from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] };
      page.engineMoves.push({ fen, move: text });
      if (!play(move)) {
        $('result').textContent = `The engine's move ${text} is not legal here`;
        $('status').dataset.state = 'error';
      }
    },
  );
  page.search = search;
}

function finish(over) {
  if (!over) return;
  engine_abandon(engine);
  page.search = null;
  page.over = over;
  clock_stop();
  sync();
}

// --- the player's moves -----------------------------------------------

function on_board_move(from, to) {
  const piece = page.chess.get(from);
  if (piece && piece.type === 'p' && (to[1] === '8' || to[1] === '1')) {
    page.pending = { from, to };
    $('promotion').hidden = false;
    return;
  }
  if (!play({ from, to })) sync();
}

function hide_promotion() {
  page.pending = null;
  $('promotion').hidden = true;
}

for (const button of $('promotion').querySelectorAll('button')) {
  button.addEventListener('click', () => {
    const pending = page.pending;
    hide_promotion();
    if (!pending || !play({ ...pending, promotion: button.dataset.role })) sync();
  });
}

// --- analysis ------------------------------------------------------------

function analyse() {
  engine_abandon(engine);
  page.search = null;
  const panel = $('analysis');
  const chess = page.chess;
  if (chess.isGameOver()) {
    panel.textContent = 'No legal move: nothing to analyse.';
    return;
  }
  const fen = chess.fen();
  const whiteToMove = chess.turn() === 'w';
  panel.textContent = 'Analysing...';
  const search = engine_go(engine, page.startFen, coordinate_moves(), 'infinite', (line) => {
    if (page.search !== search) return;
    const info = info_parse(line);
    if (!info) return;
    const nps = nps_of(info.nodes, info.time);
    panel.innerHTML = '';
    const head = document.createElement('div');
    head.className = 'head';
    head.textContent =
      `depth ${info.depth}  score ${score_text(info.cp, whiteToMove)}  ` +
      `nodes ${count_text(info.nodes)}  nps ${count_text(nps)}`;
    const pv = document.createElement('div');
    pv.className = 'pv';
    pv.textContent = pv_san(fen, info.pv);
    panel.append(head, pv);
    panel.dataset.depth = String(info.depth);
  });
  page.search = search;
}

function toggle_analysis() {
  engine_abandon(engine);
  page.search = null;
  if (page.mode === 'analysis') {
    page.mode = 'play';
    $('analysis').textContent = '';
    clock_follow();
    sync();
    next_turn();
    return;
  }
  page.mode = 'analysis';
  clock_stop();
  hide_promotion();
  sync();
  next_turn();
}

// --- buttons ---------------------------------------------------------------

function take_back() {
  engine_abandon(engine);
  page.search = null;
  hide_promotion();
  const chess = page.chess;
  if (chess.history().length === 0) return;
  if (page.mode === 'analysis') {
    chess.undo();
  } else {
    // Back to the player's last turn: the engine's reply too, when it came.
    chess.undo();
    if (chess.turn() !== page.player && chess.history().length > 0) chess.undo();
  }
  page.over = null;
  clock_follow();
  sync();
  next_turn();
}

for (const control of TIME_CONTROLS) {
  const option = document.createElement('option');
  option.value = control.id;
  option.textContent = control.label;
  option.selected = control.id === DEFAULT_TIME_CONTROL;
  $('time-control').append(option);
}

$('new-game').addEventListener('click', () => new_game(START_FEN));
$('flip').addEventListener('click', () => board.toggleOrientation());
$('takeback').addEventListener('click', take_back);
$('analyse').addEventListener('click', toggle_analysis);
$('load-fen').addEventListener('click', () => {
  const fen = $('fen').value.trim();
  const check = validateFen(fen);
  if (!check.ok) {
    $('result').textContent = `Not a FEN: ${check.error}`;
    return;
  }
  new_game(fen);
});
$('copy-pgn').addEventListener('click', async () => {
  const text = $('pgn').value;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    $('pgn').select();
    document.execCommand('copy');
  }
});

if (!isolated) {
  $('status').textContent =
    'Engine: cannot start: the page is not cross-origin isolated (serve it with web/serve.mjs)';
  $('status').dataset.state = 'error';
}

// For scripts and tests: the engine's lines, and the page's record.
self.tarvolin = {
  engine,
  page,
  send: (line) => engine_send(engine, line),
  listen: (fn) => engine.listeners.push(fn),
};
