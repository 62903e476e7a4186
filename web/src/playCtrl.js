// SPDX-License-Identifier: GPL-3.0-or-later
// The play controller: a game against the engine with a clock. It holds the
// player's colour, the time control and the clock, the game's end and the
// engine's moves; it starts games (the usual start, a Chess960 start by its
// number, a pasted position), plays the moves made on the board, asks the
// engine for its own, takes back, and ends a game by its rules or a fallen
// flag. The analysis, the review and the boxes' imports are their own
// controllers'.
import { clockCreate, clockGo, clockLeft, clockMoved, clockStart, clockStop, clockText } from './clock.js';
import { engine_go } from './engine.js';
import { START_FEN, gameEnd, positionAt, positionFen, positionPlay, positionTurn } from './rules.js';
import { chess960Fen } from './rules960.js';
import { treeAdd, treeCut, treeMoves } from './tree.js';
import { analysisSearch } from './analysisCtrl.js';
import {
  COLOR_NAME,
  boardHidePromotion,
  boardMainEnd,
  boardMainMoves,
  boardNewTree,
  boardShow,
  boardSync,
} from './boardCtrl.js';
import { reviewReset } from './reviewCtrl.js';
import { searchAbandon, searchWhenIdle } from './searchCtrl.js';

// Base time and increment, ms; the id is the PGN's TimeControl tag.
const TIME_CONTROLS = [
  { id: '10+0.1', label: '10 s + 0.1 s', base: 10000, inc: 100 },
  { id: '60+1', label: '1 min + 1 s', base: 60000, inc: 1000 },
  { id: '180+2', label: '3 min + 2 s', base: 180000, inc: 2000 },
  { id: '300+0', label: '5 min', base: 300000, inc: 0 },
  { id: '900+10', label: '15 min + 10 s', base: 900000, inc: 10000 },
];
const DEFAULT_TIME_CONTROL = '180+2';

// The play record before the first game; `now` gives the clock's
// milliseconds.
export function playState(now) {
  return {
    player: 'w',
    over: null, // the game's end, { result, reason }
    control: TIME_CONTROLS.find((c) => c.id === DEFAULT_TIME_CONTROL),
    clock: clockCreate(0, 0, now),
    engineMoves: [], // { fen, move } for every engine move played, for tests
  };
}

// Fills the clock's select with the time controls.
export function playSetup(app) {
  for (const control of TIME_CONTROLS) {
    const option = new Option(control.label, control.id);
    option.selected = control.id === DEFAULT_TIME_CONTROL;
    app.el.timeControl.append(option);
  }
}

const engineSide = (app) => (app.play.player === 'w' ? 'b' : 'w');

// A new game from `fen` in `variant`, with the colour and the clock chosen.
export function playNewGame(app, fen, variant = 'standard') {
  const { board: b, el, play: p } = app;
  searchAbandon(app);
  app.imported.headers = null;
  b.variant = variant;
  boardNewTree(app, fen);
  b.node = b.tree.root;
  b.pos = positionAt(fen, [], variant);
  b.mode = 'play';
  app.analysis.engineOn = false;
  p.player = el.color.value;
  p.control = TIME_CONTROLS.find((c) => c.id === el.timeControl.value) || p.control;
  p.clock = clockCreate(p.control.base, p.control.inc, app.now);
  p.engineMoves = [];
  reviewReset(app);
  app.cg.set({ orientation: COLOR_NAME[p.player] });
  boardHidePromotion(app);
  p.over = gameEnd(b.pos, null); // a pasted position may be over already
  boardSync(app);
  playNext(app);
}

// A new game from the start chosen: the usual one, or a Chess960 start by
// its number (blank for one at random).
export function playStart(app) {
  const el = app.el;
  if (el.start.value !== 'chess960') {
    el.startName.textContent = '';
    playNewGame(app, START_FEN);
    return;
  }
  const text = el.chess960Number.value.trim();
  const n = text === '' ? Math.floor(Math.random() * 960) : Number(text);
  if (!/^\d*$/.test(text) || !Number.isInteger(n) || n < 0 || n > 959) {
    el.startName.textContent = 'A Chess960 start is a number from 0 to 959.';
    return;
  }
  el.startName.textContent = `Chess960 #${n}`;
  playNewGame(app, chess960Fen(n), 'chess960');
}

// Plays `move` ({ from, to, promotion } or a coordinate text) from the shown
// position; returns the move played, or null when it is not legal. In play
// the move ends the mover's turn on the clock; in analysis a move from an
// earlier position starts a side line.
export function playMove(app, move) {
  const { board: b, play: p } = app;
  const pos = b.pos;
  const mover = positionTurn(pos);
  const played = positionPlay(pos, move);
  if (!played) return null;
  b.node = treeAdd(b.tree, b.node, played.uci, played.san);
  if (b.mode === 'play') {
    p.over = gameEnd(pos, null);
    clockMoved(p.clock, mover, !p.over);
    if (p.over) clockStop(p.clock);
  }
  boardSync(app);
  playNext(app);
  return played;
}

// Whatever comes after a move, a take-back or a new game: the engine's move,
// a new analysis, or nothing.
export function playNext(app) {
  const { board: b, el } = app;
  if (b.mode === 'analysis') {
    analysisSearch(app);
    return;
  }
  if (app.play.over || positionTurn(b.pos) !== engineSide(app) || b.node !== boardMainEnd(app)) return;
  const fen = positionFen(b.pos);
  const start = b.tree.fen;
  const moves = treeMoves(b.node);
  const search = { wanted: true };
  app.search.current = search;
  searchWhenIdle(app, () => {
    if (app.search.current !== search) return;
    // The clock as it stands when the go line leaves.
    const s = engine_go(app.engine, start, moves, clockGo(app.play.clock), null, (text) => {
      if (app.search.current !== s) return;
      app.search.current = null;
      app.play.engineMoves.push({ fen, move: text });
      // The player may be looking at an earlier position: the move goes
      // to the game's end, which is shown again.
      b.node = boardMainEnd(app);
      b.pos = positionAt(b.tree.fen, treeMoves(b.node), b.variant);
      if (!playMove(app, text)) {
        el.result.textContent = `The engine's move ${text} is not legal here`;
        el.status.dataset.state = 'error';
      }
    });
    app.search.current = s;
  });
}

function finish(app, over) {
  if (!over) return;
  searchAbandon(app);
  app.play.over = over;
  clockStop(app.play.clock);
  boardSync(app);
}

// Draws both clocks; a flag that has fallen ends the game.
export function playClock(app) {
  const { el, play: p } = app;
  for (const side of ['w', 'b']) {
    const face = side === 'w' ? el.clockWhite : el.clockBlack;
    const ms = clockLeft(p.clock, side);
    face.textContent = clockText(ms);
    face.classList.toggle('running', p.clock.running === side);
    face.classList.toggle('low', ms < 10000);
  }
  const side = p.clock.running;
  if (side && clockLeft(p.clock, side) <= 0) {
    clockStop(p.clock);
    p.clock.left[side] = 0;
    finish(app, gameEnd(positionAt(app.board.tree.fen, boardMainMoves(app), app.board.variant), side));
  }
}

// Take back: in analysis a move back; in play back to the player's last
// turn, the engine's reply too when it came.
export function playTakeBack(app) {
  const { board: b, play: p } = app;
  boardHidePromotion(app);
  if (b.mode === 'analysis') {
    if (b.node.parent) boardShow(app, b.node.parent);
    return;
  }
  searchAbandon(app);
  let node = boardMainEnd(app);
  if (!node.parent) return;
  node = treeCut(b.tree, node);
  const turn = positionTurn(positionAt(b.tree.fen, treeMoves(node), b.variant));
  if (turn !== p.player && node.parent) node = treeCut(b.tree, node);
  b.node = node;
  b.pos = positionAt(b.tree.fen, treeMoves(node), b.variant);
  p.over = null;
  reviewReset(app);
  if (node.ply > 0) clockStart(p.clock, positionTurn(b.pos));
  else clockStop(p.clock);
  boardSync(app);
  playNext(app);
}
