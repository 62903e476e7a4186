// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless chromium: milliseconds from the start of loading to
// the engine's "ready" (a fresh page each time), and from the page posting
// "go movetime 100" to its bestmove arriving in the page.
//
//   node bench/web-page.mjs [--loads N] [--searches N]
//
// Needs the built page (node web/build.mjs), chromium and web/'s npm packages.
import { load_until_ready, open_page_host } from '../web/chromium.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const loads = option('--loads', 10);
const searches = option('--searches', 20);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const row = (name, xs, target) =>
  console.log(
    `${name}: median ${median(xs).toFixed(1)} ms, best ${Math.min(...xs).toFixed(1)} ms, ` +
      `worst ${Math.max(...xs).toFixed(1)} ms over ${xs.length} (target within ${target} ms)`,
  );

const host = await open_page_host();
try {
  const ready = [];
  for (let i = 0; i < loads; i++) {
    const page = await host.browser.newPage();
    await load_until_ready(page, host.url);
    ready.push(await page.evaluate(() => self.tarvolin.page.readyAt));
    await page.close();
  }
  row('page load to "ready"', ready, 2000);

  const page = await host.browser.newPage();
  await load_until_ready(page, host.url);
  const replies = await page.evaluate(async (n) => {
    const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
    const times = [];
    const { engine } = self.tarvolin;
    for (let i = 0; i < n; i++) {
      const reply = new Promise((done) => {
        const listener = (line) => {
          if (!line.startsWith('bestmove')) return;
          engine.listeners.splice(engine.listeners.indexOf(listener), 1);
          done(performance.now());
        };
        engine.listeners.push(listener);
      });
      self.tarvolin.send(`position fen ${fen}`);
      const sent = performance.now();
      self.tarvolin.send('go movetime 100');
      times.push((await reply) - sent);
    }
    return times;
  }, searches);
  row('"go movetime 100" to bestmove in the page', replies, 150);
} finally {
  await host.close();
}
