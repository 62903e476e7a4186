// SPDX-License-Identifier: GPL-3.0-or-later
// The page's engine in headless chromium, one thread against several: the
// nodes per second of one position searched for a fixed time, Threads 1 and
// Threads N taking turns, the median of each and their ratio.
//
//   node bench/web-threads.mjs [--threads N] [--ms MS] [--runs N]
//
// Defaults: 4 threads, 3000 ms, 3 runs each. Needs the built page (node
// web/build.mjs), chromium and web/'s npm packages.
import { load_until_ready, open_page_host } from '../web/chromium.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const threads = option('--threads', 4);
const ms = option('--ms', 3000);
const runs = option('--runs', 3);
const FEN = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// One search of FEN for `ms` with `n` threads and a cleared table; returns
// its nodes per second from its last info line with nodes and time.
const search = (page, n) =>
  page.evaluate(
    (n, ms, fen) =>
      new Promise((done) => {
        const { engine } = self.tarvolin;
        let last = null;
        const listener = (line) => {
          const nodes = line.match(/^info .* nodes (\d+)/);
          const time = line.match(/^info .* time (\d+)/);
          if (nodes && time && Number(time[1]) > 0) last = { nodes: Number(nodes[1]), time: Number(time[1]) };
          if (!line.startsWith('bestmove')) return;
          engine.listeners.splice(engine.listeners.indexOf(listener), 1);
          done(last ? Math.round((last.nodes * 1000) / last.time) : 0);
        };
        engine.listeners.push(listener);
        self.tarvolin.send(`setoption name Threads value ${n}`);
        self.tarvolin.send('ucinewgame');
        self.tarvolin.send(`position fen ${fen}`);
        self.tarvolin.send(`go movetime ${ms}`);
      }),
    n,
    ms,
    FEN,
  );

const host = await open_page_host();
try {
  const page = await host.browser.newPage();
  await load_until_ready(page, host.url);
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  const one = [];
  const many = [];
  for (let i = 0; i < runs; i++) {
    one.push(await search(page, 1));
    many.push(await search(page, threads));
    console.log(`run ${i + 1}: 1 thread ${one.at(-1)} nps, ${threads} threads ${many.at(-1)} nps`);
  }
  console.log(`browser cores: ${cores}; ${ms} ms a search`);
  console.log(`median 1 thread: ${median(one)} nps`);
  console.log(`median ${threads} threads: ${median(many)} nps`);
  console.log(
    `ratio ${threads} threads / 1 thread: ${(median(many) / median(one)).toFixed(2)} (target at least 3 for 4)`,
  );
} finally {
  await host.close();
}
