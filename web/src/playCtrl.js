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
import { infoParse } from './info.js';
import { soundPlay } from './sound.js';
import {
  START_FEN,
  gameEnd,
  positionAt,
  positionFen,
  positionParseMove,
  positionPlay,
  positionTurn,
} from './rules.js';
import { chess960Fen } from './rules960.js';
import { treeAdd, treeCut, treeMoveNumber, treeMoves } from './tree.js';
import { analysisSearch } from './analysisCtrl.js';
import {
  COLOR_NAME,
  boardAnnounce,
  boardHidePromotion,
  boardMainEnd,
  boardMainMoves,
  boardNewTree,
  boardShow,
  boardSync,
} from './boardCtrl.js';
import { reviewReset } from './reviewCtrl.js';
import { searchAbandon, searchWhenIdle } from './searchCtrl.js';
import { storeGameOver } from './storeCtrl.js';

// Base time and increment, ms; the id is the PGN's TimeControl tag.
const TIME_CONTROLS = [
  { id: '10+0.1', label: '10 s + 0.1 s', base: 10000, inc: 100 },
  { id: '60+1', label: '1 min + 1 s', base: 60000, inc: 1000 },
  { id: '180+2', label: '3 min + 2 s', base: 180000, inc: 2000 },
  { id: '300+0', label: '5 min', base: 300000, inc: 0 },
  { id: '900+10', label: '15 min + 10 s', base: 900000, inc: 10000 },
];
const DEFAULT_TIME_CONTROL = '180+2';

// The time control of `id` ('180+2'), or undefined.
export const playTimeControl = (id) => TIME_CONTROLS.find((c) => c.id === id);

// The engine takes a draw offered after this move number when its own
// score is at or below zero.
const DRAW_FROM_MOVE = 30;

// The play record before the first game; `now` gives the clock's
// milliseconds.
export function playState(now) {
  return {
    player: 'w',
    over: null, // the game's end, { result, reason }
    control: TIME_CONTROLS.find((c) => c.id === DEFAULT_TIME_CONTROL),
    clock: clockCreate(0, 0, now),
    engineMoves: [], // { fen, move } for every engine move played, for tests
    started: false, // whether a game has been set up (the clocks show '-' before)
    engineScore: null, // the engine's last score for itself, in cp, from its own search
    drawOfferedAt: -1, // the ply of the player's last draw offer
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
  p.started = true;
  p.engineScore = null;
  p.drawOfferedAt = -1;
  app.el.playMessage.textContent = '';
  if (app.el.resultDialog.open) app.el.resultDialog.close();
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
  soundPlay(app.sound, played.san.includes('x') ? 'capture' : 'move');
  const who = mover === 'w' ? 'White' : 'Black';
  let ended = false;
  if (b.mode === 'play') {
    p.over = gameEnd(pos, null);
    clockMoved(p.clock, mover, !p.over);
    if (p.over) clockStop(p.clock);
    ended = !!p.over;
  }
  boardAnnounce(
    app,
    `${who}: ${spokenSan(played.san)}${p.over && b.mode === 'play' ? `. ${p.over.result}, ${p.over.reason}` : ''}`,
  );
  boardSync(app);
  if (ended) playEnded(app);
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
    // The engine's own score, for a draw offer.
    const hear = (line) => {
      const info = infoParse(line);
      if (info && info.multipv === 1 && !info.bound) app.play.engineScore = info.cp;
    };
    // The clock as it stands when the go line leaves.
    const s = engine_go(app.engine, start, moves, clockGo(app.play.clock), hear, (text) => {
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
        return;
      }
      // A move the player made ahead, while the engine thought.
      app.cg.playPremove();
    });
    app.search.current = s;
  });
}

function finish(app, over) {
  if (!over) return;
  searchAbandon(app);
  app.play.over = over;
  clockStop(app.play.clock);
  app.cg.cancelPremove();
  boardAnnounce(app, `${over.result}, ${over.reason}`);
  boardSync(app);
  playEnded(app);
}

// The move box's text played as a move made on the board would be: only
// where the board takes one (the player's turn in play, any turn in
// analysis). A text that is no such move is marked and said so.
export function playTyped(app) {
  const input = app.el.moveInput;
  const text = input.value;
  const uci = positionParseMove(app.board.pos, text);
  const movable = uci && app.cg.state.movable.dests?.get(uci.slice(0, 2))?.length;
  if (!movable || !playMove(app, uci)) {
    boardAnnounce(app, `${text}: not a move that can be played here`);
    input.setAttribute('aria-invalid', 'true');
    return false;
  }
  input.removeAttribute('aria-invalid');
  input.value = '';
  return true;
}

// SAN as a screen reader should say it: "Nxf3+" as "knight takes f3, check".
function spokenSan(san) {
  if (san.startsWith('O-O-O')) return `castles queen side${san.endsWith('+') ? ', check' : ''}`;
  if (san.startsWith('O-O')) return `castles king side${san.endsWith('+') ? ', check' : ''}`;
  const names = { N: 'knight ', B: 'bishop ', R: 'rook ', Q: 'queen ', K: 'king ' };
  return san
    .replace(/^([NBRQK])/, (_, p) => names[p])
    .replace('x', ' takes ')
    .replace(/=([NBRQ])/, (_, p) => ` promotes to ${names[p].trim()}`)
    .replace('#', ', checkmate')
    .replace('+', ', check')
    .replace(/ {2,}/g, ' ');
}

// A game in play has just ended: the result dialog with its PGN, and the
// game among the last ones played.
export function playEnded(app) {
  const { el, play: p } = app;
  if (!p.over) return;
  el.resultText.textContent = `${p.over.result}: ${p.over.reason}`;
  el.resultPgn.value = el.pgn.value;
  // Not modal: the board and the moves stay at hand behind it.
  if (el.resultDialog.show && !el.resultDialog.open) {
    el.resultDialog.show();
    el.resultClose.focus({ preventScroll: true });
  }
  storeGameOver(app);
}

// The resign and draw buttons: for a game under way in play.
export function playButtons(app) {
  const { el, play: p, board: b } = app;
  const live = b.mode === 'play' && p.started && !p.over && app.engine.state !== 'loading';
  el.resign.disabled = !live;
  el.draw.disabled = !live || b.node.ply === 0;
}

// The player resigns.
export function playResign(app) {
  const { board: b, play: p } = app;
  if (b.mode !== 'play' || p.over || !p.started) return;
  finish(app, {
    result: p.player === 'w' ? '0-1' : '1-0',
    reason: `${p.player === 'w' ? 'White' : 'Black'} resigned`,
  });
}

// The player offers a draw: the engine takes it after move 30 when its own
// last score is at or below zero, and says no otherwise. One offer a move.
export function playOfferDraw(app) {
  const { board: b, play: p, el } = app;
  if (b.mode !== 'play' || p.over || !p.started) return;
  const end = boardMainEnd(app);
  if (p.drawOfferedAt === end.ply) {
    el.playMessage.textContent = 'A draw was offered at this move already.';
    return;
  }
  p.drawOfferedAt = end.ply;
  const number = treeMoveNumber(b.tree.fen, Math.max(1, end.ply)).number;
  if (number > DRAW_FROM_MOVE && p.engineScore !== null && p.engineScore <= 0) {
    el.playMessage.textContent = 'Tarvolin accepts the draw.';
    finish(app, { result: '1/2-1/2', reason: 'draw agreed' });
    return;
  }
  el.playMessage.textContent =
    number <= DRAW_FROM_MOVE
      ? `Tarvolin declines the draw: it plays on until move ${DRAW_FROM_MOVE}.`
      : 'Tarvolin declines the draw.';
}

// Draws both clocks; a flag that has fallen ends the game.
export function playClock(app) {
  const { el, play: p } = app;
  for (const side of ['w', 'b']) {
    const face = side === 'w' ? el.clockWhite : el.clockBlack;
    const ms = clockLeft(p.clock, side);
    // Before the first game there is no time to show.
    face.textContent = p.started ? clockText(ms) : '-';
    face.classList.toggle('running', p.clock.running === side);
    face.classList.toggle('low', p.started && ms < 10000);
    face.setAttribute('aria-label', `${side === 'w' ? 'White' : 'Black'}'s clock`);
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
  app.cg.cancelPremove();
  reviewReset(app);
  if (node.ply > 0) clockStart(p.clock, positionTurn(b.pos));
  else clockStop(p.clock);
  boardSync(app);
  playNext(app);
}
