// SPDX-License-Identifier: GPL-3.0-or-later
// The search controller: the engine's options and the page's one search at
// a time. It shows the engine's state, fills the selects of its threads,
// table size and levels within what the engine announced and the browser
// allows, and sends a search's `go` only once the engine is idle, after the
// options that changed. What a search is for, and what its answers mean,
// stays with the mode that asked for it.
import { engine_abandon, engine_send } from './engine.js';
import { levelElos, optionParse } from './info.js';

const HASH_SIZES = [1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024];

// The search's record before the engine has said anything.
export function searchState() {
  return {
    current: null, // the search whose answers the page waits for
    queued: null, // a search waiting for the engine to be idle
    options: new Map(), // the engine's options by name, as it announced them
    sent: new Map(), // option values sent to the engine
    started: false,
    readyAt: null, // when the engine was first ready, from the start of the page's navigation
  };
}

// Takes in one of the engine's lines: an option line is kept.
export function searchHear(app, line) {
  const option = optionParse(line);
  if (option) app.search.options.set(option.name, option);
}

// The engine is in `state` ('loading', 'ready', 'thinking', 'error'): the
// status line and the buttons say so. The first time it is ready the
// selects are filled and `onFirstReady` starts the page; later a search that
// waited for it goes out.
export function searchStatus(app, state, onFirstReady) {
  const { el, search: s } = app;
  el.status.textContent = {
    loading: 'Engine: loading',
    ready: 'Engine: ready',
    thinking: app.review.current?.running
      ? 'Engine: reviewing'
      : app.board.mode === 'analysis'
        ? 'Engine: thinking (analysis)'
        : 'Engine: thinking',
    error: 'Engine: failed to start',
  }[state];
  el.status.dataset.state = state;
  const loaded = state !== 'loading' && state !== 'error';
  for (const button of [el.newGame, el.takeback, el.analyse, el.loadFen, el.loadPgn])
    button.disabled = !loaded;
  if (state === 'ready' && !s.started) {
    s.started = true;
    s.readyAt = app.now();
    setupOptions(app);
    onFirstReady();
    return;
  }
  if (state === 'ready' && s.queued) {
    const go = s.queued;
    s.queued = null;
    go();
  }
}

// The selects for the engine's threads, table size and levels, within what
// the engine announced and the browser allows.
function setupOptions(app) {
  const { el, search: s } = app;
  // What the engine starts with needs no setoption.
  for (const [name, option] of s.options) if (option.default !== null) s.sent.set(name, option.default);
  const threads = s.options.get('Threads');
  const most = Math.max(1, Math.min(threads?.max ?? 1, navigator.hardwareConcurrency || 1));
  for (let n = 1; n <= most; n++) el.threads.append(new Option(String(n), String(n)));
  el.threads.value = String(Math.min(most, threads?.default ?? 1));
  const hash = s.options.get('Hash');
  // At most a quarter of the device's memory, where the browser tells it.
  const memory = navigator.deviceMemory ? navigator.deviceMemory * 256 : Infinity;
  const sizes = HASH_SIZES.filter((mb) => mb >= (hash?.min ?? 1) && mb <= Math.min(hash?.max ?? 16, memory));
  for (const mb of sizes) el.hash.append(new Option(`${mb} MiB`, String(mb)));
  el.hash.value = String(sizes.includes(hash?.default) ? hash.default : sizes.at(-1));
  // Chess960 games need the engine's UCI_Chess960.
  const chess960 = el.start.querySelector('option[value="chess960"]');
  chess960.disabled = !s.options.has('UCI_Chess960');
  if (chess960.disabled) chess960.textContent = 'Chess960 (not in this engine)';
  const elo = s.options.get('UCI_Elo');
  if (elo && s.options.has('UCI_LimitStrength') && elo.min !== null && elo.max !== null) {
    levelElos(elo.min, elo.max).forEach((rating, i) =>
      el.level.append(new Option(`Level ${i + 1} (${rating})`, String(rating))),
    );
    el.level.append(new Option('Full strength', 'full'));
    el.level.value = 'full';
    el.levelRow.hidden = false;
  } else {
    el.levelRow.hidden = true;
  }
}

// The option values the next search wants: a level holds in play only, the
// lines in an analysis only.
function wantedOptions(app) {
  const { el, search: s } = app;
  const want = new Map();
  const searching = app.board.mode === 'analysis' && !app.review.current?.running;
  if (s.options.has('MultiPV')) want.set('MultiPV', searching ? Number(el.lines.value) : 1);
  if (el.threads.value) want.set('Threads', Number(el.threads.value));
  if (el.hash.value) want.set('Hash', Number(el.hash.value));
  if (s.options.has('UCI_Chess960'))
    want.set('UCI_Chess960', app.board.variant === 'chess960' ? 'true' : 'false');
  // Analysis and review want the engine's own judgement of each position:
  // no book move (a book position would score 0.00 with a random "best"
  // move), the analysis mode where the engine has one, and its Modern search
  // wherever it offers one; play wants that search too, at every level.
  const analysing = app.board.mode === 'analysis' || !!app.review.current?.running;
  if (s.options.has('OwnBook')) want.set('OwnBook', analysing ? 'false' : 'true');
  if (s.options.has('UCI_AnalyseMode')) want.set('UCI_AnalyseMode', analysing ? 'true' : 'false');
  const mode = s.options.get('Mode');
  if (mode && (mode.vars.length === 0 || mode.vars.includes('Modern'))) want.set('Mode', 'Modern');
  if (!el.levelRow.hidden) {
    const limited = app.board.mode === 'play' && el.level.value !== 'full';
    want.set('UCI_LimitStrength', limited ? 'true' : 'false');
    if (limited) want.set('UCI_Elo', Number(el.level.value));
  }
  return want;
}

// Calls `go` once the engine is idle, after sending the options that
// changed: an option is never sent while a search runs. A later call
// replaces a `go` still waiting.
export function searchWhenIdle(app, go) {
  const s = app.search;
  s.queued = null;
  const send = () => {
    for (const [name, value] of wantedOptions(app)) {
      if (s.sent.get(name) === value) continue;
      s.sent.set(name, value);
      engine_send(app.engine, `setoption name ${name} value ${value}`);
    }
    go();
  };
  if (app.engine.searches.length === 0) send();
  else s.queued = send;
}

// Gives up the search out and the one waiting: the engine is sent `stop`
// and their answers are dropped.
export function searchAbandon(app) {
  engine_abandon(app.engine);
  app.search.current = null;
  app.search.queued = null;
}
