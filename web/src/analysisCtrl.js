// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis controller: the engine on or off, the analysis of the shown
// position with `go infinite`, its lines, gauge and arrows drawn, a line's
// move previewed under the pointer or played by a click, and the way into
// analysis and back to play. One position's lines themselves are
// analysis.js's; the review, which searches in analysis mode too, is
// reviewCtrl.js's.
import { clockStart, clockStop } from './clock.js';
import { engine_go } from './engine.js';
import { infoParse, scoreText } from './info.js';
import { fensAfter, gameEnd, positionFen, positionTurn } from './rules.js';
import { treeAdd, treeKeepPath, treeMoves } from './tree.js';
import { analysisAdd, analysisArrows, analysisCreate, analysisWhiteCp } from './analysis.js';
import { viewGauge, viewLines } from './view.js';
import { boardHidePromotion, boardShow, boardSync } from './boardCtrl.js';
import { playNext } from './playCtrl.js';
import { searchAbandon, searchWhenIdle } from './searchCtrl.js';

// The analysis record: the engine off, nothing searched.
export function analysisState() {
  return {
    engineOn: false, // whether the engine searches the shown position
    current: null, // the shown position's analysis (analysis.js)
    previewing: false, // a line's move shown on the board under the pointer
    previewLine: null, // the index of the line previewed
  };
}

// Fills the Lines select: one to five.
export function analysisSetup(app) {
  for (let n = 1; n <= 5; n++) app.el.lines.append(new Option(String(n), String(n)));
  // The pointer out of the lines ends a preview, whatever row it left.
  app.el.analysis.addEventListener('mouseleave', () => {
    if (app.analysis.previewing) preview(app, null, null);
  });
}

// Searches the shown position, after giving up whatever search was out; with
// the engine off, or no legal move, says so instead.
export function analysisSearch(app) {
  const { board: b, el, analysis: a } = app;
  searchAbandon(app);
  a.previewing = false;
  app.cg.setAutoShapes([]);
  a.current = null;
  if (!a.engineOn) {
    el.analysis.textContent = 'Engine off: press "l" to analyse.';
    viewGauge(el.evalGauge, null, '');
    return;
  }
  if (gameEnd(b.pos, null)) {
    el.analysis.textContent = 'No legal move: nothing to analyse.';
    const end = gameEnd(b.pos, null);
    viewGauge(el.evalGauge, end.result === '1-0' ? 100000 : end.result === '0-1' ? -100000 : 0, end.result);
    return;
  }
  const fen = positionFen(b.pos);
  const analysis = analysisCreate(fen, Number(el.lines.value), b.variant);
  a.current = analysis;
  el.analysis.textContent = 'Analysing...';
  const start = b.tree.fen;
  const moves = treeMoves(b.node);
  searchWhenIdle(app, () => {
    if (a.current !== analysis) return;
    const search = engine_go(app.engine, start, moves, 'infinite', (line) => {
      if (app.search.current !== search) return;
      const info = infoParse(line);
      if (!info || !analysisAdd(analysis, info)) return;
      draw(app);
    });
    app.search.current = search;
  });
}

function draw(app) {
  const { el, analysis: a } = app;
  const analysis = a.current;
  if (!analysis) return;
  // While a move is previewed its row stays as it is, under the pointer,
  // and the others go on; the gauge holds still, dimmed, and the arrows
  // wait, since they belong to the analysed position, not the one on the
  // board.
  viewLines(
    el.analysis,
    analysis,
    {
      hover: (k, i) => preview(app, k, i),
      play: (k, i, shown) => playLine(app, k, i, shown),
    },
    a.previewing ? a.previewLine : null,
  );
  el.evalGauge.classList.toggle('previewing', a.previewing);
  if (a.previewing) return;
  const cp = analysisWhiteCp(analysis);
  viewGauge(el.evalGauge, cp, cp === null ? '' : gaugeText(cp));
  app.cg.setAutoShapes(analysisArrows(analysis));
}

// The gauge's reading: pawns with one decimal ("+0.4"), or a mate ("#3").
function gaugeText(cp) {
  const text = scoreText(cp, true);
  return text.startsWith('#') ? text : text.replace(/(\.\d)\d$/, '$1');
}

// Shows the position after line `k`'s move `i` on the board without
// playing it; (null, null) goes back to the shown position.
function preview(app, k, i) {
  const a = app.analysis;
  const analysis = a.current;
  if (k === null || !analysis?.lines[k]) {
    a.previewing = false;
    boardSync(app);
    draw(app);
    return;
  }
  const ucis = analysis.lines[k].moves.slice(0, i + 1).map((m) => m.uci);
  const fens = fensAfter(analysis.fen, ucis, app.board.variant);
  if (fens.length <= i) return;
  a.previewing = true;
  a.previewLine = k;
  app.el.evalGauge.classList.add('previewing');
  app.cg.setAutoShapes([]); // the arrows belong to the shown position
  const uci = analysis.lines[k].moves[i].uci;
  app.cg.set({ fen: fens[i], lastMove: [uci.slice(0, 2), uci.slice(2, 4)], movable: { color: undefined } });
}

// Plays line `k` (the `shown` one, else the latest) up to its move `i` in
// the tree and shows the position.
function playLine(app, k, i, shown) {
  const b = app.board;
  app.analysis.previewing = false;
  const line = shown ?? app.analysis.current?.lines[k];
  if (!line || b.mode !== 'analysis') return;
  let node = b.node;
  for (const m of line.moves.slice(0, i + 1)) node = treeAdd(b.tree, node, m.uci, m.san);
  boardShow(app, node);
}

// Plays the best line's first move, in analysis.
export function analysisPlayBest(app) {
  const best = app.analysis.current?.lines[0];
  if (app.board.mode === 'analysis' && best) playLine(app, 0, 0);
}

// Into analysis, with the engine on or off; the game's clocks wait.
export function analysisEnter(app, engineOn) {
  searchAbandon(app);
  app.board.mode = 'analysis';
  app.analysis.engineOn = engineOn;
  clockStop(app.play.clock);
  boardHidePromotion(app);
  boardSync(app);
  analysisSearch(app);
}

// Back to play from the shown position: the way to it becomes the game.
export function analysisLeave(app) {
  const { board: b, play: p } = app;
  searchAbandon(app);
  b.mode = 'play';
  p.started = true;
  app.analysis.engineOn = false;
  app.analysis.current = null;
  app.el.analysis.textContent = '';
  treeKeepPath(b.tree, b.node);
  p.over = gameEnd(b.pos, null);
  if (!p.over && b.node.ply > 0) clockStart(p.clock, positionTurn(b.pos));
  boardSync(app);
  playNext(app);
}

// The Analyse button: into analysis with the engine on, or back to play.
export function analysisToggleMode(app) {
  if (app.board.mode === 'analysis') analysisLeave(app);
  else analysisEnter(app, true);
}

// The engine on or off, going into analysis first from play.
export function analysisToggleEngine(app) {
  if (app.board.mode !== 'analysis') {
    analysisEnter(app, true);
    return;
  }
  app.analysis.engineOn = !app.analysis.engineOn;
  if (!app.analysis.engineOn) searchAbandon(app);
  boardSync(app);
  analysisSearch(app);
}

// An option changed: a running analysis starts again with it (the search
// controller sends it first).
export function analysisOptionChanged(app) {
  if (app.board.mode === 'analysis' && app.analysis.engineOn && !app.review.current?.running)
    analysisSearch(app);
}
