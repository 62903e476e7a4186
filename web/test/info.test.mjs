// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { countText, infoParse, levelElos, npsOf, optionParse, pvSan, scoreText } from '../src/info.js';

test('info lines: depth, line number, score, bound, nodes, time and pv; other lines give null', () => {
  const base = { depth: 7, multipv: 1, cp: -75, bound: null, nodes: 1569236, time: 298 };
  const cases = [
    ['info depth 7 score cp -75 nodes 1569236 time 298 pv e2a6 e6d5', { ...base, pv: ['e2a6', 'e6d5'] }],
    [
      'info depth 7 multipv 3 score cp -75 nodes 1569236 time 298 pv e2a6',
      { ...base, multipv: 3, pv: ['e2a6'] },
    ],
    [
      'info depth 7 score cp -75 lowerbound nodes 1569236 time 298 pv e2a6',
      { ...base, bound: 'lower', pv: ['e2a6'] },
    ],
    ['info depth 7 score mate 2 nodes 1569236 time 298 pv e2a6', { ...base, cp: 99997, pv: ['e2a6'] }],
    ['info depth 7 score mate -1 nodes 1569236 time 298 pv e2a6', { ...base, cp: -99998, pv: ['e2a6'] }],
    ['info string not enough memory for the hash tables', null],
    ['bestmove e2e4', null],
    ['info depth 3', null],
  ];
  for (const [line, info] of cases) assert.deepEqual(infoParse(line), info, line);
});

test('scores: pawns for White with a sign, mates from |cp| >= 99901', () => {
  const cases = [
    [35, true, '+0.35'],
    [35, false, '-0.35'], // Black to move and better: White is worse
    [-120, true, '-1.20'],
    [0, true, '0.00'],
    [99900, true, '+999.00'], // the last score that is not a mate
    [99999, true, '#1'],
    [99997, true, '#2'],
    [99901, true, '#50'],
    [-99998, true, '#-1'], // White to move is mated
    [99999, false, '#-1'], // Black to move mates
  ];
  for (const [cp, white, text] of cases) assert.equal(scoreText(cp, white), text, `cp ${cp}`);
});

test('nodes per second and counts with units', () => {
  assert.equal(npsOf(1569236, 298), 5265893);
  assert.equal(npsOf(307, 0), null);
  assert.deepEqual([950, 12345, 4561234, null].map(countText), ['950', '12.3k', '4.56M', '-']);
});

test('the pv in numbered SAN from the position it was searched in, cut at an illegal move', () => {
  const kiwipete = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
  const black = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
  const cases = [
    [kiwipete, ['e2a6', 'b4c3', 'd2c3'], '1. Bxa6 bxc3 2. Bxc3'],
    [black, ['e7e5', 'g1f3'], '1... e5 2. Nf3'],
    [black, ['e7e5', 'e1e3', 'g1f3'], '1... e5'],
    ['4k3/1P6/8/8/8/8/8/4K3 w - - 0 1', ['b7b8q'], '1. b8=Q+'],
  ];
  for (const [fen, pv, san] of cases) assert.equal(pvSan(fen, pv), san);
});

test('option lines: names with spaces, spin ranges, checks, the values of a combo; other lines give null', () => {
  const cases = [
    [
      'option name Threads type spin default 1 min 1 max 8',
      { name: 'Threads', type: 'spin', default: 1, min: 1, max: 8, vars: [] },
    ],
    [
      'option name Draw Rules type check default false',
      { name: 'Draw Rules', type: 'check', default: 'false', min: null, max: null, vars: [] },
    ],
    [
      'option name Clear Hash type button',
      { name: 'Clear Hash', type: 'button', default: null, min: null, max: null, vars: [] },
    ],
    [
      'option name Mode type combo default Classic var Classic var Modern',
      { name: 'Mode', type: 'combo', default: 'Classic', min: null, max: null, vars: ['Classic', 'Modern'] },
    ],
    ['id name Tarvolin', null],
  ];
  for (const [line, option] of cases) assert.deepEqual(optionParse(line), option, line);
});

test('levels: eight steps from the least Elo, rounded to 50, within the range', () => {
  assert.deepEqual(levelElos(800, 2400), [800, 1000, 1200, 1400, 1600, 1800, 2000, 2200]);
  const odd = levelElos(1320, 3190);
  assert.equal(odd.length, 8);
  assert.equal(odd[0], 1320);
  for (let i = 1; i < 8; i++) {
    assert.ok(odd[i] > odd[i - 1] && odd[i] < 3190 && odd[i] % 50 === 0, `level ${i + 1}: ${odd[i]}`);
  }
});
