// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly engine under node against the native build: the same
// bench signature, the same perft counts, the same search, and the command
// loop's rules across threads ("isready" and "stop" during a search).
//
// The builds: $TARVOLIN_BUILD (default build) holds the native tarvolin,
// $TARVOLIN_WEB_BUILD (default build-web) tarvolin.js and tarvolin.wasm.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Chess } from 'chess.js';

const ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const NATIVE = resolve(process.env.TARVOLIN_BUILD || resolve(ROOT, 'build'), 'tarvolin');
const WEB = resolve(process.env.TARVOLIN_WEB_BUILD || resolve(ROOT, 'build-web'), 'tarvolin.js');

const native = (...args) => execFileSync(NATIVE, args, { encoding: 'utf8', timeout: 120000 });
const web = (...args) =>
  execFileSync(process.execPath, [WEB, ...args], { encoding: 'utf8', timeout: 120000 });

// The lines of a bench run without its speed figure, and its signature.
function bench_of(output) {
  const lines = output.trim().split('\n');
  const total = lines.pop().match(/^(\d+) nodes \d+ nps$/);
  assert.ok(total, `no total line in: ${output}`);
  return { positions: lines, signature: Number(total[1]) };
}

test('bench: the same best moves, node counts and signature as the native build', () => {
  const w = bench_of(web('bench'));
  const n = bench_of(native('bench'));
  assert.equal(w.positions.length, n.positions.length);
  assert.deepEqual(w.positions, n.positions);
  assert.equal(w.signature, n.signature);
});

test('perft: the same counts of every move as the native build', () => {
  const cases = [
    ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', 4],
    ['r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1', 3],
    ['8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1', 5],
    ['r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1', 4],
    ['rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8', 3],
  ];
  for (const [fen, depth] of cases) {
    const w = web('perft', fen, String(depth));
    assert.match(w, /\d/);
    assert.equal(w, native('perft', fen, String(depth)), fen);
  }
});

// Runs the engine as a UCI process; `send` writes a line, `until` waits for
// a line matching a pattern and returns it, `lines` holds what came.
function uci_process(program, args) {
  const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const session = { child, lines: [], waiters: [] };
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    const parts = rest.split('\n');
    rest = parts.pop();
    for (const line of parts) {
      session.lines.push(line);
      for (const waiter of [...session.waiters]) waiter(line);
    }
  });
  session.send = (line) => child.stdin.write(`${line}\n`);
  session.until = (pattern, ms = 20000) =>
    new Promise((done, fail) => {
      const timer = setTimeout(() => fail(new Error(`no line matching ${pattern} in ${ms} ms`)), ms);
      const waiter = (line) => {
        if (!pattern.test(line)) return;
        clearTimeout(timer);
        session.waiters.splice(session.waiters.indexOf(waiter), 1);
        done(line);
      };
      session.waiters.push(waiter);
    });
  session.exit = new Promise((done) => child.on('exit', (code) => done(code)));
  return session;
}

const web_uci = () => uci_process(process.execPath, [WEB]);
const without_time = (lines) =>
  lines.filter((l) => l.startsWith('info')).map((l) => l.replace(/ time \d+/, ''));

test('a fixed-depth search prints the same info lines and move as the native engine', async () => {
  const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -';
  const runs = [];
  for (const session of [web_uci(), uci_process(NATIVE, [])]) {
    session.send(`position fen ${fen}`);
    session.send('go depth 6');
    const best = await session.until(/^bestmove /);
    session.send('quit');
    assert.equal(await session.exit, 0);
    runs.push({ best, info: without_time(session.lines) });
  }
  assert.equal(runs[0].info.length, 6);
  assert.deepEqual(runs[0], runs[1]);
});

test('isready is answered during a search, stop ends it with a legal move, quit exits', async () => {
  const session = web_uci();
  session.send('uci');
  await session.until(/^uciok$/);
  const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
  session.send(`position fen ${fen}`);
  session.send('go infinite');
  await session.until(/^info depth 3 /);
  session.send('isready');
  await session.until(/^readyok$/);
  assert.ok(!session.lines.some((l) => l.startsWith('bestmove')), 'the search is still running');
  session.send('stop');
  const best = await session.until(/^bestmove /, 2000);
  const move = best.split(' ')[1];
  assert.doesNotThrow(() =>
    new Chess(fen).move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] }),
  );
  session.send('quit');
  assert.equal(await session.exit, 0);
});

test('the end of input ends the engine after its pending lines', async () => {
  const session = web_uci();
  session.send('position startpos moves e2e4 e7e5');
  session.send('go depth 3');
  session.child.stdin.end();
  assert.equal(await session.exit, 0);
  assert.ok(
    session.lines.some((l) => /^bestmove [a-h][1-8][a-h][1-8]/.test(l)),
    session.lines.join('\n'),
  );
});

// Writes `bytes` bytes of `x` and a line end to the engine, a chunk at a
// time as its input takes them.
async function write_long_line(session, bytes) {
  const chunk = Buffer.alloc(1 << 20, 'x');
  for (let left = bytes; left > 0; left -= chunk.length) {
    const part = left >= chunk.length ? chunk : chunk.subarray(0, left);
    if (!session.child.stdin.write(part))
      await new Promise((done) => session.child.stdin.once('drain', done));
  }
  session.child.stdin.write('\n');
}

test('long lines go through the heap; one too long is said once and dropped, and the engine goes on', async () => {
  const limit = 256 << 20; // a quarter of the engine's most memory
  const cases = [
    [8 << 20, null], // once copied onto the stack, which it overran
    [limit + 1, `info string line of ${limit + 1} bytes dropped: the longest taken is ${limit} bytes`],
  ];
  for (const [bytes, said] of cases) {
    const session = web_uci();
    session.send('uci');
    await session.until(/^uciok$/);
    const before = session.lines.length;
    await write_long_line(session, bytes);
    session.send('isready');
    await session.until(/^readyok$/, 60000);
    session.send('position startpos moves e2e4');
    session.send('go depth 2');
    await session.until(/^bestmove /);
    session.send('quit');
    assert.equal(await session.exit, 0, `${bytes}`);
    const strings = session.lines.slice(before).filter((l) => l.startsWith('info string line'));
    assert.deepEqual(strings, said ? [said] : [], `${bytes}`);
  }
});

test('the option lines offer Threads up to the host cores and Hash up to half the most memory', async () => {
  const session = web_uci();
  session.send('uci');
  await session.until(/^uciok$/);
  session.send('quit');
  await session.exit;
  assert.ok(
    session.lines.includes(`option name Threads type spin default 1 min 1 max ${availableParallelism()}`),
  );
  assert.ok(session.lines.includes('option name Hash type spin default 16 min 1 max 512'));
});

test('Threads and Hash past the first memory and workers: the pool and the memory grow', async () => {
  const session = web_uci();
  session.send('setoption name Hash value 300');
  session.send('setoption name Threads value 4');
  session.send('isready');
  await session.until(/^readyok$/);
  session.send('position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1');
  session.send('go depth 8');
  await session.until(/^bestmove /, 60000);
  session.send('quit');
  assert.equal(await session.exit, 0);
  assert.deepEqual(
    session.lines.filter((l) => l.startsWith('info string')),
    [],
    'every thread and the whole table were had',
  );
});
