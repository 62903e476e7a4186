// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';

const SERVE = fileURLToPath(new URL('../serve.mjs', import.meta.url));

let dir;
let server;
let port;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'tarvolin-serve-'));
  mkdirSync(join(dir, 'site', 'engine'), { recursive: true });
  writeFileSync(join(dir, 'site', 'index.html'), '<p>page</p>');
  writeFileSync(join(dir, 'site', 'engine', 'tarvolin.wasm'), Buffer.from([0, 97, 115, 109]));
  // Larger than what the sockets' buffers take in, so that a download cut
  // short leaves the file part read.
  writeFileSync(join(dir, 'site', 'engine', 'big.wasm'), Buffer.alloc(8 << 20, 7));
  writeFileSync(join(dir, 'secret.txt'), 'outside');
  // Links: one to a file inside the folder (served), two that lead out.
  symlinkSync('index.html', join(dir, 'site', 'alias.html'));
  symlinkSync(dir, join(dir, 'site', 'link-out'));
  symlinkSync(join(dir, 'secret.txt'), join(dir, 'site', 'secret.txt'));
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
  const paths = ['/../secret.txt', '/%2e%2e/secret.txt', '/engine/..%2f..%2fsecret.txt', '/%00', '/%zz'];
  // Through links inside the folder whose targets lie outside it.
  paths.push('/link-out/secret.txt', '/secret.txt');
  for (const path of paths) {
    const res = await get(path);
    assert.equal(res.status, 404, path);
    assert.notEqual(res.body, 'outside', path);
  }
  const alias = await get('/alias.html');
  assert.equal(alias.status, 200);
  assert.equal(alias.body, '<p>page</p>');
});

test('a folder given through a link is served as the folder it leads to', async () => {
  symlinkSync(join(dir, 'site'), join(dir, 'site-link'));
  const linked = await serve(join(dir, 'site-link'), 0);
  try {
    const res = await fetch(`http://127.0.0.1:${linked.address().port}/engine/tarvolin.wasm`);
    assert.equal(res.status, 200);
    assert.deepEqual([...new Uint8Array(await res.arrayBuffer())], [0, 97, 115, 109]);
  } finally {
    linked.close();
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

// What a raw connection gets back for `text`, as written, until the server
// closes it. The client does not end its side: node would then cut short an
// answer still on its way (a file's), and the server's own close would go
// untested.
function raw(text, ms = 5000) {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1', () => socket.write(text));
    let answer = '';
    const timer = setTimeout(() => {
      socket.destroy();
      fail(new Error(`the connection is still open after ${ms} ms, with ${JSON.stringify(answer)}`));
    }, ms);
    socket.setEncoding('latin1');
    socket.on('data', (d) => (answer += d));
    socket.on('end', () => {
      clearTimeout(timer);
      done(answer);
    });
    socket.on('error', (error) => {
      clearTimeout(timer);
      fail(error);
    });
  });
}

test('the answers node writes itself, to requests it cannot take, carry the isolation headers', async () => {
  const cases = [
    ['not http at all\r\n\r\n', 400],
    [`GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(20000)}\r\n\r\n`, 431],
    ['GET / HTTP/1.1\r\nHost: x\r\nExpect: tea\r\nConnection: close\r\n\r\n', 417],
  ];
  for (const [text, status] of cases) {
    const answer = await raw(text);
    assert.match(answer, new RegExp(`^HTTP/1\\.1 ${status} `), text.slice(0, 20));
    assert.match(answer, /\r\ncross-origin-opener-policy: same-origin\r\n/i, `${status}`);
    assert.match(answer, /\r\ncross-origin-embedder-policy: require-corp\r\n/i, `${status}`);
  }
});

test('HTTP/1.1 without Host, and CONNECT, are answered isolated and the connection closed', async () => {
  const tunnel = 'CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n';
  // The request, the statuses of its answers in order, and a header the last
  // one carries.
  const cases = [
    ['GET / HTTP/1.1\r\n\r\n', [400]],
    // The missing Host comes first, before the method and the Expect.
    ['POST / HTTP/1.1\r\n\r\n', [400]],
    ['GET / HTTP/1.1\r\nExpect: tea\r\n\r\n', [400]],
    ['GET / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n', [400]],
    // HTTP/1.0 needs no Host.
    ['GET / HTTP/1.0\r\n\r\n', [200], 'content-type: text/html; charset=utf-8'],
    [tunnel, [405], 'allow: GET, HEAD'],
    ['CONNECT example.com:443 HTTP/1.1\r\n\r\n', [405], 'allow: GET, HEAD'],
    // Bytes for the tunnel sent on at once are not taken for a request.
    [tunnel + 'GET / HTTP/1.1\r\nHost: x\r\n\r\n', [405], 'allow: GET, HEAD'],
    // The answers to the requests ahead of it go out first, whole.
    ['GET / HTTP/1.1\r\nHost: x\r\n\r\nHEAD / HTTP/1.1\r\nHost: x\r\n\r\n' + tunnel, [200, 200, 405]],
  ];
  for (const [text, statuses, header] of cases) {
    const name = JSON.stringify(text);
    const answer = await raw(text);
    const seen = [...answer.matchAll(/HTTP\/1\.1 (\d{3}) /g)].map((m) => Number(m[1]));
    assert.deepEqual(seen, statuses, name);
    // Each answer with the headers of every other answer of the server.
    for (const line of [
      'cross-origin-opener-policy: same-origin',
      'cross-origin-embedder-policy: require-corp',
      'cache-control: no-cache',
    ]) {
      const count = answer.split(/\r\n/).filter((l) => l.toLowerCase() === line).length;
      assert.equal(count, statuses.length, `${name}: ${line}`);
    }
    if (header)
      assert.match(answer.slice(answer.lastIndexOf('HTTP/1.1 ')), new RegExp(`\r\n${header}\r\n`, 'i'), name);
    if (statuses[0] === 200) assert.ok(answer.includes('\r\n\r\n<p>page</p>'), `${name}: the page`);
  }
  assert.equal((await get('/')).status, 200, 'and the server goes on');
});

const open_descriptors = () => readdirSync('/proc/self/fd').length;

test('aborted downloads leave no file open', async () => {
  const before = open_descriptors();
  const aborted = [];
  for (let i = 0; i < 40; i++) {
    aborted.push(
      new Promise((done) => {
        const req = request({ host: '127.0.0.1', port, path: '/engine/big.wasm' }, (res) => {
          res.once('data', () => req.destroy());
        });
        req.on('error', () => {});
        req.on('close', done);
        req.end();
      }),
    );
  }
  await Promise.all(aborted);
  // The server sees each close a moment after the client.
  let open = open_descriptors();
  for (let wait = 0; wait < 40 && open > before + 2; wait++) {
    await new Promise((done) => setTimeout(done, 50));
    open = open_descriptors();
  }
  assert.ok(open <= before + 2, `${open - before} descriptors more than before the downloads`);
  assert.equal((await get('/')).status, 200);
});

// The server as its own process, with what it prints; as root it runs as
// nobody, so that a file's permissions bind it.
function serve_process(folder) {
  const command = [process.execPath, SERVE, folder, '--port', '0'];
  const asRoot = process.getuid?.() === 0;
  const args = asRoot ? ['--reuid=65534', '--regid=65534', '--clear-groups', ...command] : command.slice(1);
  const child = spawn(asRoot ? 'setpriv' : command[0], args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let printed = '';
  child.stderr.on('data', (d) => (printed += d));
  const address = new Promise((done, fail) => {
    child.stdout.on('data', (d) => {
      printed += d;
      const found = printed.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) done(Number(found[1]));
    });
    child.on('exit', (code) => fail(new Error(`serve exited with ${code}: ${printed}`)));
  });
  return { child, address };
}

test('a file the server cannot read is a 500 answer, and it goes on serving', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'tarvolin-serve-unreadable-'));
  chmodSync(folder, 0o755);
  writeFileSync(join(folder, 'index.html'), '<p>page</p>');
  writeFileSync(join(folder, 'locked.js'), 'secret', { mode: 0o644 });
  chmodSync(join(folder, 'locked.js'), 0o000);
  const server = serve_process(folder);
  try {
    const serverPort = await server.address;
    const fetchStatus = async (path) => (await fetch(`http://127.0.0.1:${serverPort}${path}`)).status;
    for (const [path, status] of [
      ['/locked.js', 500],
      ['/locked.js', 500],
      ['/', 200],
    ]) {
      assert.equal(await fetchStatus(path), status, path);
    }
    assert.equal(server.child.exitCode, null, 'the server is still running');
  } finally {
    server.child.kill();
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a client that resets its CONNECT before the answer leaves the server running', async () => {
  // Its own process: in this one the test runner would take the crash.
  const folder = mkdtempSync(join(tmpdir(), 'tarvolin-serve-reset-'));
  chmodSync(folder, 0o755);
  writeFileSync(join(folder, 'index.html'), '<p>page</p>');
  const server = serve_process(folder);
  try {
    const serverPort = await server.address;
    for (let i = 0; i < 20; i++) {
      await new Promise((done) => {
        const socket = connect(serverPort, '127.0.0.1', () => {
          // Behind a file's answer, so that the refusal waits and then meets the reset.
          socket.write(
            'GET / HTTP/1.1\r\nHost: x\r\n\r\nCONNECT example.com:443 HTTP/1.1\r\nHost: x\r\n\r\n',
          );
          setImmediate(() => {
            socket.resetAndDestroy();
            done();
          });
        });
        socket.on('error', () => {});
      });
    }
    // The server's side of the last resets.
    await new Promise((done) => setTimeout(done, 100));
    assert.equal(server.child.exitCode, null, 'the server is still running');
    assert.equal((await fetch(`http://127.0.0.1:${serverPort}/`)).status, 200);
  } finally {
    server.child.kill();
    rmSync(folder, { recursive: true, force: true });
  }
});

// The server as its own process on `args`; resolves with its exit and what
// it printed. One that starts serving after all is killed, and fails.
const serve_exit = (args) =>
  new Promise((done) => {
    execFile(process.execPath, [SERVE, ...args], { timeout: 10000 }, (error, stdout, stderr) =>
      done({ code: error ? error.code : 0, signal: error?.signal ?? null, stdout, stderr }),
    );
  });

test('a port in use: one line on standard error names it and suggests --port, and the server exits', async () => {
  const taken = createServer();
  await new Promise((done) => taken.listen(0, '127.0.0.1', done));
  const busy = String(taken.address().port);
  try {
    const site = join(dir, 'site');
    for (const args of [
      [site, '--port', busy],
      ['--host', '127.0.0.1', '--port', busy, site],
    ]) {
      const name = args.join(' ');
      const { code, signal, stdout, stderr } = await serve_exit(args);
      assert.equal(signal, null, `${name}: it exits by itself`);
      assert.notEqual(code, 0, name);
      assert.equal(stdout, '', name);
      const lines = stderr.split('\n').filter((line) => line !== '');
      assert.equal(lines.length, 1, `${name}: ${stderr}`);
      assert.match(lines[0], new RegExp(`\\b${busy}\\b`), name);
      assert.match(lines[0], /--port N\b/, name);
    }
  } finally {
    taken.close();
  }
});
