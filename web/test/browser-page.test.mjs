// SPDX-License-Identifier: GPL-3.0-or-later
// The page as a chess player meets it, in headless chromium at 1280 x 800,
// 768 x 1024 and 375 x 812: the layout at each size (the board's growth, the
// gauge, the file letters, the clocks' sides, nothing that moves when
// analysis starts), the move list as a table, PGN files of many games, the
// game kept over a reload and opened from a link, the last games, resign,
// draw offers, premoves, sounds, typed moves and what a screen reader hears,
// the review without the book and with each side's accuracy, the hover
// preview, opening names, an axe-core check of every mode, and a second
// visit without the server. Screenshots go to build-web/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { ROOT, click_square, load_until_ready, open_page_host } from '../chromium.mjs';

const OUT = join(ROOT, 'build-web');
const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const SIZES = [
  { name: 'desktop', width: 1280, height: 800 },
  { name: 'tablet', width: 768, height: 1024, isMobile: true, hasTouch: true },
  { name: 'phone', width: 375, height: 812, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
];
// 41 plies of a Ruy Lopez.
const LONG_GAME =
  '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 ' +
  '10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 14. Bg5 b4 15. Nb1 h6 16. Bh4 c5 17. dxe5 Nxe4 ' +
  '18. Bxe7 Qxe7 19. exd6 Qf6 20. Nbd2 Nxd6 21. Nc4 *';

let host;
let tmp;

before(async () => {
  host = await open_page_host(process.env.TARVOLIN_PAGE || undefined);
  tmp = mkdtempSync(join(tmpdir(), 'tarvolin-page-'));
});

after(async () => {
  if (host) await host.close();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A page of its own at `size`, the engine ready, the storage of earlier
// tests cleared (a page starts with a new game then).
async function openPage(size = SIZES[0]) {
  const page = await host.browser.newPage();
  const { name, ...viewport } = size;
  await page.setViewport(viewport);
  page.on('pageerror', (error) => console.error(`page error (${name}): ${error.message}`));
  await load_until_ready(page, host.url);
  if (await page.evaluate(() => localStorage.length)) {
    await page.evaluate(() => localStorage.clear());
    await load_until_ready(page, host.url);
  }
  return page;
}

const idle = (page) =>
  page.waitForFunction(() => self.tarvolin.engine.searches.length === 0, { timeout: 20000 });
const moves = (page) => page.evaluate(() => self.tarvolin.moves());
const shown = (page) => page.evaluate(() => self.tarvolin.shownMoves());
const rect = (page, selector) =>
  page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
  });
const clickIn = (page, selector) => page.$eval(selector, (el) => el.click());

async function loadPgn(page, text) {
  await page.$eval('#pgn-import', (el, t) => (el.value = t), text);
  await clickIn(page, '#load-pgn');
}

async function loadFen(page, fen) {
  await page.$eval('#fen', (el, t) => (el.value = t), fen);
  await clickIn(page, '#load-fen');
}

async function newGame(page, color = 'w', control = '180+2') {
  await page.select('#color', color);
  await page.select('#time-control', control);
  await clickIn(page, '#new-game');
  await idle(page);
}

test('at each size the board fills its room, the gauge stands left of it, the file letters sit on their files and nothing moves when analysis starts', async () => {
  for (const size of SIZES) {
    const page = await host.browser.newPage();
    const { name, ...viewport } = size;
    await page.setViewport(viewport);
    // While the engine loads the clocks show no time, and none in red.
    await page.goto(host.url, { waitUntil: 'domcontentloaded' });
    const loading = await page.evaluate(() => ({
      state: document.getElementById('status').dataset.state,
      clocks: [...document.querySelectorAll('.clock')].map((c) => [
        c.textContent,
        c.classList.contains('low'),
      ]),
    }));
    if (loading.state === 'loading')
      assert.deepEqual(loading.clocks, [
        ['-', false],
        ['-', false],
      ]);
    await page.waitForSelector('#status[data-state="ready"]', { timeout: 20000 });

    const board = await rect(page, '#board');
    const scrollWidth = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(scrollWidth <= size.width, `${name}: the page is ${scrollWidth} px wide`);
    const room = name === 'phone' ? size.width - 40 : name === 'tablet' ? size.width - 80 : size.height - 130;
    assert.ok(board.width >= room, `${name}: the board is ${board.width} px, room for ${room}`);
    assert.ok(board.right <= size.width, `${name}: the board ends at ${board.right}`);

    // Each file's letter inside its own file's square, either way up.
    for (const flipped of [false, true]) {
      const letters = await page.evaluate(() => {
        const b = document.querySelector('#board cg-board').getBoundingClientRect();
        const black = document.getElementById('board').classList.contains('orientation-black');
        return [...document.querySelectorAll('#board coords.files coord')].map((c) => {
          const r = c.getBoundingClientRect();
          const file = c.textContent.toLowerCase().charCodeAt(0) - 97;
          const col = black ? 7 - file : file;
          const step = b.width / 8;
          // The letter's own box: its text, not the cell around it.
          const range = document.createRange();
          range.selectNodeContents(c);
          const t = range.getBoundingClientRect();
          return {
            letter: c.textContent,
            left: t.left,
            right: t.right,
            from: b.left + col * step,
            to: b.left + (col + 1) * step,
            bottom: r.bottom,
            boardBottom: b.bottom,
          };
        });
      });
      assert.equal(letters.length, 8);
      for (const l of letters) {
        assert.ok(
          l.left >= l.from - 0.5 && l.right <= l.to + 0.5,
          `${name}${flipped ? ', flipped' : ''}: "${l.letter}" at ${l.left.toFixed(1)}-${l.right.toFixed(1)}, its file ${l.from.toFixed(1)}-${l.to.toFixed(1)}`,
        );
        assert.ok(l.bottom <= l.boardBottom + 0.5, `${name}: "${l.letter}" below the board`);
      }
      await clickIn(page, '#flip');
    }

    // Every control big enough to hit: 32 px, 44 px on touch.
    const least = size.hasTouch ? 44 : 32;
    const small = await page.$$eval(
      'button:not([hidden]), select, input[type="text"]:not([hidden])',
      (els, n) =>
        els
          .filter((e) => e.offsetParent !== null && !e.closest('dialog') && !e.closest('#moves'))
          .map((e) => [e.id || e.textContent, e.getBoundingClientRect().height])
          .filter(([, h]) => h < n - 0.5),
      least,
    );
    assert.deepEqual(small, [], `${name}: controls under ${least} px`);

    // Into analysis: the board, the panel's start and its buttons stay put.
    await loadPgn(page, LONG_GAME);
    await clickIn(page, '#analyse');
    const before = {
      board: await rect(page, '#board'),
      review: await rect(page, '#review'),
      panel: await rect(page, '.panel'),
    };
    await page.keyboard.press('l');
    await page.waitForFunction(() => document.querySelectorAll('#analysis .line').length >= 1, {
      timeout: 10000,
    });
    const during = {
      board: await rect(page, '#board'),
      review: await rect(page, '#review'),
      panel: await rect(page, '.panel'),
    };
    assert.deepEqual(during.board, before.board, `${name}: the board moved`);
    // Beside the board nothing moves; below it the lines come first.
    if (name === 'desktop')
      assert.deepEqual(during.review, before.review, `${name}: the Review button moved`);
    assert.equal(during.panel.left, before.panel.left, `${name}: the panel moved`);
    // The gauge beside the board's left edge, its reading readable.
    const gauge = await rect(page, '#eval-gauge');
    assert.ok(
      gauge.right <= during.board.left && gauge.right >= during.board.left - 12,
      `${name}: gauge ${JSON.stringify(gauge)}`,
    );
    const labelSize = await page.$eval('#eval-gauge .label', (el) =>
      parseFloat(getComputedStyle(el).fontSize),
    );
    assert.ok(labelSize >= (name === 'phone' ? 9 : 11), `${name}: the gauge's label at ${labelSize} px`);
    // On a phone the lines start on the first screen.
    const lines = await rect(page, '#analysis');
    assert.ok(lines.top < size.height - 40, `${name}: the lines start at ${lines.top}`);
    await page.screenshot({ path: join(OUT, `browser-size-${name}.png`) });
    if (name === 'desktop') {
      // The handle at the corner resizes the board, and the size is kept.
      const handle = await rect(page, '#board-resize');
      const x = handle.left + handle.width / 2;
      const y = handle.top + handle.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x - 150, y - 150, { steps: 5 });
      await page.mouse.up();
      const smaller = await rect(page, '#board');
      assert.ok(Math.abs(smaller.width - (during.board.width - 150)) <= 2, `resized to ${smaller.width}`);
      await page.reload();
      await page.waitForSelector('#status[data-state="ready"]');
      assert.equal((await rect(page, '#board')).width, smaller.width);
      await page.evaluate(() => localStorage.removeItem('tarvolin-board-size'));
    }
    await page.close();
  }
});

test("the clocks follow the board: the player's own below, Black's too, and after a flip", async () => {
  const page = await openPage();
  const below = async () => {
    const board = await rect(page, '#board');
    const white = await rect(page, '#clock-white');
    const black = await rect(page, '#clock-black');
    assert.ok(white.top > board.bottom !== black.top > board.bottom, 'one clock above, one below');
    return white.top > board.bottom ? 'w' : 'b';
  };
  await newGame(page, 'b', '300+0');
  assert.equal(await below(), 'b', 'playing Black, Black below');
  await clickIn(page, '#flip');
  assert.equal(await below(), 'w', 'flipped, White below');
  await page.keyboard.press('f');
  assert.equal(await below(), 'b');
  await newGame(page, 'w');
  assert.equal(await below(), 'w');
  await page.close();
});

test('the move list is a table that wraps: 41 plies in rows of a number and two moves, comments and side lines on rows of their own', async () => {
  const page = await openPage();
  await loadPgn(page, LONG_GAME.replace('5. O-O', '5. O-O {the main line} (5. Nc3 Bb4 $6)'));
  const box = await page.$eval('#moves', (el) => ({ scroll: el.scrollWidth, client: el.clientWidth }));
  assert.ok(box.scroll <= box.client, `the list scrolls sideways: ${box.scroll} against ${box.client}`);
  assert.match(await page.$eval('#moves', (el) => el.textContent), /^1\. e4 e5 2\. Nf3 Nc6 3\. Bb5 a6 /);
  const cells = await page.$$eval('#moves > *', (els) =>
    els.map((e) => [e.className.split(' ')[0], e.textContent]),
  );
  assert.deepEqual(cells.slice(0, 6), [
    ['num', '1.'],
    ['move', 'e4'],
    ['move', 'e5'],
    ['num', '2.'],
    ['move', 'Nf3'],
    ['move', 'Nc6'],
  ]);
  // 5. O-O breaks its row: "..." for Black, the comment and the side line,
  // then the row goes on with "5. ..." and Black's move.
  const at = cells.findIndex(([, text]) => text === 'O-O');
  assert.deepEqual(
    cells.slice(at, at + 5).map(([kind, text]) => (kind === 'interrupt' ? [kind] : [kind, text])),
    [['move', 'O-O'], ['empty', '...'], ['interrupt'], ['num', '5.'], ['empty', '...']],
  );
  assert.match(cells[at + 2][1], /the main line.*5\.\s*Nc3\s*Bb4\s*\?!/);
  // Every move of a row on one line, the rows one below the other.
  const rows = await page.$$eval('#moves > .move', (els) =>
    els.map((e) => Math.round(e.getBoundingClientRect().top)),
  );
  assert.equal(rows.length, 41);
  assert.ok(new Set(rows).size >= 21, `${new Set(rows).size} rows`);
  await page.close();
});

// A PGN file of `count` games from the project's master games, with tags.
function gamesFile(count) {
  const lines = execFileSync('xz', ['-dc', join(ROOT, 'data', 'games', 'games.txt.xz')], {
    maxBuffer: 64 << 20,
  })
    .toString()
    .split('\n')
    .slice(0, count);
  const results = { W: '1-0', B: '0-1', D: '1/2-1/2' };
  return lines
    .map((line, i) => {
      const [letter, ...sans] = line.split(' ');
      const movetext = sans.map((san, k) => (k % 2 === 0 ? `${k / 2 + 1}. ${san}` : san)).join(' ');
      const result = results[letter];
      return (
        `[Event "Master game ${i + 1}"]\n[Site "?"]\n[Date "2000.01.${String((i % 28) + 1).padStart(2, '0')}"]\n` +
        `[Round "${i + 1}"]\n[White "White player ${i + 1}"]\n[Black "Black player ${i + 1}"]\n[Result "${result}"]\n` +
        `[WhiteElo "2500"]\n[BlackElo "2500"]\n[Annotator "test"]\n\n${movetext} {a comment} ${result}\n`
      );
    })
    .join('\n');
}

test('a PGN file of thousands of games (5 MB) is listed with players, result, date and opening, and any game opens', async () => {
  const page = await openPage();
  const text = gamesFile(14000);
  assert.ok(text.length > 5e6, `${text.length} bytes`);
  const file = join(tmp, 'games.pgn');
  writeFileSync(file, text);
  const input = await page.$('#pgn-file');
  const started = Date.now();
  await input.uploadFile(file);
  await page.waitForFunction(() => document.querySelectorAll('#games [data-game]').length > 0, {
    timeout: 60000,
  });
  const took = Date.now() - started;
  assert.equal(await page.$$eval('#games [data-game]', (rows) => rows.length), 14000);
  console.log(`# 14000 games (5 MB) listed in ${took} ms`);
  const row = await page.$eval('#games [data-game="2"]', (el) => [...el.children].map((c) => c.textContent));
  assert.deepEqual(row.slice(0, 2), ['White player 3', 'Black player 3']);
  assert.match(row[2], /^(1-0|0-1|1\/2-1\/2)$/);
  assert.equal(row[3], '2000.01.03');
  assert.match(row[4], /^[A-E]\d\d /, 'an opening name');
  await page.click('#games [data-game="2"]');
  const third = await moves(page);
  assert.ok(third.length >= 20, `${third.length} moves`);
  assert.equal(await page.$eval('#games [data-game="2"]', (el) => el.getAttribute('aria-selected')), 'true');
  const pgn = await page.$eval('#pgn', (el) => el.value);
  assert.match(pgn, /^\[Event "Master game 3"\]/);
  assert.doesNotMatch(pgn, /TimeControl/);
  assert.match(pgn, /\{ a comment \}/);

  // A file dropped on the page, and games pasted, are read the same way.
  await page.evaluate(() => {
    const data = new DataTransfer();
    const text = '[White "Drop"]\n\n1. e4 *\n\n[White "Dropped"]\n\n1. d4 d5 *\n';
    data.items.add(new File([text], 'two.pgn', { type: 'text/plain' }));
    document.body.dispatchEvent(
      new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }),
    );
  });
  await page.waitForFunction(() => document.querySelectorAll('#games [data-game]').length === 2, {
    timeout: 5000,
  });
  assert.deepEqual(await moves(page), ['e2e4']);
  await loadPgn(page, '[White "P"]\n\n1. c4 *\n\n[White "Q"]\n\n1. Nf3 *\n\n[White "R"]\n\n1. g3 *');
  assert.equal(await page.$$eval('#games [data-game]', (rows) => rows.length), 3);
  assert.equal(await page.$eval('#games-count', (el) => el.textContent), '3 games in the file');
  await page.close();
});

test('the game lasts: kept over a reload in play and in analysis (side lines too), opened from a link, listed among the last games', async () => {
  const page = await openPage();
  await newGame(page, 'w', '300+0');
  await click_square(page, 'e2');
  await click_square(page, 'e4');
  await page.waitForFunction(() => self.tarvolin.moves().length === 2, { timeout: 20000 });
  await idle(page);
  const played = await moves(page);
  await load_until_ready(page, host.url);
  await page.waitForFunction((n) => self.tarvolin.moves().length === n, { timeout: 5000 }, played.length);
  assert.deepEqual(await moves(page), played);
  assert.equal(await page.evaluate(() => self.tarvolin.page.mode), 'play');
  const clock = await page.$eval('#clock-black', (el) => el.textContent);
  assert.notEqual(clock, '-');

  // Analysis with a side line, the shown move on it.
  await loadPgn(page, '1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *');
  await page.click('#moves .variation .move[data-ply="3"]');
  await load_until_ready(page, host.url);
  assert.equal(await page.evaluate(() => self.tarvolin.page.mode), 'analysis');
  assert.deepEqual(await shown(page), ['e2e4', 'c7c5', 'g1f3']);
  assert.equal(await page.$$eval('#moves .variation', (v) => v.length), 1);

  // A link to a position, and one to a game.
  const fen = '8/8/8/4k3/8/8/4P3/4K3 w - - 0 1';
  // (The same page with another address after '#' is not loaded again:
  // the page follows the new address itself.)
  await load_until_ready(page, `${host.url}#fen=${encodeURIComponent(fen)}`);
  await page.waitForFunction((f) => document.getElementById('fen').value === f, { timeout: 5000 }, fen);
  await load_until_ready(page, `${host.url}#pgn=${encodeURIComponent('1. d4 Nf6 2. c4 e6')}`);
  await page.waitForFunction(() => self.tarvolin.moves().length === 4, { timeout: 5000 });
  assert.deepEqual(await moves(page), ['d2d4', 'g8f6', 'c2c4', 'e7e6']);
  // The link is taken out of the address once followed: a reload restores
  // the game as it went on.
  assert.equal(await page.evaluate(() => location.hash), '');
  await page.$eval('#move-input', (el) => el.focus());
  await page.keyboard.type('Nc3');
  await page.keyboard.press('Enter');
  await page.reload();
  await page.waitForSelector('#status[data-state="ready"]');
  assert.deepEqual(await moves(page), ['d2d4', 'g8f6', 'c2c4', 'e7e6', 'b1c3']);
  // Copy link: the game's moves in the address, opened afresh elsewhere.
  await clickIn(page, '#share');
  const link = await page.evaluate(() => location.href);
  assert.match(link, /#pgn=d4%20Nf6%20c4%20e6%20Nc3$/);
  // (Nothing kept to restore instead.)
  await page.evaluate(() => localStorage.clear());
  const other = await host.browser.newPage();
  await load_until_ready(other, link);
  assert.deepEqual(await moves(other), ['d2d4', 'g8f6', 'c2c4', 'e7e6', 'b1c3']);
  await other.close();

  // A game ended here is at the top of the last games, and opens from there.
  await load_until_ready(page, host.url);
  await newGame(page, 'w', '300+0');
  await click_square(page, 'd2');
  await click_square(page, 'd4');
  await page.waitForFunction(() => self.tarvolin.moves().length === 2, { timeout: 20000 });
  await clickIn(page, '#resign');
  const first = await page.$eval('#recent li', (el) => el.textContent);
  assert.match(first, /^Player - Tarvolin 0-1 \(White resigned\)/);
  const game = await moves(page);
  await newGame(page, 'w');
  await page.$eval('#recent-box', (el) => (el.open = true));
  await page.click('#recent li button');
  assert.deepEqual(await moves(page), game);
  await page.close();
});

test('resign, and a draw offer the engine takes only after move 30 with its own score at or below zero; the result dialog holds the PGN', async () => {
  const page = await openPage();
  await newGame(page, 'w', '300+0');
  assert.equal(await page.$eval('#draw', (b) => b.disabled), true, 'no offer before a move');
  await click_square(page, 'e2');
  await click_square(page, 'e4');
  await page.waitForFunction(() => self.tarvolin.moves().length === 2, { timeout: 20000 });
  await clickIn(page, '#draw');
  assert.match(await page.$eval('#play-message', (el) => el.textContent), /declines.*until move 30/);
  await clickIn(page, '#draw');
  assert.match(await page.$eval('#play-message', (el) => el.textContent), /offered at this move already/);
  await clickIn(page, '#resign');
  assert.equal(await page.$eval('#result', (el) => el.textContent), '0-1 (White resigned)');
  const dialog = await page.$eval('#result-dialog', (d) => ({
    open: d.open,
    text: d.textContent,
    pgn: d.querySelector('textarea').value,
  }));
  assert.ok(dialog.open);
  assert.match(dialog.text, /0-1: White resigned/);
  assert.match(dialog.pgn, /\[Result "0-1"\]/);
  assert.match(dialog.pgn, /\[Termination "White resigned"\]/);
  assert.match(dialog.pgn, /1\. e4 \S+ 0-1/);
  await clickIn(page, '#result-close');
  assert.equal(await page.$eval('#result-dialog', (d) => d.open), false);
  assert.equal(await page.$eval('#resign', (b) => b.disabled), true);

  // After move 30: a lost engine takes the draw, a winning one does not.
  const offer = async (fen, move) => {
    await page.select('#color', 'w');
    await loadFen(page, fen);
    await idle(page);
    await click_square(page, move.slice(0, 2));
    await click_square(page, move.slice(2, 4));
    await page.waitForFunction(() => self.tarvolin.moves().length === 2, { timeout: 20000 });
    await idle(page);
    await clickIn(page, '#draw');
    return page.$eval('#play-message', (el) => el.textContent);
  };
  assert.match(await offer('7k/8/8/8/8/8/8/KQ6 w - - 0 40', 'b1b2'), /accepts/);
  assert.equal(await page.$eval('#result', (el) => el.textContent), '1/2-1/2 (draw agreed)');
  assert.match(await offer('k7/8/8/8/8/3q4/8/K6R w - - 0 40', 'h1h2'), /^Tarvolin declines the draw\.$/);
  await page.close();
});

test('premoves, sounds with a mute, a move typed in the move box, and the words a screen reader hears', async () => {
  const page = await openPage();
  // Out of the book, at 1 min + 1 s, with no check open to Black: the
  // engine thinks for seconds, and a move made ahead stays legal.
  await page.select('#time-control', '60+1');
  await loadFen(page, '7k/6pp/8/8/8/8/PPPPPPPP/R3K3 w Q - 0 1');
  await idle(page);
  assert.match(
    await page.$eval('#board', (el) => el.getAttribute('aria-label')),
    /^Chess board\. White to move\. White: king e1, rook a1, pawn a2, .*\. Black: king h8, pawn g7, pawn h7\.$/,
  );
  // Typed: "m" reaches the move box; a move that is no move is refused.
  await page.keyboard.press('m');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'move-input');
  await page.keyboard.type('Nf9');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#move-input', (el) => el.getAttribute('aria-invalid')), 'true');
  assert.match(await page.$eval('#announce', (el) => el.textContent), /Nf9: not a move/);
  await page.$eval('#move-input', (el) => (el.value = ''));
  await page.keyboard.type('d4');
  await page.keyboard.press('Enter');
  assert.deepEqual(await moves(page), ['d2d4']);
  assert.equal(await page.$eval('#announce', (el) => el.textContent), 'White: d4');
  // While the engine thinks, a move made ahead is played on its reply.
  await page.waitForFunction(() => self.tarvolin.engine.searches.length === 1);
  await click_square(page, 'a1');
  await click_square(page, 'b1');
  const ahead = await page.evaluate(() => ({
    premove: self.tarvolin.board.state.premovable.current,
    moves: self.tarvolin.moves().length,
  }));
  assert.deepEqual(ahead, { premove: ['a1', 'b1'], moves: 1 }, 'a premove while the engine thinks');
  await page.waitForFunction(() => self.tarvolin.moves().length >= 3, { timeout: 30000 });
  assert.equal((await moves(page))[2], 'a1b1');
  assert.match(await page.$eval('#announce', (el) => el.textContent), /^(White: rook b1|Black: )/);
  await idle(page);
  // Each move sounded; muted, none.
  const sounds = await page.evaluate(() => self.tarvolin.app.sound.played);
  assert.deepEqual(sounds.slice(-3), ['move', 'move', 'move']);
  await clickIn(page, '#mute');
  assert.equal(await page.$eval('#mute', (el) => el.getAttribute('aria-pressed')), 'true');
  const count = sounds.length;
  await page.$eval('#move-input', (el) => el.focus());
  const legal = await page.evaluate(() => [...self.tarvolin.board.state.movable.dests.entries()][0]);
  await page.keyboard.type(`${legal[0]}${legal[1][0]}`);
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => self.tarvolin.moves().length > n, {}, 3);
  assert.equal(await page.evaluate(() => self.tarvolin.app.sound.played.length), count);
  await clickIn(page, '#mute');
  // A capture sounds as one (typed in analysis, where either side moves).
  await loadPgn(page, '1. e4 d5 *');
  await page.$eval('#move-input', (el) => el.focus());
  await page.keyboard.type('exd5');
  await page.keyboard.press('Enter');
  assert.deepEqual(await moves(page), ['e2e4', 'd7d5', 'e4d5']);
  assert.equal(await page.evaluate(() => self.tarvolin.app.sound.played.at(-1)), 'capture');
  assert.equal(await page.$eval('#announce', (el) => el.textContent), 'White: e takes d5');
  await page.close();
});

test('the review asks no book, scores every position, gives each side its accuracy and draws a mate inside its graph', async () => {
  const page = await openPage();
  await loadPgn(page, '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Qe2 Qg5 5. Nxg5 *');
  await clickIn(page, '#review');
  await page.waitForFunction(() => document.getElementById('review-progress').dataset.done === 'all', {
    timeout: 60000,
  });
  const sent = await page.evaluate(() => self.tarvolin.engine.sent);
  const firstGo = sent.findIndex((l) => l.startsWith('go depth'));
  const book = sent.slice(0, firstGo).filter((l) => l.startsWith('setoption name OwnBook'));
  assert.equal(book.at(-1), 'setoption name OwnBook value false');
  // A book position would score 0.00: the opening's are the engine's own.
  const scores = await page.evaluate(() => self.tarvolin.app.review.current.scores);
  assert.equal(scores.length, 10);
  assert.ok(scores.slice(0, 6).filter((cp) => cp !== 0).length >= 3, `opening scores ${scores.slice(0, 6)}`);
  const figures = await page.$eval('#accuracy', (el) => ({
    text: el.textContent,
    white: Number(el.dataset.white),
    black: Number(el.dataset.black),
  }));
  assert.match(
    figures.text,
    /^White: accuracy \d+ %, average loss \d+ cp; Black: accuracy \d+ %, average loss \d+ cp$/,
  );
  assert.ok(figures.black < figures.white, `Black's blunder: ${figures.text}`);
  await page.screenshot({ path: join(OUT, 'browser-review-accuracy.png') });

  // A mate: its point and its sign inside the graph.
  await loadPgn(page, '1. e4 e5 2. Qh5 Ke7 3. Qxe5# 1-0');
  await clickIn(page, '#review');
  await page.waitForFunction(() => document.getElementById('review-progress').dataset.done === 'all', {
    timeout: 60000,
  });
  const graph = await page.$eval('#review-graph', (svg) => {
    const box = svg.viewBox.baseVal;
    return [...svg.querySelectorAll('circle, text')].map((e) => {
      const b = e.getBBox();
      return {
        kind: e.tagName,
        text: e.textContent,
        inside: b.x >= 0 && b.y >= 0 && b.x + b.width <= box.width && b.y + b.height <= box.height,
      };
    });
  });
  assert.ok(
    graph.some((e) => e.kind === 'text' && /^#\d/.test(e.text)),
    JSON.stringify(graph),
  );
  for (const e of graph) assert.ok(e.inside, `${e.kind} ${e.text} outside the graph`);
  // Back to play: the book again.
  await clickIn(page, '#analyse');
  await newGame(page, 'b');
  const last = await page.evaluate(() =>
    self.tarvolin.engine.sent.filter((l) => l.startsWith('setoption name OwnBook')).at(-1),
  );
  assert.equal(last, 'setoption name OwnBook value true');
  await page.close();
});

test('a previewed move leaves the lines running beside it, no arrows on its board and the gauge held; the options for analysis', async () => {
  const page = await openPage();
  await loadFen(page, 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1');
  await clickIn(page, '#analyse');
  await page.select('#lines', '2');
  await page.waitForFunction(
    () => document.querySelector('#analysis .line[data-line="2"] .pv-move[data-index="2"]'),
    { timeout: 15000 },
  );
  const options = await page.evaluate(() => ({
    sent: self.tarvolin.engine.sent,
    has: [...self.tarvolin.page.options.keys()],
  }));
  assert.ok(options.sent.includes('setoption name OwnBook value false'));
  if (options.has.includes('UCI_AnalyseMode'))
    assert.ok(options.sent.includes('setoption name UCI_AnalyseMode value true'));
  const analysed = await page.evaluate(() => self.tarvolin.board.getFen());
  let depth = 0;
  for (let attempt = 0; attempt < 10 && !depth; attempt++) {
    const at = await page.evaluate(() => {
      const el = document.querySelector('#analysis .line[data-line="1"] .pv-move[data-index="1"]');
      const r = el.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.move(at.x, at.y);
    const moved = await page
      .waitForFunction((fen) => self.tarvolin.board.getFen() !== fen, { timeout: 500 }, analysed)
      .then(() => true)
      .catch(() => false);
    if (moved) depth = await page.$eval('#analysis', (el) => Number(el.dataset.depth));
    else await page.mouse.move(5, 5);
  }
  assert.ok(depth, 'a hovered move shows its position');
  const hovered = await page.evaluate(() => self.tarvolin.board.getFen());
  const share = await page.$eval('#eval-gauge', (el) => el.dataset.share);
  await page.waitForFunction(
    (d) => Number(document.getElementById('analysis').dataset.depth) > d,
    { timeout: 20000 },
    depth,
  );
  const during = await page.evaluate(() => ({
    fen: self.tarvolin.board.getFen(),
    arrows: self.tarvolin.board.state.drawable.autoShapes.length,
    gauge: document.getElementById('eval-gauge').className,
    share: document.getElementById('eval-gauge').dataset.share,
  }));
  assert.equal(during.fen, hovered, 'the previewed position stays on the board');
  assert.equal(during.arrows, 0, "no arrows of the analysed position's on it");
  assert.match(during.gauge, /previewing/);
  assert.equal(during.share, share, 'the gauge holds still');
  await page.mouse.move(5, 5);
  await page.waitForFunction((fen) => self.tarvolin.board.getFen() === fen, { timeout: 2000 }, analysed);
  await page.waitForFunction(() => self.tarvolin.board.state.drawable.autoShapes.length > 0, {
    timeout: 10000,
  });
  await page.close();
});

// Before the page's scripts: the engine's `uci` answer gains the option
// lines it lacks of `lines` (name first), just ahead of its `uciok`, and
// self.announced lists those added.
function announce(lines) {
  const Real = self.Worker;
  self.announced = [];
  self.Worker = class extends Real {
    set onmessage(handler) {
      const seen = new Set();
      super.onmessage = (event) => {
        const name = /^option name (.+?) type /.exec(event.data)?.[1];
        if (name) seen.add(name);
        if (event.data === 'uciok')
          for (const line of lines) {
            if (seen.has(/^option name (.+?) type /.exec(line)[1])) continue;
            self.announced.push(line);
            handler({ data: line });
          }
        handler(event);
      };
    }
    get onmessage() {
      return super.onmessage;
    }
  };
}

test('Mode Modern and the analysis mode where the engine offers them: play at full strength and at a level, analysis, review', async () => {
  // An engine without them is made to announce them (the engine itself
  // answers the setoption lines it does not know with a word and goes on).
  const page = await host.browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.evaluateOnNewDocument(announce, [
    'option name Mode type combo default Classic var Classic var Modern',
    'option name UCI_AnalyseMode type check default false',
  ]);
  await load_until_ready(page, host.url);
  await page.evaluate(() => localStorage.clear());
  await load_until_ready(page, host.url);
  const announced = await page.evaluate(() => self.announced);
  if (announced.length) console.log(`# announced for the test: ${announced.join('; ')}`);
  const levels = await page.$$eval('#level option', (o) => o.map((x) => x.value));
  for (const level of ['full', levels[0]]) {
    if (!level) continue;
    await page.select('#level', level);
    await newGame(page, 'b', '60+1');
    await page.waitForFunction(() => self.tarvolin.moves().length === 1, { timeout: 20000 });
  }
  await idle(page);
  const playing = await page.evaluate(() => self.tarvolin.engine.sent);
  await clickIn(page, '#analyse');
  await page.waitForFunction(() => document.querySelectorAll('#analysis .line').length >= 1, {
    timeout: 10000,
  });
  await clickIn(page, '#review');
  await page.waitForFunction(() => document.getElementById('review-progress').dataset.done === 'all', {
    timeout: 60000,
  });
  const sent = await page.evaluate(() => self.tarvolin.engine.sent);
  // Modern before the first search, and never anything else after.
  const firstGo = sent.findIndex((l) => l.startsWith('go '));
  assert.ok(
    sent.slice(0, firstGo).includes('setoption name Mode value Modern'),
    'Modern before the first search',
  );
  assert.deepEqual(
    sent.filter((l) => /^setoption name Mode /.test(l) && l !== 'setoption name Mode value Modern'),
    [],
  );
  // The analysis mode on for analysis and review only.
  const analyse = (lines) => lines.filter((l) => l.startsWith('setoption name UCI_AnalyseMode')).at(-1);
  assert.notEqual(analyse(playing), 'setoption name UCI_AnalyseMode value true');
  const analysing = sent.slice(playing.length);
  const firstAnalysisGo = analysing.findIndex((l) => l.startsWith('go '));
  assert.equal(analyse(analysing.slice(0, firstAnalysisGo)), 'setoption name UCI_AnalyseMode value true');
  await clickIn(page, '#analyse');
  await newGame(page, 'b');
  assert.equal(
    analyse(await page.evaluate(() => self.tarvolin.engine.sent)),
    'setoption name UCI_AnalyseMode value false',
  );
  await page.close();
});

test('opening names: the ECO code and name of the shown position, the last named one after the book ends', async () => {
  const page = await openPage();
  await loadPgn(page, '1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. h4 h5 7. a4 *');
  assert.match(
    await page.$eval('#opening', (el) => el.textContent),
    /^B90 Sicilian Defense: Najdorf Variation/,
  );
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.$eval('#opening', (el) => el.textContent), '');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.$eval('#opening', (el) => el.textContent), "B00 King's Pawn Game");
  await page.close();
});

test('axe-core finds no serious fault in play, analysis, review and a PGN file list, at each size', async () => {
  for (const size of SIZES) {
    const page = await openPage(size);
    await page.evaluate(AXE);
    const check = async (mode) => {
      const result = await page.evaluate(async () => {
        const r = await self.axe.run(document, {
          runOnly: ['wcag2a', 'wcag2aa', 'wcag21aa', 'best-practice'],
        });
        return r.violations
          .filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      });
      assert.deepEqual(result, [], `${size.name}, ${mode}`);
    };
    await check('play');
    await loadPgn(page, `[White "A"]\n[Black "B"]\n\n1. e4 e5 *\n\n[White "C"]\n[Black "D"]\n\n${LONG_GAME}`);
    await clickIn(page, '#games [data-game="1"]');
    await page.keyboard.press('l');
    await page.waitForFunction(() => document.querySelectorAll('#analysis .line').length >= 1, {
      timeout: 10000,
    });
    await check('analysis');
    await loadPgn(page, '1. e4 e5 2. Qh5 Ke7 3. Qxe5# 1-0');
    await clickIn(page, '#review');
    await page.waitForFunction(() => document.getElementById('review-progress').dataset.done === 'all', {
      timeout: 60000,
    });
    await check('review');
    await page.close();
  }
});

test('offline: a second visit, with the server gone, loads the page and its engine from the service worker', async () => {
  const page = await openPage();
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 100; i++) {
      const cache = await caches.open('tarvolin-page');
      if ((await cache.keys()).length >= 8) return;
      await new Promise((r) => setTimeout(r, 100));
    }
  });
  // The server stops: every connection closed, the port refused.
  host.server.close();
  host.server.closeAllConnections?.();
  await sleep(200);
  await load_until_ready(page, host.url);
  await newGame(page, 'w', '60+1');
  await click_square(page, 'e2');
  await click_square(page, 'e4');
  await page.waitForFunction(() => self.tarvolin.moves().length === 2, { timeout: 20000 });
  await page.close();
});
