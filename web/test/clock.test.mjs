// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { clockCreate, clockGo, clockLeft, clockMoved, clockStop, clockText } from '../src/clock.js';

// A game at 3 min + 2 s on a clock whose time the test sets: each row is
// the side that moves, the milliseconds it thinks, and the go line the
// engine gets once the move is made. The thinking time comes off once and
// the increment is added once, after it, for the mover only; before White's
// first move no clock runs.
test('a 3+2 game on a fake clock: each go line to the millisecond', () => {
  let t = 1000;
  const clock = clockCreate(180000, 2000, () => t);
  const rows = [
    ['w', 5000, 'wtime 180000 btime 180000 winc 2000 binc 2000'], // the first move costs nothing
    ['b', 3040, 'wtime 180000 btime 178960 winc 2000 binc 2000'],
    ['w', 3040, 'wtime 178960 btime 178960 winc 2000 binc 2000'],
    ['b', 10000.4, 'wtime 178960 btime 170960 winc 2000 binc 2000'],
    ['w', 1, 'wtime 180959 btime 170960 winc 2000 binc 2000'],
  ];
  for (const [side, ms, go] of rows) {
    t += ms;
    clockMoved(clock, side);
    assert.equal(clockGo(clock), go, `after ${side} thought ${ms} ms`);
    assert.equal(clock.running, side === 'w' ? 'b' : 'w');
  }
  // The running side's reading falls with the time; a stop charges it once.
  t += 500;
  assert.equal(Math.round(clockLeft(clock, 'b')), 170460);
  assert.equal(clockLeft(clock, 'w'), 180959);
  clockStop(clock);
  t += 9999;
  assert.equal(Math.round(clockLeft(clock, 'b')), 170460);
  assert.equal(clock.running, null);
});

test('a move made while the clock is stopped adds no increment', () => {
  let t = 0;
  const clock = clockCreate(60000, 1000, () => t);
  clockMoved(clock, 'w', false);
  t += 4000;
  assert.equal(clockGo(clock), 'wtime 60000 btime 60000 winc 1000 binc 1000');
});

test('clock readings: minutes and seconds, tenths under ten seconds, never below zero', () => {
  const cases = [
    [180000, '3:00'],
    [179001, '3:00'],
    [61000, '1:01'],
    [10000, '0:10'],
    [9999, '9.9'],
    [450, '0.4'],
    [-20, '0.0'],
  ];
  for (const [ms, text] of cases) assert.equal(clockText(ms), text, `${ms} ms`);
});
