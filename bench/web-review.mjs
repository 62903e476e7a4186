// SPDX-License-Identifier: GPL-3.0-or-later
// The page's review of a 40-move game in headless chromium: the time from
// the Review button to the last position's score, with the engine's threads
// chosen, and the page's load to "ready" beside it.
//
//   node bench/web-review.mjs [--threads N] [--runs N]
//
// Defaults: 4 threads, 1 run. Needs the built page (node web/build.mjs),
// chromium and web/'s npm packages.
import { load_until_ready, open_page_host } from '../web/chromium.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const threads = option('--threads', 4);
const runs = option('--runs', 1);
const TARGET_MS = 60000;

// 40 moves of a Ruy Lopez (80 plies, 81 positions to score).
const GAME =
  '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 ' +
  '10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 14. Bg5 b4 15. Nb1 h6 16. Bh4 c5 17. dxe5 Nxe4 ' +
  '18. Bxe7 Qxe7 19. exd6 Qf6 20. Nbd2 Nxd6 21. Nc4 Nxc4 22. Bxc4 Nb6 23. Ne5 Rae8 24. Bxf7+ Rxf7 ' +
  '25. Nxf7 Rxe1+ 26. Qxe1 Kxf7 27. Qe3 Qg5 28. Qxg5 hxg5 29. b3 Ke6 30. a3 Kd6 31. axb4 cxb4 ' +
  '32. Ra5 Nd5 33. f3 Bc8 34. Kf2 Bf5 35. Ra7 g6 36. Ra6+ Kc5 37. Ke1 Nf4 38. g3 Nxh3 39. Kd2 Kb5 ' +
  '40. Rd6 Kc5 *';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const host = await open_page_host();
try {
  const page = await host.browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const loads = [];
  for (let i = 0; i < 5; i++) {
    await page.evaluate(() => localStorage.clear()).catch(() => {});
    loads.push(await load_until_ready(page, host.url));
  }
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  await page.select('#threads', String(Math.min(threads, cores)));
  const times = [];
  for (let i = 0; i < runs; i++) {
    await page.$eval('#pgn-import', (el, t) => (el.value = t), GAME);
    await page.$eval('#load-pgn', (b) => b.click());
    const plies = await page.evaluate(() => self.tarvolin.moves().length);
    if (plies !== 80) throw new Error(`the game has ${plies} plies, not 80`);
    const started = Date.now();
    await page.$eval('#review', (b) => b.click());
    await page.waitForFunction(() => document.getElementById('review-progress').dataset.done === 'all', {
      timeout: 300000,
      polling: 50,
    });
    times.push(Date.now() - started);
    const text = await page.$eval('#accuracy', (el) => el.textContent);
    console.log(`run ${i + 1}: ${(times.at(-1) / 1000).toFixed(1)} s (${text})`);
  }
  console.log(`page load to ready, median of 5: ${median(loads)} ms (worst ${Math.max(...loads)} ms)`);
  console.log(
    `review of 40 moves (81 positions), Threads ${Math.min(threads, cores)}: median ${(median(times) / 1000).toFixed(1)} s; target within ${TARGET_MS / 1000} s`,
  );
} finally {
  await host.close();
}
