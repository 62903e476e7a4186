// SPDX-License-Identifier: GPL-3.0-or-later
// The board's controller: the game's moves as a tree, the node shown and its
// position, the variant and the page's mode (play or analysis), the
// promotion choice, and the drawing of all of it on the board, the move list,
// the boxes and the buttons. Every mode shows its positions through it; what
// a mode does with a shown position (an engine move, an analysis) stays in
// playCtrl.js and analysisCtrl.js.
import {
  isPromotion,
  positionAt,
  positionDests,
  positionFen,
  positionInCheck,
  positionPiece,
  positionTurn,
} from './rules.js';
import { openingOf } from './openings.js';
import { storeSave } from './storeCtrl.js';
import { treeAdd, treeCreate, treeCut, treeLineEnd, treeMoves, treePath } from './tree.js';
import { pgnWriteTree } from './pgn.js';
import { viewMoves } from './view.js';
import { analysisSearch } from './analysisCtrl.js';
import { importHeaders } from './importCtrl.js';
import { playButtons, playClock, playMove } from './playCtrl.js';
import { reviewDraw } from './reviewCtrl.js';

// chessground's names of the rules' colours.
export const COLOR_NAME = { w: 'white', b: 'black' };

// The board's record at the start position `fen`.
export function boardState(fen) {
  const tree = treeCreate(fen);
  return {
    tree,
    node: tree.root, // the node shown
    pos: positionAt(fen), // the rules' position at `node`
    variant: 'standard', // or 'chess960'
    mode: 'play', // or 'analysis'
    pending: null, // { from, to } waiting for the promotion choice
  };
}

// The last node of the main line, and the moves to it.
export const boardMainEnd = (app) => treeLineEnd(app.board.tree.root);
export const boardMainMoves = (app) => treeMoves(boardMainEnd(app));

// The main line's node at `ply`, or its end when the line is shorter.
export function boardMainNode(app, ply) {
  let n = app.board.tree.root;
  while (n.ply < ply && n.children.length) n = n.children[0];
  return n;
}

// Whether `node` lies on the main line.
export function boardOnMain(node) {
  for (let n = node; n.parent; n = n.parent) if (n.parent.children[0] !== n) return false;
  return true;
}

// A new tree from `fen` with `moves` ({ uci, san, comment }) as its main
// line; returns the line's last node.
export function boardNewTree(app, fen, moves = []) {
  const tree = treeCreate(fen);
  app.board.tree = tree;
  let node = tree.root;
  for (const m of moves) node = treeAdd(tree, node, m.uci, m.san, m.comment || '');
  return node;
}

// Puts `tree` (a game read from a PGN, say) on the board, at its start.
export function boardSetTree(app, tree) {
  app.board.tree = tree;
  app.board.node = tree.root;
}

// The game's PGN: its tags, and the whole tree with comments, NAGs and
// side lines.
export function boardPgn(app) {
  const headers = importHeaders(app);
  return pgnWriteTree(headers, app.board.tree, app.board.variant, headers.Result || '*');
}

// Shows `node`: the position there and everything drawn from it; in
// analysis the engine searches it.
export function boardShow(app, node) {
  const b = app.board;
  b.node = node;
  b.pos = positionAt(b.tree.fen, treeMoves(node), b.variant);
  boardHidePromotion(app);
  boardSync(app);
  if (b.mode === 'analysis') analysisSearch(app);
}

// Draws everything from the page's state.
export function boardSync(app) {
  const { board: b, el } = app;
  const pos = b.pos;
  const path = treePath(b.node);
  const last = path.at(-1);
  const turn = COLOR_NAME[positionTurn(pos)];
  const atEnd = b.node === boardMainEnd(app);
  // In play the player's pieces move on their turn, and are moved ahead
  // (a premove) while the engine thinks.
  const inGame = b.mode === 'play' && !app.play.over && atEnd && !app.review.current?.running;
  const playerMoves = b.mode === 'analysis' || (inGame && positionTurn(pos) === app.play.player);
  const color = b.mode === 'analysis' ? turn : inGame ? COLOR_NAME[app.play.player] : undefined;
  app.cg.set({
    fen: positionFen(pos),
    turnColor: turn,
    lastMove: last ? [last.uci.slice(0, 2), last.uci.slice(2, 4)] : undefined,
    check: positionInCheck(pos) ? turn : false,
    movable: { color, dests: playerMoves ? positionDests(pos) : new Map() },
    premovable: { enabled: inGame },
  });
  if (b.mode !== 'analysis' || !app.analysis.engineOn) app.cg.setAutoShapes([]);
  el.fen.value = positionFen(pos);
  el.pgn.value = boardPgn(app);
  const over = app.play.over;
  el.result.textContent = over ? `${over.result} (${over.reason})` : '';
  el.analyse.textContent = b.mode === 'analysis' ? 'Stop analysis' : 'Analyse';
  el.analyse.setAttribute('aria-pressed', String(b.mode === 'analysis'));
  el.linesRow.classList.toggle('invisible', b.mode !== 'analysis');
  el.analysisBox.hidden = b.mode !== 'analysis';
  el.analysis.hidden = b.mode !== 'analysis';
  el.evalGauge.hidden = b.mode !== 'analysis';
  el.review.disabled =
    b.tree.root.children.length === 0 || !!app.review.current?.running || app.engine.state === 'loading';
  boardDrawMoves(app);
  boardPlaceClocks(app);
  playButtons(app);
  playClock(app);
  const opening = openingOf(b.tree.fen, treePath(b.node), b.variant);
  el.opening.textContent = opening ? `${opening.eco} ${opening.name}` : '';
  el.board.setAttribute('aria-label', boardDescription(app));
  storeSave(app);
}

// Each side's clock on the side of the board where its pieces start: the
// player's below when the board is turned for Black too.
export function boardPlaceClocks(app) {
  const { el } = app;
  const whiteBelow = app.cg.state.orientation === 'white';
  const [top, bottom] = whiteBelow ? [el.clockBlack, el.clockWhite] : [el.clockWhite, el.clockBlack];
  if (el.clockTop.firstElementChild !== top) el.clockTop.replaceChildren(top);
  if (el.clockBottom.firstElementChild !== bottom) el.clockBottom.replaceChildren(bottom);
}

// Turns the board, its clocks with it.
export function boardFlip(app) {
  app.cg.toggleOrientation();
  boardPlaceClocks(app);
}

const PIECE_NAMES = { p: 'pawn', n: 'knight', b: 'bishop', r: 'rook', q: 'queen', k: 'king' };

// The board as a screen reader says it: whose move, check, and where each
// side's pieces stand, king first.
export function boardDescription(app) {
  const pos = app.board.pos;
  const turn = positionTurn(pos) === 'w' ? 'White' : 'Black';
  const squares = { w: [], b: [] };
  for (const rank of '12345678')
    for (const file of 'abcdefgh') {
      const piece = positionPiece(pos, file + rank);
      if (piece) squares[piece.color].push([piece.type, file + rank]);
    }
  const order = 'kqrbnp';
  const side = (color) =>
    squares[color]
      .sort((x, y) => order.indexOf(x[0]) - order.indexOf(y[0]))
      .map(([type, square]) => `${PIECE_NAMES[type]} ${square}`)
      .join(', ');
  const check = positionInCheck(pos) ? ', in check' : '';
  return `Chess board. ${turn} to move${check}. White: ${side('w')}. Black: ${side('b')}.`;
}

// Says `text` to a screen reader, through the page's live region.
export function boardAnnounce(app, text) {
  app.el.announce.textContent = text;
}

// The move list, with the review's marks and graph when there is one.
export function boardDrawMoves(app) {
  const b = app.board;
  const marks = app.review.current?.marks || null;
  viewMoves(app.el.moves, b.tree, b.node, marks, {
    go: (node) => boardShow(app, node),
    drop: (node) => boardDropLine(app, node),
  });
  reviewDraw(app);
}

// Drops the side line from `node` on; the board goes to the position it
// left when it was on that line.
export function boardDropLine(app, node) {
  const b = app.board;
  const onIt = treePath(b.node).includes(node);
  const parent = treeCut(b.tree, node);
  if (onIt) boardShow(app, parent);
  else boardSync(app);
}

// A move made on the board from `from` to `to`: a promotion waits for the
// piece chosen, a move that is not played puts the pieces back.
export function boardMoved(app, from, to) {
  if (isPromotion(app.board.pos, from, to)) {
    app.board.pending = { from, to };
    app.el.promotion.hidden = false;
    return;
  }
  if (!playMove(app, { from, to })) boardSync(app);
}

// The piece `role` ('q', 'r', 'b', 'n') chosen for the waiting promotion.
export function boardPromote(app, role) {
  const pending = app.board.pending;
  boardHidePromotion(app);
  if (!pending || !playMove(app, { ...pending, promotion: role })) boardSync(app);
}

// Hides the promotion choice and forgets the move that waited for it.
export function boardHidePromotion(app) {
  app.board.pending = null;
  app.el.promotion.hidden = true;
}

const SIZE_KEY = 'tarvolin-board-size';
const SIZE_LEAST = 200;
const sizeMost = () => Math.max(SIZE_LEAST, Math.min(innerWidth - 60, innerHeight - 100));

// The board at `px` (held within what the window allows), kept for the
// next visit.
export function boardSize(app, px) {
  const size = Math.round(Math.max(SIZE_LEAST, Math.min(sizeMost(), px)));
  app.el.board.closest('main').style.setProperty('--board-user', `${size}px`);
  app.el.boardResize.setAttribute('aria-valuenow', String(size));
  try {
    localStorage.setItem(SIZE_KEY, String(size));
  } catch {
    // kept for this visit only
  }
}

// The resize handle's range, and the size kept from the last visit (not on
// a phone, where the board fills the width).
export function boardSizeSetup(app) {
  const handle = app.el.boardResize;
  handle.setAttribute('aria-valuemin', String(SIZE_LEAST));
  handle.setAttribute('aria-valuemax', String(sizeMost()));
  handle.setAttribute('aria-valuenow', String(Math.round(app.el.board.getBoundingClientRect().width)));
  try {
    const kept = Number(localStorage.getItem(SIZE_KEY));
    if (kept > 0 && !matchMedia('(max-width: 640px)').matches) boardSize(app, kept);
  } catch {
    // no storage
  }
}
