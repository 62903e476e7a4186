// SPDX-License-Identifier: GPL-3.0-or-later
// Self-play soak through a real UCI client (node-uci) and an independent
// rules library (chess.js); run by tools/ci/soak, which installs both.
//
// Every game starts two engine processes, white and black. Each ply: the
// mover gets "position startpos moves ..." and "go movetime T"; its
// "bestmove" must be legal in chess.js's position, every "info" line must be
// well formed (and its principal variation legal), and the answer must come
// within the per-move timeout. A game ends when chess.js says it is over
// (mate, stalemate, threefold repetition, 50-move rule, insufficient
// material) or at the ply cap. Prints one line per game and a summary; exits
// 1 on any fault.
'use strict';
const { Engine } = require('node-uci');
const { Chess } = require('chess.js');

const [enginePath, gamesArg, movetimeArg, capArg, parallelArg] = process.argv.slice(2);
const GAMES = Number(gamesArg || 2);
const MOVETIME = Number(movetimeArg || 1000);
const PLY_CAP = Number(capArg || 400);
const PARALLEL = Math.max(1, Number(parallelArg || 1));
const MOVE_TIMEOUT_MS = MOVETIME + 15000;

const INFO = /^info depth (\d+) score cp (-?\d+) nodes (\d+) time (\d+) pv((?: [a-h][1-8][a-h][1-8][nbrq]?)+)$/;

const totals = {
  games: 0, plies: 0, illegal: 0, badInfo: 0, badPv: 0, timeouts: 0, crashes: 0,
  badExit: 0, results: {}, seconds: 0,
};

function toMove(text) {
  return { from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] };
}

// Returns 1 when the moves are legal one after the other from `fen`.
function legalLine(fen, moves) {
  const board = new Chess(fen);
  try {
    for (const m of moves) board.move(toMove(m));
    return 1;
  } catch (e) {
    return 0;
  }
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`timeout: ${what}`)), ms); }),
  ]).finally(() => clearTimeout(timer));
}

// Starts one engine and records every raw output line and its exit.
async function startEngine() {
  const engine = new Engine(enginePath);
  await withTimeout(engine.init(), 30000, 'uci');
  const state = { engine, lines: [], exit: null, pending: '' };
  engine.proc.stdout.on('data', (chunk) => {
    state.pending += chunk;
    let nl;
    while ((nl = state.pending.indexOf('\n')) >= 0) {
      state.lines.push(state.pending.slice(0, nl));
      state.pending = state.pending.slice(nl + 1);
    }
  });
  engine.proc.on('exit', (code, signal) => { state.exit = { code, signal }; });
  await withTimeout(engine.isready(), 30000, 'isready');
  return state;
}

function outcome(board, plies) {
  if (board.isCheckmate()) return board.turn() === 'w' ? 'black mates' : 'white mates';
  if (board.isStalemate()) return 'stalemate';
  if (board.isThreefoldRepetition()) return 'repetition';
  if (board.isInsufficientMaterial()) return 'insufficient material';
  if (board.isDraw()) return '50-move rule';
  if (plies >= PLY_CAP) return 'ply cap';
  return null;
}

async function playGame(number) {
  const started = Date.now();
  const faults = [];
  let sides;
  try {
    sides = [await startEngine(), await startEngine()];
  } catch (e) {
    totals.crashes++;
    console.log(`game ${number}: engine did not start: ${e.message}`);
    return;
  }
  const board = new Chess();
  const moves = [];
  let result = null;
  while (!(result = outcome(board, moves.length))) {
    const side = sides[moves.length % 2];
    const fenBefore = board.fen();
    side.lines.length = 0;
    let answer;
    try {
      await withTimeout(side.engine.position('startpos', moves), MOVE_TIMEOUT_MS, 'position');
      answer = await withTimeout(side.engine.go({ movetime: MOVETIME }), MOVE_TIMEOUT_MS, 'go');
    } catch (e) {
      if (side.exit) {
        totals.crashes++;
        faults.push(`ply ${moves.length + 1}: engine ended (${JSON.stringify(side.exit)})`);
      } else {
        totals.timeouts++;
        faults.push(`ply ${moves.length + 1}: ${e.message}`);
      }
      result = 'aborted';
      break;
    }
    for (const line of side.lines) {
      if (!line.startsWith('info')) continue;
      if (line.startsWith('info string ')) continue;
      const m = INFO.exec(line);
      if (!m) {
        totals.badInfo++;
        faults.push(`ply ${moves.length + 1}: malformed "${line}"`);
      } else if (!legalLine(fenBefore, m[5].trim().split(' '))) {
        totals.badPv++;
        faults.push(`ply ${moves.length + 1}: illegal pv "${line}" in ${fenBefore}`);
      }
    }
    const best = answer.bestmove;
    try {
      board.move(toMove(best || ''));
    } catch (e) {
      totals.illegal++;
      faults.push(`ply ${moves.length + 1}: illegal bestmove ${best} in ${fenBefore}`);
      result = 'aborted';
      break;
    }
    moves.push(best);
  }
  for (const side of sides) {
    try {
      if (!side.exit) await withTimeout(side.engine.quit(), 10000, 'quit');
    } catch (e) {
      side.engine.proc && side.engine.proc.kill('SIGKILL');
      faults.push(`quit: ${e.message}`);
    }
    // Give the exit event a moment to arrive.
    for (let i = 0; i < 50 && !side.exit; i++) await new Promise((r) => setTimeout(r, 20));
    if (!side.exit || side.exit.code !== 0) {
      totals.badExit++;
      faults.push(`exit ${JSON.stringify(side.exit)}`);
    }
  }
  const seconds = (Date.now() - started) / 1000;
  totals.games++;
  totals.plies += moves.length;
  totals.seconds += seconds;
  totals.results[result] = (totals.results[result] || 0) + 1;
  console.log(`game ${number}: ${moves.length} plies, ${result}, ${seconds.toFixed(0)} s` +
              (faults.length ? `\n  ${faults.join('\n  ')}` : ''));
}

async function main() {
  const t0 = Date.now();
  let next = 1;
  async function worker() {
    while (next <= GAMES) await playGame(next++);
  }
  await Promise.all(Array.from({ length: PARALLEL }, worker));
  const wall = (Date.now() - t0) / 1000;
  console.log(`games ${totals.games}, plies ${totals.plies}, wall ${wall.toFixed(0)} s, ` +
              `movetime ${MOVETIME} ms, ply cap ${PLY_CAP}`);
  console.log(`results ${JSON.stringify(totals.results)}`);
  console.log(`illegal bestmoves ${totals.illegal}, malformed info ${totals.badInfo}, ` +
              `illegal pv ${totals.badPv}, timeouts ${totals.timeouts}, crashes ${totals.crashes}, ` +
              `bad exits ${totals.badExit}`);
  const failed = totals.illegal + totals.badInfo + totals.badPv + totals.timeouts + totals.crashes +
                 totals.badExit + (totals.games < GAMES ? 1 : 0);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
