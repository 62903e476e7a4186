// SPDX-License-Identifier: GPL-3.0-or-later
// The game's clock: two sides' time, one running. A move charges its
// thinking time once and adds the increment once; the go line the engine
// gets is read from it. The time source is given, so that tests can drive
// it.

// A clock at `base` ms for each side with `inc` ms a move, stopped; `now`
// gives milliseconds (performance.now in the page).
export function clockCreate(base, inc, now) {
  return { left: { w: base, b: base }, inc, running: null, since: 0, now };
}

// The time `side` has at this moment, its running thinking time taken off.
export function clockLeft(clock, side) {
  const running = clock.running === side ? clock.now() - clock.since : 0;
  return clock.left[side] - running;
}

// Stops the clock, charging the running side for its time.
export function clockStop(clock) {
  if (clock.running) clock.left[clock.running] = clockLeft(clock, clock.running);
  clock.running = null;
}

// Starts `side`'s clock (stopping the other's first).
export function clockStart(clock, side) {
  clockStop(clock);
  clock.running = side;
  clock.since = clock.now();
}

// `side` has made its move: when its clock ran, its time is charged and the
// increment added; the other side's clock starts unless `start` is false.
export function clockMoved(clock, side, start = true) {
  if (clock.running === side) {
    clockStop(clock);
    clock.left[side] += clock.inc;
  }
  if (start) clockStart(clock, side === 'w' ? 'b' : 'w');
}

// The go line's time words for the position as the clock stands now.
export function clockGo(clock) {
  const w = Math.max(1, Math.round(clockLeft(clock, 'w')));
  const b = Math.max(1, Math.round(clockLeft(clock, 'b')));
  return `wtime ${w} btime ${b} winc ${clock.inc} binc ${clock.inc}`;
}

// A clock reading: "m:ss" from ten seconds on, "s.t" below.
export function clockText(ms) {
  const t = Math.max(0, ms);
  if (t < 10000) return (Math.floor(t / 100) / 10).toFixed(1);
  const seconds = Math.ceil(t / 1000);
  const m = Math.floor(seconds / 60);
  const s = seconds % 60;
  return `${m}:${String(s).padStart(2, '0')}`;
}
