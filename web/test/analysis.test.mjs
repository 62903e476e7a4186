// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Chess } from 'chess.js';
import {
  clock_text,
  count_text,
  game_end,
  info_parse,
  nps_of,
  pv_san,
  score_text,
} from '../src/analysis.js';

test('info lines: depth, score, nodes, time and the whole pv; other lines give null', () => {
  assert.deepEqual(info_parse('info depth 7 score cp -75 nodes 1569236 time 298 pv e2a6 e6d5 d2f4'), {
    depth: 7,
    cp: -75,
    nodes: 1569236,
    time: 298,
    pv: ['e2a6', 'e6d5', 'd2f4'],
  });
  assert.equal(info_parse('info string not enough memory for the hash tables'), null);
  assert.equal(info_parse('bestmove e2e4'), null);
  assert.equal(info_parse('info depth 3'), null); // no score
});

test('scores: pawns for White with a sign, mates from |cp| >= 99901', () => {
  const cases = [
    [35, true, '+0.35'],
    [35, false, '-0.35'], // Black to move and better: White is worse
    [-120, true, '-1.20'],
    [0, true, '0.00'],
    [99900, true, '+999.00'], // the last score that is not a mate
    [99999, true, '#1'], // mate with the next move
    [99997, true, '#2'],
    [99901, true, '#50'],
    [-99998, true, '#-1'], // White to move is mated
    [99999, false, '#-1'], // Black to move mates
  ];
  for (const [cp, white, text] of cases) assert.equal(score_text(cp, white), text, `cp ${cp}`);
});

test('nodes per second from nodes and milliseconds, and counts with units', () => {
  assert.equal(nps_of(1569236, 298), 5265893);
  assert.equal(nps_of(307, 0), null);
  assert.equal(count_text(950), '950');
  assert.equal(count_text(12345), '12.3k');
  assert.equal(count_text(4561234), '4.56M');
  assert.equal(count_text(null), '-');
});

test('the pv in numbered SAN from the position it was searched in, cut at an illegal move', () => {
  const kiwipete = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
  assert.equal(pv_san(kiwipete, ['e2a6', 'b4c3', 'd2c3']), '1. Bxa6 bxc3 2. Bxc3');
  const black = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
  assert.equal(pv_san(black, ['e7e5', 'g1f3']), '1... e5 2. Nf3');
  assert.equal(pv_san(black, ['e7e5', 'e1e3', 'g1f3']), '1... e5');
  assert.equal(pv_san('4k3/1P6/8/8/8/8/8/4K3 w - - 0 1', ['b7b8q']), '1. b8=Q+');
});

test('game end: every rule the page decides, the fallen flag included', () => {
  const play = (fen, moves = []) => {
    const chess = new Chess(fen);
    for (const m of moves) chess.move(m);
    return chess;
  };
  const cases = [
    ['mate', play('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', ['f3', 'e5', 'g4', 'Qh4#']), null, { result: '0-1', reason: 'checkmate' }],
    ['stalemate', play('7k/5Q2/6K1/8/8/8/8/8 b - - 0 1'), null, { result: '1/2-1/2', reason: 'stalemate' }],
    ['bare kings', play('8/8/4k3/8/8/3K4/8/8 w - - 0 1'), null, { result: '1/2-1/2', reason: 'insufficient material' }],
    ['threefold', play('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', ['Nf3', 'Nf6', 'Ng1', 'Ng8', 'Nf3', 'Nf6', 'Ng1', 'Ng8']), null, { result: '1/2-1/2', reason: 'threefold repetition' }],
    ['fifty moves', play('8/8/4k3/8/8/3K4/8/R7 w - - 99 80', ['Ra2']), null, { result: '1/2-1/2', reason: 'fifty-move rule' }],
    ['flag, opponent can mate', play('8/8/4k3/8/8/3K4/8/R7 b - - 0 1'), 'b', { result: '1-0', reason: 'flag fell' }],
    ['flag, opponent has a lone knight', play('8/8/4k3/8/8/3K4/8/rN6 w - - 0 1'), 'b', { result: '1/2-1/2', reason: 'flag fell, no mating material' }],
    ['flag, opponent has two knights', play('8/8/4k3/8/8/3K4/8/rNN5 w - - 0 1'), 'b', { result: '1-0', reason: 'flag fell' }],
    ['flag, opponent has a pawn', play('8/8/4k3/8/8/3K4/P7/r7 w - - 0 1'), 'b', { result: '1-0', reason: 'flag fell' }],
    ['going on', play('8/8/4k3/8/8/3K4/8/R7 w - - 0 1'), null, null],
  ];
  for (const [name, chess, flagged, end] of cases) assert.deepEqual(game_end(chess, flagged), end, name);
});

test('clocks: minutes and seconds, tenths under ten seconds, never below zero', () => {
  const cases = [
    [180000, '3:00'],
    [179001, '3:00'],
    [61000, '1:01'],
    [10000, '0:10'],
    [9999, '9.9'],
    [450, '0.4'],
    [-20, '0.0'],
  ];
  for (const [ms, text] of cases) assert.equal(clock_text(ms), text, `${ms} ms`);
});
