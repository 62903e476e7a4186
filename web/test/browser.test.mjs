// SPDX-License-Identifier: GPL-3.0-or-later
// The page in a real browser (headless chromium through puppeteer-core):
// loaded until the engine is ready, a whole game played by clicks on the
// board at a short clock, analysis run and stopped, a search given up and its
// answer dropped. Screenshots and the game's PGN go to build-web/.
//
// Needs the built page (node web/build.mjs) and chromium (apt-get install
// chromium, or $CHROMIUM).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { Chess } from 'chess.js';
import { ROOT, click_square, load_until_ready, open_page_host } from '../chromium.mjs';

const OUT = join(ROOT, 'build-web');
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

let host;
let page;

before(async () => {
  host = await open_page_host();
  page = await host.browser.newPage();
  await page.setViewport({ width: 960, height: 640 });
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await load_until_ready(page, host.url);
});

after(async () => {
  if (host) await host.close();
});

const read = () =>
  page.evaluate(() => ({
    fen: document.getElementById('fen').value,
    result: document.getElementById('result').textContent,
    state: document.getElementById('status').dataset.state,
    searches: self.tarvolin.engine.searches.length,
    dropped: self.tarvolin.engine.dropped,
    moves: self.tarvolin.moves(),
    engineMoves: self.tarvolin.page.engineMoves,
  }));

async function newGame(color, control) {
  await page.select('#color', color);
  await page.select('#time-control', control);
  await page.click('#new-game');
}

const clickSquare = (square) => click_square(page, square);

// A fixed sequence of choices, so that a failing game can be played again.
function chooser(seed) {
  let s = seed;
  return (n) => {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    return (s >>> 8) % n;
  };
}

test('a bestmove that comes after the page stopped its search is dropped', async () => {
  // As Black at 5 minutes, out of its book (whose move comes at once), the
  // engine thinks for seconds on its first move. The book is switched off
  // behind the page's back, and on again after.
  const book = (on) =>
    page.evaluate((on) => self.tarvolin.engine.worker.postMessage(`setoption name OwnBook value ${on}`), on);
  await book(false);
  await newGame('b', '300+0');
  await page.waitForFunction(() => self.tarvolin.engine.searches.length === 1);
  const before = await read();
  await newGame('w', '300+0');
  await page.waitForFunction((n) => self.tarvolin.engine.dropped > n, { timeout: 10000 }, before.dropped);
  await new Promise((r) => setTimeout(r, 300));
  const now = await read();
  await book(true);
  assert.equal(now.fen, START);
  assert.deepEqual(now.moves, []);
  assert.deepEqual(now.engineMoves, []);
  assert.equal(now.state, 'ready');
});

test('a whole game by clicks at 10 s + 0.1 s: every engine move legal, the PGN readable', async () => {
  // Waits until the position shown or the result changes from `state`'s,
  // then reads the page again.
  const afterChange = async (state) => {
    await page.waitForFunction(
      (fen) =>
        document.getElementById('fen').value !== fen || document.getElementById('result').textContent !== '',
      { timeout: 20000 },
      state.fen,
    );
    return read();
  };
  await newGame('w', '10+0.1');
  const choose = chooser(17);
  let state = await read();
  for (let ply = 0; ply < 600 && !state.result; ply++) {
    const chess = new Chess(state.fen);
    if (chess.turn() !== 'w' || state.searches > 0) {
      state = await afterChange(state);
      continue;
    }
    const moves = chess.moves({ verbose: true });
    const move = moves[choose(moves.length)];
    await clickSquare(move.from);
    await clickSquare(move.to);
    if (move.promotion) {
      await page.waitForSelector('#promotion:not([hidden])');
      await page.click(`#promotion button[data-role="${move.promotion}"]`);
    }
    state = await afterChange(state);
  }
  await new Promise((r) => setTimeout(r, 400)); // the last move's animation
  await page.screenshot({ path: join(OUT, 'browser-game.png') });
  assert.match(
    state.result,
    /^(1-0|0-1|1\/2-1\/2) \((checkmate|stalemate|insufficient material|threefold repetition|fifty-move rule|flag fell|flag fell, no mating material)\)$/,
  );
  assert.notEqual(state.state, 'error');

  // Every engine move legal where the engine was asked, and played there.
  assert.ok(state.engineMoves.length > 0);
  const replay = new Chess(START);
  const asked = new Map(state.engineMoves.map((m) => [m.fen, m.move]));
  let engineMoves = 0;
  for (const lan of state.moves) {
    if (replay.turn() === 'b') {
      assert.equal(asked.get(replay.fen()), lan, `engine's move at ${replay.fen()}`);
      engineMoves++;
    }
    replay.move({ from: lan.slice(0, 2), to: lan.slice(2, 4), promotion: lan[4] });
  }
  assert.equal(engineMoves, state.engineMoves.length);
  for (const { fen, move } of state.engineMoves) {
    assert.doesNotThrow(
      () => new Chess(fen).move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] }),
      `${move} at ${fen}`,
    );
  }

  // pgn-extract reads the PGN back to the same moves and result.
  const pgn = await page.$eval('#pgn', (el) => el.value);
  const file = join(OUT, 'browser-game.pgn');
  writeFileSync(file, `${pgn}\n`);
  const pgnExtract = ['/usr/bin/pgn-extract', '/usr/games/pgn-extract'].find(existsSync) || 'pgn-extract';
  const out = execFileSync(pgnExtract, ['-s', '-Wuci', '--nochecks', '--nocomments', file], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const result = state.result.split(' ')[0];
  const movetext = out
    .split('\n')
    .filter((l) => l && !l.startsWith('['))
    .join(' ')
    .trim()
    .split(/\s+/);
  assert.equal(movetext.pop(), result);
  // pgn-extract writes a promotion's piece in capitals (g2h1Q), UCI in lower case.
  assert.deepEqual(
    movetext.map((m) => m.toLowerCase()),
    state.moves,
  );
});

test('the clock at 3+2: each side charged once for its thinking, the increment added once', async () => {
  // Out of its book (whose moves come at once) the engine thinks for seconds.
  const book = (on) =>
    page.evaluate((on) => self.tarvolin.engine.worker.postMessage(`setoption name OwnBook value ${on}`), on);
  await book(false);
  await newGame('w', '180+2');
  // The times each go line left and each bestmove came, in the page's clock.
  await page.evaluate(() => {
    self.times = [];
    const worker = self.tarvolin.engine.worker;
    const post = worker.postMessage.bind(worker);
    worker.postMessage = (line) => {
      if (String(line).startsWith('go ')) self.times.push({ go: line, at: performance.now() });
      post(line);
    };
    self.tarvolin.listen((line) => {
      if (line.startsWith('bestmove') && self.times.length) self.times.at(-1).answered = performance.now();
    });
  });
  await clickSquare('e2');
  await clickSquare('e4');
  // Out of its book the engine may think for most of a minute at 3+2.
  await page.waitForFunction(() => self.tarvolin.moves().length === 2, { timeout: 60000 });
  await new Promise((r) => setTimeout(r, 1000));
  await clickSquare('d2');
  await clickSquare('d4');
  await page.waitForFunction(() => self.times.length === 2, { timeout: 5000 });
  await page.waitForFunction(() => self.tarvolin.engine.searches.length === 1);
  // Looking back while the engine thinks: its move still goes to the end.
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(() => self.tarvolin.moves().length === 4, { timeout: 60000 });
  const times = await page.evaluate(() => self.times);
  const words = (go) =>
    Object.fromEntries(
      go
        .match(/(\w+) (\d+)/g)
        .map((w) => w.split(' '))
        .map(([k, v]) => [k, Number(v)]),
    );
  // No clock runs before White's first move.
  // Black's clock runs from White's move on: the go line leaves a moment later.
  const first = words(times[0].go);
  assert.equal(first.wtime, 180000);
  assert.ok(first.btime <= 180000 && first.btime >= 179950, `btime ${first.btime}`);
  assert.deepEqual([first.winc, first.binc], [2000, 2000]);
  const second = words(times[1].go);
  const blackThought = times[0].answered - times[0].at;
  assert.ok(
    Math.abs(second.btime - (180000 - blackThought + 2000)) <= 30,
    `btime ${second.btime} after ${blackThought} ms`,
  );
  const whiteThought = times[1].at - times[0].answered;
  assert.ok(
    Math.abs(second.wtime - (180000 - whiteThought + 2000)) <= 30,
    `wtime ${second.wtime} after ${whiteThought} ms`,
  );
  assert.ok(whiteThought >= 1000);
  const state = await read();
  await book(true);
  assert.deepEqual(await page.evaluate(() => self.tarvolin.shownMoves()), state.moves);
  assert.equal(state.engineMoves.length, 2);
});

test('analysis: live lines that change, mate shown, restarted on a move, stopped on leaving', async () => {
  // At 10 s + 0.1 s, so that the engine's move after leaving comes soon.
  await page.select('#time-control', '10+0.1');
  // A position with a mate in one for White (Rd8#): the score reads "#1".
  await page.$eval('#fen', (el) => (el.value = '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1'));
  await page.click('#load-fen');
  await page.click('#analyse');
  await page.waitForFunction(() => document.querySelector('#analysis .head')?.textContent.includes('#1'), {
    timeout: 5000,
  });
  assert.match(await page.$eval('#analysis .pv', (el) => el.textContent), /^1\. Rd8#/);

  // A middlegame for a second: the lines change as the depth grows.
  const kiwipete = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
  await page.click('#analyse'); // leave
  await page.$eval('#fen', (el, fen) => (el.value = fen), kiwipete);
  await page.click('#load-fen');
  await page.click('#analyse');
  const seen = new Set();
  const started = Date.now();
  while (Date.now() - started < 1000) {
    const text = await page.$eval('#analysis', (el) => el.textContent);
    seen.add(text);
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.ok(seen.size >= 3, `analysis lines seen: ${[...seen].join(' | ')}`);
  const head = await page.$eval('#analysis .head', (el) => el.textContent);
  assert.match(head, /^depth \d+ +score ([+-]\d+\.\d\d|0\.00|#-?\d+) +nodes [\d.]+[kM]? +nps [\d.]+[kM]?$/);
  assert.match(await page.$eval('#analysis .pv', (el) => el.textContent), /^1\. [KQRBNa-h]/);
  await page.screenshot({ path: join(OUT, 'browser-analysis.png') });

  // A move on the board restarts the search on the new position.
  const gosBefore = await page.evaluate(
    () => self.tarvolin.engine.sent.filter((l) => l === 'go infinite').length,
  );
  await clickSquare('e2');
  await clickSquare('a6');
  await page.waitForFunction(
    (n) => self.tarvolin.engine.sent.filter((l) => l === 'go infinite').length === n + 1,
    { timeout: 5000 },
    gosBefore,
  );
  await page.waitForFunction(
    () => /^1\.\.\. /.test(document.querySelector('#analysis .pv')?.textContent || ''),
    {
      timeout: 5000,
    },
  );

  // Leaving stops it: its bestmove is dropped and the engine is ready.
  const dropped = (await read()).dropped;
  await page.click('#analyse');
  await page.waitForSelector('#status[data-state="ready"]', { timeout: 3000 });
  const now = await read();
  assert.equal(now.dropped, dropped + 1);
  assert.equal(now.searches, 0);
  assert.equal(await page.$eval('#analysis', (el) => el.hidden), true);
});

test('without cross-origin isolation (from file://) the page says why the engine cannot start', async () => {
  const plain = await host.browser.newPage();
  await plain.goto(`file://${join(OUT, 'page', 'index.html')}`);
  await plain.waitForSelector('#status[data-state="error"]', { timeout: 5000 });
  assert.match(await plain.$eval('#status', (el) => el.textContent), /not cross-origin isolated/);
  assert.equal(await plain.$eval('#new-game', (el) => el.disabled), true);
  await plain.close();
});
