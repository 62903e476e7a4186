// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the page: bundles src/main.js (the board, the rules library, the
// page's code and their CSS) with esbuild, and copies index.html, the
// isolation script (src/isolation.js) and the WebAssembly engine, which stays out of the bundle (its loader is the Web
// Worker's script and finds its .wasm and pthread script beside it).
//
//   node web/build.mjs [--engine DIR] [--out DIR]
//
// DIR defaults: the engine from build-web, the page to build-web/page.
import { build } from 'esbuild';
import { copyFileSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && process.argv[at + 1] ? resolve(process.argv[at + 1]) : fallback;
}
const engineDir = option('--engine', join(root, 'build-web'));
const out = option('--out', join(root, 'build-web', 'page'));

const ENGINE_FILES = ['tarvolin.js', 'tarvolin.worker.js', 'tarvolin.wasm'];
for (const file of ENGINE_FILES) {
  if (!existsSync(join(engineDir, file))) {
    console.error(`build: ${join(engineDir, file)} is missing; build the engine first:`);
    console.error(
      '  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release && cmake --build build-web -j4',
    );
    process.exit(1);
  }
}

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'engine'), { recursive: true });
await build({
  entryPoints: { app: join(here, 'src', 'main.js') },
  bundle: true,
  minify: true,
  format: 'iife',
  target: 'es2022',
  outdir: out,
  logLevel: 'warning',
});
copyFileSync(join(here, 'index.html'), join(out, 'index.html'));
// Both the page's first script and its service worker, so not bundled: the
// worker must be a file of its own at the page's top.
copyFileSync(join(here, 'src', 'isolation.js'), join(out, 'isolation.js'));
for (const file of ENGINE_FILES) copyFileSync(join(engineDir, file), join(out, 'engine', file));
console.log(`page built in ${out}`);
