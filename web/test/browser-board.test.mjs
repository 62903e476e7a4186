// SPDX-License-Identifier: GPL-3.0-or-later
// The page as an analysis board in headless chromium, by clicks and keys:
// the engine's lines, the gauge and the arrows, the options sent between
// searches, the move list and its side lines, the keys, PGN and FEN boxes
// with good and bad input, the review of a game with a known blunder, the
// levels, the coordinates' contrast, and the page at a phone's size with
// touch. Screenshots go to build-web/.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  ROOT,
  click_square,
  load_until_ready as loadUntilReady,
  open_page_host as openPageHost,
} from '../chromium.mjs';

const OUT = join(ROOT, 'build-web');
const KIWIPETE = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';

let host;
let page;

before(async () => {
  // TARVOLIN_PAGE: a page built from another engine build (node web/build.mjs --out DIR).
  host = await openPageHost(process.env.TARVOLIN_PAGE || undefined);
  page = await host.browser.newPage();
  await page.setViewport({ width: 1100, height: 800 });
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await loadUntilReady(page, host.url);
  // Every bestmove heard, with the count of lines sent by then.
  await page.evaluate(() => {
    self.heard = [];
    self.tarvolin.listen((line) => {
      if (line.startsWith('bestmove')) self.heard.push(self.tarvolin.engine.sent.length);
    });
  });
});

after(async () => {
  if (host) await host.close();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const boardFen = () => page.evaluate(() => self.tarvolin.board.getFen());
const shown = () => page.evaluate(() => self.tarvolin.shownMoves());
const idle = () => page.waitForFunction(() => self.tarvolin.engine.searches.length === 0, { timeout: 10000 });

async function loadFen(fen) {
  await page.$eval('#fen', (el, text) => (el.value = text), fen);
  await page.click('#load-fen');
}

async function loadPgn(text) {
  await page.$eval('#pgn-import', (el, t) => (el.value = t), text);
  await page.click('#load-pgn');
}

// Back to a new game in play, the engine idle.
async function reset() {
  const analysing = await page.evaluate(() => self.tarvolin.page.mode === 'analysis');
  if (analysing) await page.click('#analyse');
  await page.select('#color', 'w');
  await page.click('#new-game');
  await idle();
}

async function press(key) {
  await page.keyboard.press(key);
  await sleep(50);
}

test('analysis: three lines in SAN with scores, the gauge and the arrows; options sent between searches', async () => {
  await reset();
  await loadFen(KIWIPETE);
  await page.click('#analyse');
  await page.select('#lines', '3');
  await page.waitForFunction(() => document.querySelectorAll('#analysis .line').length === 3, {
    timeout: 10000,
  });
  await page.waitForFunction(() => Number(document.getElementById('analysis').dataset.depth) >= 6, {
    timeout: 10000,
  });
  const lines = await page.$$eval('#analysis .line', (rows) =>
    rows.map((r) => ({
      score: r.querySelector('.score').textContent,
      pv: r.querySelector('.pv').textContent,
    })),
  );
  for (const line of lines) {
    assert.match(line.score, /^([+-]\d+\.\d\d|0\.00|#-?\d+)$/);
    assert.match(line.pv, /^1\. [KQRBNa-hO]/);
  }
  assert.equal(new Set(lines.map((l) => l.pv.split(' ')[1])).size, 3, 'three different first moves');
  const share = Number(await page.$eval('#eval-gauge', (el) => el.dataset.share));
  assert.ok(share > 0 && share < 1, `gauge share ${share}`);
  const arrows = await page.$$eval(
    '#board svg.cg-shapes line, #board svg.cg-custom-svgs line',
    (l) => l.length,
  );
  assert.ok(arrows >= 2, `arrows drawn: ${arrows}`);
  await page.screenshot({ path: join(OUT, 'browser-lines.png') });

  // Threads and hash changed during the search: each setoption leaves while
  // no search runs (every go before it answered), and the analysis goes on.
  const threads = await page.$$eval('#threads option', (o) => o.map((x) => x.value));
  await page.select('#hash', await page.$eval('#hash option', (o) => o.value));
  if (threads.length > 1) await page.select('#threads', threads.at(-1));
  await page.waitForFunction(() => document.querySelectorAll('#analysis .line').length === 3, {
    timeout: 10000,
  });
  const order = await page.evaluate(() => ({ sent: self.tarvolin.engine.sent, heard: self.heard }));
  const setoptions = order.sent
    .map((line, i) => [line, i])
    .filter(([line]) => /^setoption name (Threads|Hash|MultiPV) /.test(line));
  assert.ok(setoptions.some(([l]) => l.startsWith('setoption name MultiPV value 3')));
  assert.ok(setoptions.some(([l]) => l.startsWith('setoption name Hash')));
  for (const [line, i] of setoptions) {
    const gos = order.sent.slice(0, i).filter((l) => l.startsWith('go ')).length;
    const answered = order.heard.filter((n) => n <= i).length;
    assert.equal(answered, gos, `${line} sent with ${gos - answered} searches running`);
  }

  // Hovering a line's second move previews it; clicking plays the line to it.
  // The rows are drawn anew with each info line until the pointer is on one.
  const before = await boardFen();
  // The rows may be drawn anew between finding the move and reaching it:
  // then the pointer tries again. Returns where the move was and the line's
  // moves as they stand under the pointer.
  const hoverSecondMove = async () => {
    for (let attempt = 0; attempt < 10; attempt++) {
      const at = await page.evaluate(() => {
        const el = document.querySelector('#analysis .line[data-line="2"] .pv-move[data-index="1"]');
        const r = el?.getClientRects()[0];
        return r ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;
      });
      if (!at) {
        await sleep(100); // a line of one move for now
        continue;
      }
      await page.mouse.move(at.x, at.y);
      const moved = await page
        .waitForFunction((fen) => self.tarvolin.board.getFen() !== fen, { timeout: 500 }, before)
        .then(() => true)
        .catch(() => false);
      if (moved) {
        const moves = await page.$$eval('#analysis .line[data-line="2"] .pv-move', (m) =>
          m.map((x) => x.textContent),
        );
        return { at, moves };
      }
      await page.mouse.move(5, 5);
    }
    assert.fail('a hovered move shows its position');
  };
  await hoverSecondMove();
  await page.mouse.move(5, 5);
  await page.waitForFunction((fen) => self.tarvolin.board.getFen() === fen, { timeout: 2000 }, before);
  const { at, moves } = await hoverSecondMove();
  await page.mouse.click(at.x, at.y);
  assert.deepEqual(await page.$$eval('#moves .move', (m) => m.map((x) => x.textContent)), moves.slice(0, 2));
  await page.select('#lines', '1');
});

test('a mate shows a full gauge and "#1"; space plays the best move', async () => {
  await reset();
  await loadFen('6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1');
  await page.click('#analyse');
  await page.waitForFunction(() => document.querySelector('#eval-gauge .label').textContent === '#1', {
    timeout: 10000,
  });
  assert.equal(await page.$eval('#eval-gauge', (el) => el.dataset.share), '1.000');
  await press(' ');
  assert.deepEqual(await shown(), ['d1d8']);
  await page.waitForFunction(() => document.getElementById('analysis').textContent.includes('No legal move'));
});

test('keys step through the moves, "l" switches the engine, "f" flips; the list marks the current move', async () => {
  await reset();
  await loadPgn('1. e4 e5 2. Nf3 Nc6 3. Bb5 *');
  const all = ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1b5'];
  assert.deepEqual(await shown(), all);
  const steps = [
    ['ArrowLeft', 4],
    ['ArrowLeft', 3],
    ['ArrowRight', 4],
    ['ArrowUp', 0],
    ['ArrowRight', 1],
    ['ArrowDown', 5],
  ];
  for (const [key, ply] of steps) {
    await press(key);
    assert.deepEqual(await shown(), all.slice(0, ply), `after ${key}`);
    const current = await page.$$eval('#moves .move.current', (m) => m.map((x) => x.dataset.ply));
    assert.deepEqual(current, ply ? [String(ply)] : []);
  }
  await page.click('#moves .move[data-ply="2"]');
  assert.deepEqual(await shown(), all.slice(0, 2));

  assert.equal(await page.evaluate(() => self.tarvolin.page.engineOn), false);
  await press('l');
  await page.waitForFunction(() => document.querySelectorAll('#analysis .line').length >= 1, {
    timeout: 10000,
  });
  await press('l');
  await idle();
  assert.match(await page.$eval('#analysis', (el) => el.textContent), /Engine off/);

  const side = () => page.$eval('#board', (el) => (el.classList.contains('orientation-white') ? 'w' : 'b'));
  const was = await side();
  await press('f');
  assert.notEqual(await side(), was);
  await press('f');
});

test('a move from an earlier position is a side line that can be dropped; take-back in play', async () => {
  await reset();
  await loadPgn('1. e4 e5 2. Nf3 *');
  await page.click('#moves .move[data-ply="1"]');
  // 1... c5 from the position after 1. e4, played as a move on the board.
  const click = (square) => click_square(page, square);
  await click('c7');
  await click('c5');
  await page.waitForFunction(() => self.tarvolin.shownMoves().length === 2, { timeout: 2000 });
  assert.deepEqual(await shown(), ['e2e4', 'c7c5']);
  const texts = await page.$eval('#moves', (el) => el.textContent);
  assert.match(texts, /1\.\s*e4\s*e5\s*\(?\s*1\.\.\.\s*c5/);
  assert.deepEqual(await page.evaluate(() => self.tarvolin.moves()), ['e2e4', 'e7e5', 'g1f3']);
  await page.click('#moves .variation .drop');
  assert.equal(await page.$$eval('#moves .variation', (v) => v.length), 0);
  assert.deepEqual(await shown(), ['e2e4']);

  // In play, take-back goes back to the player's last turn.
  await reset();
  await click('e2');
  await click('e4');
  await page.waitForFunction(() => self.tarvolin.moves().length === 2, { timeout: 10000 });
  await page.click('#takeback');
  assert.deepEqual(await page.evaluate(() => self.tarvolin.moves()), []);
  assert.equal(await page.$$eval('#moves .move', (m) => m.length), 0);
});

test('PGN import keeps comments, NAGs and variations, shown and written back; a bad PGN or FEN gets one message and the board stays', async () => {
  await reset();
  await loadPgn('[White "A"]\n[Black "B"]\n\n1. d4 {a comment} d5 (1... Nf6 2. c4) 2. c4 $1 e6 *');
  assert.deepEqual(await shown(), ['d2d4', 'd7d5', 'c2c4', 'e7e6']);
  const pgn = await page.$eval('#pgn', (el) => el.value);
  assert.match(pgn, /^\[White "A"\]\n\[Black "B"\]\n\n/, 'only the tags the game has');
  assert.match(
    pgn.replace(/\s+/g, ' '),
    /1\. d4 \{ a comment \} 1\.\.\. d5 \(1\.\.\. Nf6 2\. c4\) 2\. c4 \$1 e6 \*/,
  );
  assert.equal(await page.$eval('#moves .comment', (el) => el.textContent), 'a comment');
  assert.equal(await page.$eval('#moves .move[data-ply="3"] .nag', (el) => el.textContent), '!');
  await page.click('#moves .variation .move[data-ply="2"]');
  assert.deepEqual(await shown(), ['d2d4', 'g8f6']);
  const fen = await boardFen();
  const bad = [
    ['#pgn-import', '#load-pgn', '#pgn-error', '1. e4 e5 2. Ke3 *', /illegal move Ke3/],
    ['#pgn-import', '#load-pgn', '#pgn-error', '1. e4 e5 2. Nf9', /cannot read it/],
    ['#pgn-import', '#load-pgn', '#pgn-error', '', /empty/],
    ['#fen', '#load-fen', '#fen-error', '4k3/8/8/8/8/8/8/4K3 w KQ - 0 1', /castling right K/],
    ['#fen', '#load-fen', '#fen-error', 'QQQQQQQQ/QQQQQQQQ/8/3k4/8/8/8/K7 w - - 0 1', /17 men/],
    ['#fen', '#load-fen', '#fen-error', '4k3/4R3/8/8/8/8/8/4K3 w - - 0 1', /not to move is in check/],
    ['#fen', '#load-fen', '#fen-error', 'not a fen', /fields/],
  ];
  for (const [box, button, message, text, why] of bad) {
    await page.$eval(box, (el, t) => (el.value = t), text);
    await page.click(button);
    const shownMessage = await page.$eval(message, (el) => (el.hidden ? '' : el.textContent));
    assert.match(shownMessage, why, text);
    assert.equal(await boardFen(), fen, `the board is kept after ${JSON.stringify(text)}`);
    assert.equal(await page.$$eval('.error:not([hidden])', (e) => e.length), 1);
  }
  // A FEN with tabs and no-break spaces is played from as the page wrote it.
  await loadFen('4k3/8/8/8/8/8/8/R3K2R\tw\u00a0KQ -');
  assert.equal(await page.$eval('#fen-error', (el) => el.hidden), true);
  const positions = await page.evaluate(() =>
    self.tarvolin.engine.sent.filter((l) => l.startsWith('position')),
  );
  await page.click('#analyse');
  await page.waitForFunction(
    (n) => self.tarvolin.engine.sent.filter((l) => l.startsWith('position')).length > n,
    { timeout: 5000 },
    positions.length,
  );
  const sent = await page.evaluate(() =>
    self.tarvolin.engine.sent.filter((l) => l.startsWith('position')).at(-1),
  );
  assert.equal(sent, 'position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1');
});

test('review: a short game with its blunder marked, the better move shown, the graph clickable; cancel', async () => {
  await reset();
  await loadPgn('1. e4 e5 2. Qh5 Ke7 3. Qxe5# 1-0');
  await page.click('#review');
  await page.waitForFunction(() => document.getElementById('review-progress').dataset.done === 'all', {
    timeout: 60000,
  });
  const marks = await page.$$eval('#moves > .move', (m) =>
    m.map((x) => [x.dataset.ply, x.dataset.mark || null]),
  );
  // 2. Qh5 loses a little against 2. Nf3, by the engine's own judgement
  // (no book move scores it): at most an inaccuracy.
  assert.ok([null, 'inaccuracy'].includes(marks[2][1]), `2. Qh5 marked ${marks[2][1]}`);
  marks[2][1] = null;
  assert.deepEqual(marks, [
    ['1', null],
    ['2', null],
    ['3', null],
    ['4', 'blunder'],
    ['5', null],
  ]);
  assert.match(await page.$eval('#moves', (el) => el.textContent), /Ke7\?\?\s*\(best [^)]+\)/);
  assert.equal(await page.$$eval('#review-graph circle', (c) => c.length), 6);
  await page.click('#review-graph circle[data-ply="3"]');
  assert.deepEqual(await shown(), ['e2e4', 'e7e5', 'd1h5']);
  await page.screenshot({ path: join(OUT, 'browser-review.png') });

  // A longer game's review can be stopped; the engine is left idle.
  await loadPgn('1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O *');
  // Cancelled while its first search runs (a review of a few positions may
  // end before a second click arrives).
  await page.evaluate(() => {
    document.getElementById('review').click();
    document.getElementById('review-cancel').click();
  });
  await idle();
  assert.equal(await page.$eval('#review-progress', (el) => el.dataset.done), 'cancelled');
  assert.equal(await page.$$eval('#moves [data-mark]', (m) => m.length), 0);
});

test('levels: a select of eight levels and full strength when the engine has UCI_Elo, else hidden', async () => {
  const elo = await page.evaluate(() => {
    const o = self.tarvolin.page.options;
    return o.has('UCI_LimitStrength') && o.get('UCI_Elo') ? o.get('UCI_Elo') : null;
  });
  const hidden = await page.$eval('#level-row', (el) => el.hidden);
  if (!elo) {
    assert.equal(hidden, true);
    return;
  }
  assert.equal(hidden, false);
  const options = await page.$$eval('#level option', (o) => o.map((x) => x.value));
  assert.equal(options.length, 9);
  assert.equal(options.at(-1), 'full');
  assert.equal(Number(options[0]), elo.min);

  // Level 1 holds in play (set before the engine's first go), not in analysis.
  await reset();
  await page.select('#level', options[0]);
  const from = await page.evaluate(() => self.tarvolin.engine.sent.length);
  await page.select('#color', 'b');
  await page.click('#new-game');
  await page.waitForFunction(() => self.tarvolin.moves().length === 1, { timeout: 30000 });
  await page.click('#analyse');
  await page.waitForFunction(() => document.querySelectorAll('#analysis .line').length >= 1, {
    timeout: 10000,
  });
  const sent = await page.evaluate((n) => self.tarvolin.engine.sent.slice(n), from);
  const at = (line) => sent.indexOf(line);
  const play = sent.findIndex((l) => l.startsWith('go wtime'));
  const analysis = at('go infinite');
  assert.ok(
    at('setoption name UCI_LimitStrength value true') >= 0 &&
      at('setoption name UCI_LimitStrength value true') < play,
  );
  assert.ok(at(`setoption name UCI_Elo value ${options[0]}`) < play);
  const off = at('setoption name UCI_LimitStrength value false');
  assert.ok(off > play && off < analysis, sent.join(' | '));
  await page.select('#level', 'full');
  await reset();
});

test('the coordinates stand out from the squares they are drawn on, either way up', async () => {
  await reset();
  for (const flip of [false, true]) {
    if (flip) await page.click('#flip');
    const low = await page.evaluate(() => {
      const board = document.querySelector('#board cg-board').getBoundingClientRect();
      const white =
        document.querySelector('#board .orientation-white') !== null ||
        document.getElementById('board').classList.contains('orientation-white');
      const rgb = (text) => text.match(/[\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => {
        const f = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
        return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
      };
      // The brown board's squares: light, and the light one under a fifth of black.
      const LIGHT = [240, 217, 181];
      const DARK = [192, 174, 145];
      const bad = [];
      for (const coord of document.querySelectorAll('#board coords coord')) {
        const r = coord.getBoundingClientRect();
        const col = Math.floor(((r.left + r.right) / 2 - board.left) / (board.width / 8));
        const row = Math.floor(((r.top + r.bottom) / 2 - board.top) / (board.height / 8));
        if (col < 0 || col > 7 || row < 0 || row > 7) continue;
        const file = white ? col : 7 - col;
        const rank = white ? 7 - row : row;
        const square = (file + rank) % 2 === 1 ? LIGHT : DARK;
        const [cr, cg, cb, alpha = 1] = rgb(getComputedStyle(coord).color);
        const opacity = Number(getComputedStyle(coord.parentElement).opacity) * alpha;
        const text = [cr, cg, cb].map((c, i) => c * opacity + square[i] * (1 - opacity));
        const [a, b] = [luminance(text), luminance(square)].sort((x, y) => y - x);
        const contrast = (a + 0.05) / (b + 0.05);
        if (contrast < 4.5) bad.push(`${coord.textContent} ${contrast.toFixed(2)}`);
      }
      return bad;
    });
    assert.deepEqual(low, [], `coordinates hard to read (${flip ? 'Black' : 'White'} below)`);
  }
  await page.click('#flip');
});

test("at a phone's size with touch the board fills the width, the panels fold below, a tap plays", async () => {
  const phone = await host.browser.newPage();
  await phone.emulate({
    viewport: { width: 375, height: 812, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile',
  });
  await loadUntilReady(phone, host.url);
  const layout = await phone.evaluate(() => {
    const board = document.querySelector('#board').getBoundingClientRect();
    const panel = document.querySelector('.panel').getBoundingClientRect();
    return {
      width: board.width,
      bottom: board.bottom,
      panelTop: panel.top,
      scroll: document.documentElement.scrollWidth,
    };
  });
  assert.ok(layout.width >= 0.88 * 375, `board ${layout.width} px wide`);
  assert.ok(layout.panelTop >= layout.bottom, 'the panel is below the board');
  assert.ok(layout.scroll <= 375, `page ${layout.scroll} px wide`);
  const tap = async (square) => {
    const box = await phone.$eval('#board cg-board', (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.left, y: r.top, size: r.width };
    });
    const step = box.size / 8;
    const file = square.charCodeAt(0) - 97;
    const rank = Number(square[1]) - 1;
    await phone.touchscreen.tap(box.x + (file + 0.5) * step, box.y + (7 - rank + 0.5) * step);
  };
  await tap('e2');
  await tap('e4');
  await phone.waitForFunction(() => self.tarvolin.moves()[0] === 'e2e4', { timeout: 5000 });
  await phone.screenshot({ path: join(OUT, 'browser-phone.png'), fullPage: true });
  await phone.close();
});

test('a Chess960 start by its number, played against the engine when it has UCI_Chess960', async () => {
  await reset();
  const has = await page.evaluate(() => self.tarvolin.page.options.has('UCI_Chess960'));
  const option = await page.$eval('#start option[value="chess960"]', (el) => el.disabled);
  assert.equal(option, !has);
  if (!has) return;
  await page.select('#start', 'chess960');
  await page.$eval('#chess960-number', (el) => (el.value = '1000'));
  await page.click('#new-game');
  assert.match(await page.$eval('#start-name', (el) => el.textContent), /0 to 959/);
  await page.$eval('#chess960-number', (el) => (el.value = '0'));
  await page.click('#new-game');
  assert.equal(await boardFen(), 'bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR');
  // 1. e4 by clicks, then the engine's answer, with the option set first.
  const sentBefore = await page.evaluate(() => self.tarvolin.engine.sent.length);
  const box = await page.$eval('#board cg-board', (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, step: r.width / 8 };
  });
  await page.mouse.click(box.x + 4.5 * box.step, box.y + 6.5 * box.step);
  await page.mouse.click(box.x + 4.5 * box.step, box.y + 4.5 * box.step);
  await page.waitForFunction(() => self.tarvolin.moves().length === 2, { timeout: 30000 });
  const sent = await page.evaluate((n) => self.tarvolin.engine.sent.slice(n), sentBefore);
  assert.ok(sent.includes('setoption name UCI_Chess960 value true'));
  assert.match(await page.$eval('#pgn', (el) => el.value), /\[Variant "Chess960"\]/);
  await page.screenshot({ path: join(OUT, 'browser-960.png') });
  await page.select('#start', 'standard');
  await reset();
});
