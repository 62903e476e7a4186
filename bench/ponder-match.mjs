// SPDX-License-Identifier: GPL-3.0-or-later
// Games in which Tarvolin ponders, as a GUI that supports pondering drives
// it (fastchess does not ponder): after each of its moves it searches the
// reply it expects ("go ponder" on the position after it) while the opponent
// thinks; the opponent's move is then a "ponderhit" when it was the
// expected one, else a "stop" and a new search. Clocks are kept here; an
// answer after the mover's clock has run out, an illegal move or an engine
// that ends loses the game. Prints the score and the forfeits; exits 1 on
// any forfeit by Tarvolin.
//
//   node bench/ponder-match.mjs [--engine build/tarvolin] [--games 100]
//     [--tc 1+0.01] [--concurrency 4] [--option Name=Value]...
//     [--opponent /usr/games/stockfish] [--opponent-option Name=Value]...
//
// Tarvolin plays with Ponder on, Mode Modern and the book off unless
// --option says otherwise; the opponent (Stockfish by default, at
// UCI_Elo 2000) does not ponder. Each pair of games starts from the same
// random two moves a side, colours swapped. Needs web/'s npm packages
// (chess.js keeps the rules).
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { Chess } from '../web/node_modules/chess.js/dist/esm/chess.js';

const args = process.argv.slice(2);
const value = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const values = (name) => args.flatMap((a, i) => (a === name ? [args[i + 1]] : []));
const engine = value('--engine', 'build/tarvolin');
const opponent = value('--opponent', '/usr/games/stockfish');
const games = Number(value('--games', 100));
const concurrency = Number(value('--concurrency', 4));
const [base, inc] = value('--tc', '1+0.01').split('+').map(Number);
const ours = [['Ponder', 'true'], ['Mode', 'Modern'], ['OwnBook', 'false']];
for (const o of values('--option')) ours.push(o.split('='));
const theirs = [
  ['UCI_LimitStrength', 'true'],
  ['UCI_Elo', '2000'],
];
for (const o of values('--opponent-option')) theirs.push(o.split('='));

// An engine process: lines sent, and the next line that starts with a prefix.
function start(command, options) {
  const proc = spawn(command, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  let waiter = null;
  let ended = false;
  createInterface({ input: proc.stdout }).on('line', (line) => {
    lines.push(line);
    if (waiter) waiter();
  });
  proc.on('exit', () => {
    ended = true;
    if (waiter) waiter();
  });
  const send = (line) => {
    if (!ended) proc.stdin.write(line + '\n');
  };
  // Resolves with the first line from `prefix` on, or null when the engine ends.
  const next = (prefix) =>
    new Promise((resolve) => {
      const look = () => {
        while (lines.length) {
          const line = lines.shift();
          if (line.startsWith(prefix)) {
            waiter = null;
            return resolve(line);
          }
        }
        if (ended) {
          waiter = null;
          return resolve(null);
        }
        waiter = look;
      };
      look();
    });
  return {
    send,
    next,
    async init() {
      send('uci');
      await next('uciok');
      for (const [n, v] of options) send(`setoption name ${n} value ${v}`);
      send('isready');
      await next('readyok');
    },
    quit() {
      send('quit');
      proc.stdin.end();
    },
  };
}

let seed = 20270104;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
function opening() {
  const chess = new Chess();
  for (let i = 0; i < 4; i++) {
    const moves = chess.moves({ verbose: true });
    const m = moves[Math.floor(random() * moves.length)];
    chess.move(m);
  }
  return chess.history({ verbose: true }).map((m) => m.lan);
}

// One game; `tarvolinWhite` says the colours. Returns its result for
// Tarvolin (1, 0.5, 0) and any forfeit.
async function play(start_moves, tarvolinWhite) {
  const t = start(engine, ours);
  const o = start(opponent, theirs);
  await Promise.all([t.init(), o.init()]);
  const chess = new Chess();
  const moves = [];
  for (const m of start_moves) {
    chess.move(m);
    moves.push(m);
  }
  const clock = [base * 1000, base * 1000];
  let pondering = null; // the move Tarvolin ponders on, while it does
  let result = null;
  let forfeit = null;
  let ponderhits = 0;
  const go = () =>
    `wtime ${Math.max(0, Math.round(clock[0]))} btime ${Math.max(0, Math.round(clock[1]))} winc ${inc * 1000} binc ${inc * 1000}`;
  while (!result) {
    if (chess.isGameOver() || moves.length >= 300) {
      result = chess.isCheckmate() ? (chess.turn() === 'w') === tarvolinWhite ? 0 : 1 : 0.5;
      break;
    }
    const side = chess.turn() === 'w' ? 0 : 1;
    const oursToMove = (side === 0) === tarvolinWhite;
    const mover = oursToMove ? t : o;
    const startAt = performance.now();
    if (oursToMove && pondering !== null) {
      if (pondering === moves[moves.length - 1]) {
        t.send('ponderhit');
        ponderhits++;
      } else {
        t.send('stop');
        await t.next('bestmove');
        t.send(`position startpos moves ${moves.join(' ')}`);
        t.send(`go ${go()}`);
      }
      pondering = null;
    } else {
      mover.send(`position startpos moves ${moves.join(' ')}`);
      mover.send(`go ${go()}`);
    }
    const line = await mover.next('bestmove');
    const used = performance.now() - startAt;
    clock[side] -= used;
    if (line === null || clock[side] < 0) {
      forfeit = { by: oursToMove ? 'tarvolin' : 'opponent', why: line === null ? 'ended' : 'time' };
      result = oursToMove ? 0 : 1;
      break;
    }
    clock[side] += inc * 1000;
    const words = line.split(/\s+/);
    let played;
    try {
      played = chess.move(words[1]);
    } catch {
      played = null;
    }
    if (!played) {
      forfeit = { by: oursToMove ? 'tarvolin' : 'opponent', why: `illegal ${words[1]}` };
      result = oursToMove ? 0 : 1;
      break;
    }
    moves.push(played.lan);
    if (oursToMove && words[2] === 'ponder' && !chess.isGameOver()) {
      // Search the expected reply's position on the opponent's time.
      pondering = words[3];
      t.send(`position startpos moves ${[...moves, pondering].join(' ')}`);
      const after = side === 0 ? 1 : 0;
      clock[after] += 0; // the opponent's clock runs; ours is Tarvolin's to keep
      t.send(`go ponder ${go()}`);
    }
  }
  if (pondering !== null) {
    t.send('stop');
    await t.next('bestmove');
  }
  t.quit();
  o.quit();
  return { result, forfeit, plies: moves.length, ponderhits };
}

const pairs = Math.ceil(games / 2);
const openings = Array.from({ length: pairs }, opening);
const jobs = [];
for (let i = 0; i < pairs * 2; i++) jobs.push([openings[i >> 1], i % 2 === 0]);
const results = [];
let nextJob = 0;
const t0 = performance.now();
async function worker() {
  while (nextJob < jobs.length) {
    const [o, white] = jobs[nextJob++];
    results.push(await play(o, white));
  }
}
await Promise.all(Array.from({ length: concurrency }, worker));
const score = results.reduce((s, r) => s + r.result, 0);
const wins = results.filter((r) => r.result === 1).length;
const losses = results.filter((r) => r.result === 0).length;
const forfeits = results.filter((r) => r.forfeit);
const ours_forfeits = forfeits.filter((r) => r.forfeit.by === 'tarvolin');
const hits = results.reduce((s, r) => s + r.ponderhits, 0);
console.log(
  `ponder-match: ${engine} (${ours.map(([n, v]) => `${n}=${v}`).join(', ')}) against ${opponent} (${theirs
    .map(([n, v]) => `${n}=${v}`)
    .join(', ')}), ${base}+${inc}, ${results.length} games in ${((performance.now() - t0) / 60000).toFixed(1)} min`,
);
console.log(
  `W/D/L for Tarvolin: ${wins}/${results.length - wins - losses}/${losses}, ${score} points; ${hits} ponderhits`,
);
console.log(`forfeits by Tarvolin: ${ours_forfeits.length}; by the opponent: ${forfeits.length - ours_forfeits.length}`);
for (const r of forfeits) console.log(`  ${r.forfeit.by}: ${r.forfeit.why} at ply ${r.plies}`);
process.exit(ours_forfeits.length ? 1 : 0);
