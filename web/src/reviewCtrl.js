// SPDX-License-Identifier: GPL-3.0-or-later
// The review controller: a review of the game's main line, every position
// searched in turn to a fixed depth with its progress shown, then each move
// marked and the graph of White's chances drawn; a review can be cancelled.
// The winning chances and the marks themselves are review.js's; the review
// runs in analysis mode (analysisCtrl.js) with the engine's lines off.
import { engine_go } from './engine.js';
import { infoParse, whiteCp } from './info.js';
import { gameEnd, positionAt, positionFen, positionTurn, sanMoves } from './rules.js';
import { reviewFigures, reviewMarks } from './review.js';
import { viewGraph } from './view.js';
import { analysisEnter, analysisSearch } from './analysisCtrl.js';
import {
  boardDrawMoves,
  boardMainMoves,
  boardMainNode,
  boardOnMain,
  boardShow,
  boardSync,
} from './boardCtrl.js';
import { searchAbandon, searchWhenIdle } from './searchCtrl.js';

// A review searches every position to this depth or for this long,
// whichever ends first: a 40-move game (81 positions) within a minute.
const REVIEW_DEPTH = 16;
const REVIEW_MS = 600;

// The review record: no review yet.
export function reviewState() {
  // current: { scores, best, marks: Map, running, ply, total }, the review
  // under way or the last one done.
  return { current: null };
}

// Forgets the review and empties its box.
export function reviewReset(app) {
  const el = app.el;
  app.review.current = null;
  el.reviewGraph.textContent = '';
  el.reviewProgress.textContent = '';
  el.accuracy.textContent = '';
  el.reviewBox.hidden = true;
}

// The graph of the review there is, the shown position marked when it lies
// on the main line; a click on a point goes to its position.
export function reviewDraw(app) {
  const review = app.review.current;
  if (!review) return;
  const node = app.board.node;
  const ply = boardOnMain(node) ? node.ply : -1;
  viewGraph(app.el.reviewGraph, review.scores, review.marks, ply, (p) =>
    boardShow(app, boardMainNode(app, p)),
  );
}

// Searches every position of the main line in turn, to REVIEW_DEPTH, then
// marks the moves. A position the game ended in is scored by its end.
export function reviewStart(app) {
  const { board: b, el } = app;
  el.reviewCancel.hidden = false;
  if (app.review.current?.running) return;
  searchAbandon(app);
  if (b.mode !== 'analysis') analysisEnter(app, false);
  else if (app.analysis.engineOn) {
    app.analysis.engineOn = false;
    analysisSearch(app);
  }
  const moves = boardMainMoves(app);
  const review = {
    scores: [],
    best: [],
    marks: new Map(),
    running: true,
    ply: 0,
    total: moves.length + 1,
    started: app.now(),
    ms: null, // how long it took
  };
  el.accuracy.textContent = '';
  app.review.current = review;
  el.reviewBox.hidden = false;
  const step = () => {
    if (app.review.current !== review || !review.running) return;
    const ply = review.scores.length;
    if (ply === review.total) {
      finish(app, review, moves);
      return;
    }
    el.reviewProgress.textContent = `Reviewing: ${ply} of ${review.total} positions`;
    el.reviewProgress.dataset.done = String(ply);
    const pos = positionAt(b.tree.fen, moves.slice(0, ply), b.variant);
    const end = gameEnd(pos, null);
    if (end) {
      review.scores.push(end.result === '1-0' ? 100000 : end.result === '0-1' ? -100000 : 0);
      review.best.push(null);
      step();
      return;
    }
    const white = positionTurn(pos) === 'w';
    let last = null;
    searchWhenIdle(app, () => {
      if (app.review.current !== review) return;
      const search = engine_go(
        app.engine,
        b.tree.fen,
        moves.slice(0, ply),
        `depth ${REVIEW_DEPTH} movetime ${REVIEW_MS}`,
        (line) => {
          const info = infoParse(line);
          if (info && info.multipv === 1 && !info.bound && info.pv.length) last = info;
        },
        (best) => {
          if (app.search.current !== search) return;
          app.search.current = null;
          review.scores.push(last ? whiteCp(last.cp, white) : 0);
          const san = sanMoves(positionFen(pos), [best], b.variant)[0];
          review.best.push(san ? san.san : null);
          boardDrawMoves(app);
          step();
        },
      );
      app.search.current = search;
    });
  };
  boardSync(app);
  step();
}

function finish(app, review, moves) {
  const { board: b, el } = app;
  review.running = false;
  const played = sanMoves(b.tree.fen, moves, b.variant).map((m) => m.san);
  const whiteFirst = b.tree.fen.split(/\s+/)[1] === 'w';
  for (const entry of reviewMarks(review.scores, review.best, played, whiteFirst))
    review.marks.set(entry.ply, entry);
  const counts = { inaccuracy: 0, mistake: 0, blunder: 0 };
  for (const entry of review.marks.values()) if (entry.mark) counts[entry.mark]++;
  const plural = { inaccuracy: 'inaccuracies', mistake: 'mistakes', blunder: 'blunders' };
  const told = Object.entries(counts).map(([mark, n]) => `${n} ${n === 1 ? mark : plural[mark]}`);
  review.ms = app.now() - review.started;
  el.reviewProgress.textContent = `Reviewed ${review.total} positions in ${(review.ms / 1000).toFixed(1)} s: ${told.join(', ')}`;
  const figures = reviewFigures(review.scores, whiteFirst);
  const side = (name, f) =>
    f.moves
      ? `${name}: accuracy ${f.accuracy.toFixed(0)} %, average loss ${f.acpl.toFixed(0)} cp`
      : `${name}: no move`;
  el.accuracy.textContent = `${side('White', figures.w)}; ${side('Black', figures.b)}`;
  el.accuracy.dataset.white = figures.w.accuracy === null ? '' : figures.w.accuracy.toFixed(1);
  el.accuracy.dataset.black = figures.b.accuracy === null ? '' : figures.b.accuracy.toFixed(1);
  el.reviewProgress.dataset.done = 'all';
  el.reviewCancel.hidden = true;
  boardSync(app);
}

// Stops a review under way; what it has scored so far stays in the graph.
export function reviewCancel(app) {
  const review = app.review.current;
  if (!review?.running) return;
  searchAbandon(app);
  review.running = false;
  app.el.reviewProgress.textContent = `Review cancelled after ${review.scores.length} positions`;
  app.el.reviewProgress.dataset.done = 'cancelled';
  boardSync(app);
}
