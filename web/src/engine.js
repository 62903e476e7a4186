// SPDX-License-Identifier: GPL-3.0-or-later
// The engine in its Web Worker, as the page sees it: lines in, lines out,
// and searches in the order their "go" lines went out. UCI answers every
// "go" with exactly one "bestmove", in order, so the oldest search still
// waiting owns the next info lines and the next bestmove. A search the page
// has given up (take back, new game, a restarted analysis) stays in the queue
// until its bestmove comes, and that bestmove is dropped.
//
// The page's API:
//   engine_create(worker, onState)   the engine behind a worker; states
//                                    'loading', 'ready', 'thinking', 'error'
//   engine_go(engine, fen, moves, go, onInfo, onBestmove)   one search
//   engine_abandon(engine)           give up every search not yet answered
//   engine_ready(engine)             a promise of the answer to "isready"
//   engine_send(engine, line)        any UCI line
//   engine_options(engine)           a promise of the engine's options, by
//                                    name, as its option lines gave them:
//                                    { type, default, min, max } (numbers for
//                                    spin); the web engine's Threads max is
//                                    the browser's cores, its Hash max half
//                                    the most memory it can grow to
//   engine_set_option(engine, name, value)   sends setoption while no search
//                                    is out; returns 1 when sent, 0 when not
// The engine's threads need a cross-origin isolated page: src/isolation.js
// makes a page isolated whose server does not send the headers itself.

// Creates the engine from a worker-like object (postMessage, onmessage,
// onerror); `onState` hears 'loading', 'ready', 'thinking' and 'error'.
export function engine_create(worker, onState) {
  const engine = {
    worker,
    state: 'loading',
    searches: [], // { onInfo, onBestmove, wanted }
    readyWaiters: [],
    listeners: [], // every line, for scripts and tests
    sent: [], // the lines sent, for tests
    dropped: 0,
    options: {}, // by name, from the engine's option lines
    optionWaiters: [],
    uciok: false,
  };
  const setState = (state) => {
    engine.state = state;
    if (onState) onState(state);
  };
  worker.onmessage = (event) => {
    if (typeof event.data !== 'string') {
      setState('error');
      return;
    }
    engine_receive(engine, event.data, setState);
  };
  worker.onerror = () => setState('error');
  engine.setState = setState;
  engine_send(engine, 'uci');
  // A game on the page ends in a draw by repetition or the fifty-move rule,
  // so the engine should see them coming.
  engine_send(engine, 'setoption name Draw Rules value true');
  engine_send(engine, 'isready');
  return engine;
}

// Sends one UCI line.
export function engine_send(engine, line) {
  engine.sent.push(line);
  if (engine.sent.length > 1000) engine.sent.splice(0, 500);
  engine.worker.postMessage(line);
}

// Handles one line from the engine.
export function engine_receive(engine, line, setState) {
  for (const listener of engine.listeners) listener(line);
  if (line.startsWith('option name ')) {
    const option = parseOption(line);
    if (option) engine.options[option.name] = option.info;
    return;
  }
  if (line === 'uciok') {
    engine.uciok = true;
    const waiters = engine.optionWaiters;
    engine.optionWaiters = [];
    for (const resolve of waiters) resolve(engine.options);
    return;
  }
  if (line === 'readyok') {
    if (engine.state === 'loading') setState('ready');
    const waiters = engine.readyWaiters;
    engine.readyWaiters = [];
    for (const resolve of waiters) resolve();
    return;
  }
  const search = engine.searches[0];
  if (!search) return;
  if (line.startsWith('info ')) {
    if (search.wanted && search.onInfo) search.onInfo(line);
    return;
  }
  if (line.startsWith('bestmove')) {
    engine.searches.shift();
    if (engine.searches.length === 0) setState('ready');
    if (!search.wanted) {
      engine.dropped++;
      return;
    }
    const move = line.split(/\s+/)[1];
    if (search.onBestmove) search.onBestmove(move);
  }
}

// Starts a search of `fen` after `moves` (coordinate texts) with the "go"
// options `go` ("movetime 100", "infinite", "wtime ... binc ..."); the
// callbacks hear its info lines and its best move, unless it is given up
// first. Returns the search.
export function engine_go(engine, fen, moves, go, onInfo, onBestmove) {
  const search = { onInfo, onBestmove, wanted: true };
  engine.searches.push(search);
  const position = moves.length ? `position fen ${fen} moves ${moves.join(' ')}` : `position fen ${fen}`;
  engine_send(engine, position);
  engine_send(engine, `go ${go}`);
  engine.setState('thinking');
  return search;
}

// Gives up every search not yet answered: "stop" ends the running one at
// once, and their bestmoves will be dropped.
export function engine_abandon(engine) {
  if (engine.searches.length === 0) return;
  for (const search of engine.searches) search.wanted = false;
  engine_send(engine, 'stop');
}

// Resolves once the engine has answered an "isready" sent now.
export function engine_ready(engine) {
  return new Promise((resolve) => {
    engine.readyWaiters.push(resolve);
    engine_send(engine, 'isready');
  });
}

// One option line read: { name, info: { type, default, min, max } }, the
// numbers of a spin as numbers; null for a line without a type.
function parseOption(line) {
  const found = line.match(/^option name (.+?) type (\S+)(.*)$/);
  if (!found) return null;
  const info = { type: found[2] };
  const rest = found[3];
  for (const key of ['default', 'min', 'max']) {
    const value = rest.match(new RegExp(` ${key} (\\S*)`));
    if (value) info[key] = found[2] === 'spin' ? Number(value[1]) : value[1];
  }
  return { name: found[1], info };
}

// Resolves with the engine's options once it has said uciok.
export function engine_options(engine) {
  if (engine.uciok) return Promise.resolve(engine.options);
  return new Promise((resolve) => engine.optionWaiters.push(resolve));
}

// Sends "setoption name `name` value `value`" unless a search is out (the
// engine takes Threads and Hash between searches only); returns 1 when sent.
export function engine_set_option(engine, name, value) {
  if (engine.searches.length) return 0;
  engine_send(engine, `setoption name ${name} value ${value}`);
  return 1;
}
