// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  engine_abandon,
  engine_create,
  engine_go,
  engine_options,
  engine_set_option,
} from '../src/engine.js';

// A worker stand-in: records what the page posts; `reply` plays the engine.
function fake_worker() {
  const worker = { posted: [] };
  worker.postMessage = (line) => worker.posted.push(line);
  worker.reply = (...lines) => {
    for (const data of lines) worker.onmessage({ data });
  };
  return worker;
}

function started() {
  const worker = fake_worker();
  const states = [];
  const engine = engine_create(worker, (s) => states.push(s));
  worker.reply('id name Tarvolin', 'uciok', 'readyok');
  return { worker, engine, states };
}

test('loading until the first readyok, thinking while a search is out, ready after it', () => {
  const { worker, engine, states } = started();
  assert.deepEqual(worker.posted, ['uci', 'setoption name Draw Rules value true', 'isready']);
  const moves = [];
  engine_go(engine, 'FEN', ['e2e4'], 'movetime 100', null, (m) => moves.push(m));
  assert.deepEqual(worker.posted.slice(3), ['position fen FEN moves e2e4', 'go movetime 100']);
  worker.reply('info depth 1 score cp 20 nodes 30 time 1 pv e7e5', 'bestmove e7e5');
  assert.deepEqual(moves, ['e7e5']);
  assert.deepEqual(states, ['ready', 'thinking', 'ready']);
});

test('a bestmove that comes after the page gave its search up is dropped, and the next search gets its own', () => {
  const { worker, engine } = started();
  const heard = [];
  engine_go(
    engine,
    'A',
    [],
    'infinite',
    (l) => heard.push(`old ${l}`),
    (m) => heard.push(`old ${m}`),
  );
  worker.reply('info depth 1 score cp 5 nodes 20 time 0 pv a2a3');
  engine_abandon(engine);
  assert.equal(worker.posted.at(-1), 'stop');
  engine_go(
    engine,
    'B',
    [],
    'movetime 50',
    (l) => heard.push(`new ${l}`),
    (m) => heard.push(`new ${m}`),
  );
  // The old search's last lines and bestmove come first, as UCI orders them.
  worker.reply('info depth 2 score cp 7 nodes 90 time 1 pv a2a3', 'bestmove a2a3');
  worker.reply('info depth 1 score cp 1 nodes 10 time 0 pv h2h3', 'bestmove h2h3');
  assert.deepEqual(heard, [
    'old info depth 1 score cp 5 nodes 20 time 0 pv a2a3',
    'new info depth 1 score cp 1 nodes 10 time 0 pv h2h3',
    'new h2h3',
  ]);
  assert.equal(engine.dropped, 1);
  assert.equal(engine.state, 'ready');
});

test('giving up with no search out sends nothing; a stray bestmove is ignored', () => {
  const { worker, engine } = started();
  engine_abandon(engine);
  worker.reply('bestmove e2e4');
  assert.deepEqual(worker.posted, ['uci', 'setoption name Draw Rules value true', 'isready']);
  assert.equal(engine.dropped, 0);
});

test('the option lines are read into the options, which come with uciok', async () => {
  const worker = fake_worker();
  const engine = engine_create(worker);
  const options = engine_options(engine);
  worker.reply(
    'option name Hash type spin default 16 min 1 max 512',
    'option name Threads type spin default 1 min 1 max 8',
    'option name Draw Rules type check default false',
    'option name Clear Hash type button',
    'option name broken',
    'uciok',
  );
  assert.deepEqual(await options, {
    Hash: { type: 'spin', default: 16, min: 1, max: 512 },
    Threads: { type: 'spin', default: 1, min: 1, max: 8 },
    'Draw Rules': { type: 'check', default: 'false' },
    'Clear Hash': { type: 'button' },
  });
  assert.equal(await engine_options(engine), engine.options, 'asked after uciok');
});

test('an option is sent only while no search is out', () => {
  const { worker, engine } = started();
  assert.equal(engine_set_option(engine, 'Threads', 4), 1);
  assert.equal(worker.posted.at(-1), 'setoption name Threads value 4');
  engine_go(engine, 'FEN', [], 'infinite', null, null);
  const sent = worker.posted.length;
  assert.equal(engine_set_option(engine, 'Hash', 64), 0);
  assert.equal(worker.posted.length, sent);
  worker.reply('bestmove e2e4');
  assert.equal(engine_set_option(engine, 'Hash', 64), 1);
});
