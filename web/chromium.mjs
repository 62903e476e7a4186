// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the browser test and the page benchmark: Debian's chromium (or
// $CHROMIUM, or the first chromium on PATH), headless, driven by
// puppeteer-core, against the built page on a server of its own.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

export const ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');

// The browser to drive: $CHROMIUM, else chromium or chromium-browser on PATH.
export function find_chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  return null;
}

// Starts headless chromium on a profile of its own; returns { browser,
// close }, which also removes the profile.
export async function open_browser() {
  const executablePath = find_chromium();
  if (!executablePath) throw new Error('no chromium found: apt-get install chromium, or set CHROMIUM');
  const profile = mkdtempSync(join(tmpdir(), 'tarvolin-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // Chromium will not start as root with its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath, args, headless: true });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Starts the server on a free port and the browser; returns { browser,
// server, url, close }.
export async function open_page_host(pageDir = join(ROOT, 'build-web', 'page')) {
  const server = await serve(pageDir, 0);
  const { port } = server.address();
  const { browser, close } = await open_browser();
  return {
    browser,
    server,
    url: `http://127.0.0.1:${port}/`,
    async close() {
      await close();
      server.close();
    },
  };
}

// Loads the page and waits until the engine says it is ready; returns the
// milliseconds from the start of navigation to that moment.
export async function load_until_ready(page, url, timeout = 20000) {
  const start = Date.now();
  await page.goto(url);
  await page.waitForSelector('#status[data-state="ready"]', { timeout });
  return Date.now() - start;
}

// Clicks the centre of `square` ("e2") on the page's board as it is turned.
export async function click_square(page, square) {
  // The board in view first, and a frame later (the board reads its place
  // again on the scroll event) where it stands.
  const box = await page.$eval('#board cg-board', async (el) => {
    el.scrollIntoView({ block: 'nearest' });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, size: r.width };
  });
  const white = await page.$eval('#board', (el) => el.classList.contains('orientation-white'));
  const file = square.charCodeAt(0) - 97;
  const rank = Number(square[1]) - 1;
  const col = white ? file : 7 - file;
  const row = white ? 7 - rank : rank;
  const step = box.size / 8;
  await page.mouse.click(box.x + (col + 0.5) * step, box.y + (row + 0.5) * step);
}
