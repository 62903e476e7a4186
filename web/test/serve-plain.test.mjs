// SPDX-License-Identifier: GPL-3.0-or-later
// The built page from a plain static server that sends no isolation headers
// (python3 -m http.server), in headless chromium: the page makes itself
// isolated through its service worker, and then plays and analyses as from
// web/serve.mjs, its engine's threads included.
//
// Needs the built page (node web/build.mjs), python3 and chromium.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { ROOT, load_until_ready, open_browser } from '../chromium.mjs';

let server;
let url;
let host;
let page;

// python3's server on a free port of the loopback; resolves with its address.
function plain_server(dir) {
  const child = spawn(
    'python3',
    ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', dir, '0'],
    {
      stdio: ['ignore', 'pipe', 'ignore'],
    },
  );
  return new Promise((done, fail) => {
    let printed = '';
    child.stdout.on('data', (d) => {
      printed += d;
      const found = printed.match(/port (\d+)/);
      if (found) done({ child, url: `http://127.0.0.1:${found[1]}/` });
    });
    child.on('exit', (code) => fail(new Error(`http.server exited with ${code}: ${printed}`)));
  });
}

before(async () => {
  ({ child: server, url } = await plain_server(join(ROOT, 'build-web', 'page')));
  host = await open_browser();
  page = await host.browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
});

after(async () => {
  if (host) await host.close();
  if (server) server.kill();
});

// Sends `lines` to the page's engine and resolves with the first line that
// matches `until`, and every line before it.
const exchange = (lines, until, ms = 20000) =>
  page.evaluate(
    (lines, source, ms) =>
      new Promise((done, fail) => {
        const pattern = new RegExp(source);
        const { engine } = self.tarvolin;
        const seen = [];
        const timer = setTimeout(() => fail(new Error(`no ${source} in ${ms} ms: ${seen.join('\n')}`)), ms);
        const listener = (line) => {
          seen.push(line);
          if (!pattern.test(line)) return;
          clearTimeout(timer);
          engine.listeners.splice(engine.listeners.indexOf(listener), 1);
          done(seen);
        };
        engine.listeners.push(listener);
        for (const line of lines) self.tarvolin.send(line);
      }),
    lines,
    until.source,
    ms,
  );

test('without the headers the page isolates itself and its engine starts', async () => {
  const res = await fetch(url);
  assert.equal(res.headers.get('cross-origin-embedder-policy'), null, 'the server sends no headers');
  await load_until_ready(page, url, 30000);
  assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
  assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
  // The engine offers as many threads as the browser has cores.
  const threads = await page.evaluate(() => [
    self.tarvolin.engine.options.Threads?.max,
    navigator.hardwareConcurrency,
  ]);
  assert.equal(threads[0], threads[1]);
});

test('the isolated page plays and analyses: a timed search, and stop ends go infinite', async () => {
  const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
  const timed = await exchange([`position fen ${fen}`, 'go movetime 300'], /^bestmove /);
  assert.match(timed.at(-1), /^bestmove [a-h][1-8][a-h][1-8]/);
  await exchange(['setoption name Threads value 2', `position fen ${fen}`, 'go infinite'], /^info depth 6 /);
  const stopped = await page.evaluate(() => {
    const sent = performance.now();
    return new Promise((done) => {
      self.tarvolin.listen((line) => {
        if (line.startsWith('bestmove')) done({ line, ms: performance.now() - sent });
      });
      self.tarvolin.send('stop');
    });
  });
  assert.match(stopped.line, /^bestmove [a-h][1-8][a-h][1-8]/);
  assert.ok(stopped.ms < 1000, `stop answered after ${stopped.ms} ms`);
  const ready = await exchange(['isready'], /^readyok$/);
  assert.ok(!ready.some((l) => l.startsWith('info string')), ready.join('\n'));
});
