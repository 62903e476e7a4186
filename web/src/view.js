// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the page's panels from plain data: the move list, the engine's
// lines, the evaluation gauge and the review's graph. Nothing here decides
// anything; the callbacks given say what a click or a hover means.
import { countText, npsOf, scoreText } from './info.js';
import { treeMoveNumber } from './tree.js';
import { winningShare } from './analysis.js';
import { MARKS, reviewPoints } from './review.js';
import { nagGlyph } from './pgn.js';

const SVG = 'http://www.w3.org/2000/svg';

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

// The move list of `tree` into `box`, as a table of three columns: the move
// number, White's move and Black's. A move with a comment or with side lines
// breaks its row: they stand on a row of their own below it (each side line
// in brackets, with a button that drops it), and the row goes on with "..."
// in the place of the move before. Each move is a .move element with
// data-ply and data-node, its NAGs as glyphs; `current` is marked, and
// `marks` (ply to { mark, best }) adds a review's signs to the main line.
// `on.go(node)` and `on.drop(node)` hear the clicks.
export function viewMoves(box, tree, current, marks, on) {
  box.textContent = '';
  const sign = Object.fromEntries(MARKS.map((m) => [m.mark, m.sign]));
  const moveElement = (node, main) => {
    const el = element('span', 'move', node.san);
    el.dataset.ply = String(node.ply);
    el.dataset.node = String(node.id);
    el.setAttribute('role', 'button');
    el.tabIndex = -1;
    if (node === current) {
      el.classList.add('current');
      el.setAttribute('aria-current', 'true');
    }
    for (const nag of node.nags || []) el.append(element('span', 'nag', nagGlyph(nag)));
    const mark = main && marks ? marks.get(node.ply) : null;
    if (mark && mark.mark) {
      el.dataset.mark = mark.mark;
      el.append(element('span', 'sign', sign[mark.mark]));
    }
    if (mark && mark.best) el.append(' ', element('span', 'best', `(best ${mark.best})`));
    el.addEventListener('click', () => on.go(node));
    return el;
  };
  const comment = (text) => element('span', 'comment', text);
  // A side line from its first move `first` on, inline: after each move
  // that continues its position's line come the lines that replace it.
  const addLine = (parent, first) => {
    let forceNumber = true;
    for (let node = first; node; node = node.children[0] || null) {
      if (node.before) parent.append(comment(node.before), ' ');
      const { number, white } = treeMoveNumber(tree.fen, node.ply);
      if (white || forceNumber)
        parent.append(element('span', 'num', white ? `${number}.` : `${number}...`), ' ');
      parent.append(moveElement(node, false), ' ');
      forceNumber = false;
      if (node.comment) {
        parent.append(comment(node.comment), ' ');
        forceNumber = true;
      }
      const siblings = node.parent.children;
      if (siblings[0] !== node || siblings.length < 2) continue;
      for (const side of siblings.slice(1)) parent.append(variation(side), ' ');
      forceNumber = true;
    }
  };
  const variation = (side) => {
    const v = element('span', 'variation');
    addLine(v, side);
    const drop = element('button', 'drop', '×');
    drop.type = 'button';
    drop.title = 'Drop this line';
    drop.setAttribute('aria-label', `Drop the line ${side.san}`);
    drop.addEventListener('click', (event) => {
      event.stopPropagation();
      on.drop(side);
    });
    v.append(drop);
    return v;
  };
  const cell = (className, text) => element('span', className, text);
  if (tree.comment) {
    const row = element('div', 'interrupt');
    row.append(comment(tree.comment));
    box.append(row);
  }
  // The main line: a row opens with White's move or, after a break, with
  // "..." in its place. A blank between the cells (which the grid does not
  // draw) keeps the list's text readable as words: "1. e4 e5 2. Nf3".
  const add = (...cells) => {
    for (const c of cells) box.append(c, ' ');
  };
  let open = false; // a row waits for Black's move
  for (let node = tree.root.children[0] || null; node; node = node.children[0] || null) {
    const { number, white } = treeMoveNumber(tree.fen, node.ply);
    if (white) {
      add(cell('num', `${number}.`));
      open = true;
    } else if (!open) add(cell('num', `${number}.`), cell('empty', '...'));
    add(moveElement(node, true));
    if (!white) open = false;
    const sides = node.parent.children.slice(1);
    if (node.comment || node.before || sides.length) {
      if (open) add(cell('empty', '...'));
      open = false;
      const row = element('div', 'interrupt');
      if (node.before) row.append(comment(node.before), ' ');
      if (node.comment) row.append(comment(node.comment), ' ');
      for (const side of sides) row.append(variation(side), ' ');
      add(row);
    }
  }
  // The shown move scrolled into the list's view, the page itself left
  // where it is.
  const shown = box.querySelector('.move.current');
  if (shown) {
    const top = shown.offsetTop;
    const bottom = top + shown.offsetHeight;
    if (top < box.scrollTop) box.scrollTop = top;
    else if (bottom > box.scrollTop + box.clientHeight) box.scrollTop = bottom - box.clientHeight;
  }
}

// The engine's lines into `panel`: a head with the depth, the best score,
// the nodes and the speed, then one row per line with its score and its
// moves. `on.hover(line, index)` hears the pointer over a move (null, null
// when it leaves), `on.play(line, index, shown)` a click on it, with the line as shown;
// `keep` names a row to leave as it is.
export function viewLines(panel, analysis, on, keep = null) {
  // The row under the pointer (`keep`, a line's index) stays as it is, so
  // that the move previewed does not move away.
  const kept = keep === null ? null : panel.querySelector(`.line[data-line="${keep + 1}"]`);
  panel.textContent = '';
  const best = analysis.lines[0];
  if (!best) {
    panel.append(element('div', 'head', 'Analysing...'));
    return;
  }
  panel.append(
    element(
      'div',
      'head',
      `depth ${analysis.depth}  score ${scoreText(best.cp, analysis.white)}  ` +
        `nodes ${countText(analysis.nodes)}  nps ${countText(npsOf(analysis.nodes, analysis.time))}`,
    ),
  );
  // The kept row stays even while its line of the new depth has not come.
  const count = Math.max(analysis.lines.length, kept ? keep + 1 : 0);
  Array.from({ length: count }, (_, k) => analysis.lines[k]).forEach((line, k) => {
    if (k === keep && kept) {
      panel.append(kept);
      return;
    }
    if (!line) return;
    const row = element('div', 'line');
    row.dataset.line = String(k + 1);
    row.append(element('span', 'score', scoreText(line.cp, analysis.white)));
    const pv = element('span', 'pv');
    line.moves.forEach((m, i) => {
      if (m.white || i === 0) pv.append(`${m.number}${m.white ? '.' : '...'} `);
      const move = element('span', 'pv-move', m.san);
      move.dataset.index = String(i);
      move.addEventListener('mouseenter', () => on.hover(k, i));
      move.addEventListener('mouseleave', () => on.hover(null, null));
      // The line as shown: while a move is previewed its row stays, and
      // newer lines may have come meanwhile.
      move.addEventListener('click', () => on.play(k, i, line));
      pv.append(move, i + 1 < line.moves.length ? ' ' : '');
    });
    row.append(pv);
    panel.append(row);
  });
  panel.dataset.depth = String(analysis.depth);
}

// The gauge: White's share of its height from a score for White in cp (null
// hides the reading), a mate full and "#N".
export function viewGauge(gauge, whiteCpValue, text) {
  const fill = gauge.querySelector('.fill');
  const label = gauge.querySelector('.label');
  if (whiteCpValue === null) {
    fill.style.height = '50%';
    label.textContent = '';
    gauge.classList.remove('black-ahead');
    delete gauge.dataset.share;
    gauge.setAttribute('aria-valuenow', '50');
    gauge.setAttribute('aria-valuetext', 'no reading');
    return;
  }
  const share = winningShare(whiteCpValue);
  gauge.classList.toggle('black-ahead', share < 0.5);
  fill.style.height = `${(share * 100).toFixed(1)}%`;
  label.textContent = text;
  gauge.dataset.share = share.toFixed(3);
  gauge.setAttribute('aria-valuenow', (share * 100).toFixed(0));
  gauge.setAttribute('aria-valuetext', text);
}

const ply0 = (points, p) => p === points[0];

// The review's graph into the SVG `svg`: White's chances over the moves,
// a point a position, the shown one marked; `onGo(ply)` hears a click.
export function viewGraph(svg, scores, marks, currentPly, onGo) {
  svg.textContent = '';
  const width = 300;
  const height = 80;
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  if (!scores.length) return;
  const points = reviewPoints(scores, width, height, 5);
  const mid = document.createElementNS(SVG, 'line');
  mid.setAttribute('x1', '0');
  mid.setAttribute('x2', String(width));
  mid.setAttribute('y1', String(height / 2));
  mid.setAttribute('y2', String(height / 2));
  mid.setAttribute('class', 'mid');
  const area = document.createElementNS(SVG, 'polygon');
  area.setAttribute(
    'points',
    [`0,${height}`, ...points.map((p) => `${p.x.toFixed(1)},${p.y.toFixed(1)}`), `${width},${height}`].join(
      ' ',
    ),
  );
  area.setAttribute('class', 'area');
  svg.append(area, mid);
  for (const p of points) {
    const dot = document.createElementNS(SVG, 'circle');
    dot.setAttribute('cx', p.x.toFixed(1));
    dot.setAttribute('cy', p.y.toFixed(1));
    dot.setAttribute('r', p.ply === currentPly ? '4' : '2.5');
    const mark = marks.get(p.ply);
    dot.setAttribute(
      'class',
      `point${mark && mark.mark ? ` ${mark.mark}` : ''}${p.ply === currentPly ? ' current' : ''}`,
    );
    dot.dataset.ply = String(p.ply);
    dot.addEventListener('click', () => onGo(p.ply));
    svg.append(dot);
    // A mate's sign beside its point, inside the graph.
    if (p.mate && (ply0(points, p) || points[p.ply - 1]?.mate !== p.mate)) {
      const label = document.createElementNS(SVG, 'text');
      label.setAttribute('class', 'mate');
      label.setAttribute('x', String(Math.min(width - 22, p.x + 4)));
      label.setAttribute('y', String(p.mate > 0 ? p.y + 10 : p.y - 3));
      label.textContent = scoreText(scores[p.ply], true);
      svg.append(label);
    }
  }
}
