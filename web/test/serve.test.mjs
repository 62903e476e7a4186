// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { serve } from '../serve.mjs';

let dir;
let server;
let port;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tarvolin-serve-'));
  mkdirSync(join(dir, 'site', 'engine'), { recursive: true });
  writeFileSync(join(dir, 'site', 'index.html'), '<p>page</p>');
  writeFileSync(join(dir, 'site', 'engine', 'tarvolin.wasm'), Buffer.from([0, 97, 115, 109]));
  writeFileSync(join(dir, 'secret.txt'), 'outside');
  server = await serve(join(dir, 'site'), 0);
  port = server.address().port;
});

after(() => {
  server.close();
  rmSync(dir, { recursive: true, force: true });
});

// A raw request, so that paths reach the server as written.
function get(path, method = 'GET') {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, method }, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => done({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', fail);
    req.end();
  });
}

test('every answer is cross-origin isolated, the page and the engine with their types', async () => {
  const cases = [
    ['/', 200, 'text/html; charset=utf-8', '<p>page</p>'],
    ['/index.html?v=1', 200, 'text/html; charset=utf-8', '<p>page</p>'],
    ['/engine/tarvolin.wasm', 200, 'application/wasm', '\0asm'],
    ['/missing.js', 404, 'text/plain; charset=utf-8', 'not found\n'],
  ];
  for (const [path, status, type, body] of cases) {
    const res = await get(path);
    assert.equal(res.status, status, path);
    assert.equal(res.headers['content-type'], type, path);
    assert.equal(res.body, body, path);
    assert.equal(res.headers['cross-origin-opener-policy'], 'same-origin', path);
    assert.equal(res.headers['cross-origin-embedder-policy'], 'require-corp', path);
  }
});

test('nothing outside the folder is served, however the path is spelt', async () => {
  for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/engine/..%2f..%2fsecret.txt', '/%00', '/%zz']) {
    const res = await get(path);
    assert.equal(res.status, 404, path);
    assert.notEqual(res.body, 'outside', path);
  }
});

test('HEAD gives the headers without a body; other methods are refused', async () => {
  const head = await get('/', 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-length'], String('<p>page</p>'.length));
  assert.equal(head.body, '');
  const post = await get('/', 'POST');
  assert.equal(post.status, 405);
  assert.equal(post.headers['cross-origin-embedder-policy'], 'require-corp');
});
