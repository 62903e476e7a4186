// SPDX-License-Identifier: GPL-3.0-or-later
// A static server for the built page, with nothing but node's own modules.
//
//   node web/serve.mjs [DIR] [--port N] [--host H]
//
// Serves DIR (default build-web/page) at http://127.0.0.1:8080/ and prints
// the address; --port 0 takes any free port. Every answer, node's own to a
// request it cannot parse included, carries the two headers that make the
// page cross-origin isolated, without which the browser gives it no
// SharedArrayBuffer and the engine's threads cannot run:
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
import { closeSync, createReadStream, fstatSync, openSync, realpathSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';

export const ISOLATION_HEADERS = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};

const inside = (root, file) => file === root || file.startsWith(root + sep);

// Maps a request path to a file under `root` (itself a real path), or null
// for one outside it, not a file, or behind a link that leads out of it.
// "/" and folders give their index.html.
export function resolve_path(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  let file = resolve(root, '.' + path);
  if (!inside(root, file)) return null;
  try {
    // What is opened is where the links lead, so that is what must lie inside.
    file = realpathSync(file);
    if (!inside(root, file)) return null;
    if (statSync(file).isDirectory()) file = join(file, 'index.html');
    file = realpathSync(file);
    if (!inside(root, file)) return null;
    return statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

// The answer node writes itself to a request it could not parse, with the
// isolation headers every answer carries.
function client_error_answer(error) {
  let status = '400 Bad Request';
  if (error.code === 'HPE_HEADER_OVERFLOW') status = '431 Request Header Fields Too Large';
  else if (error.code === 'HPE_CHUNK_EXTENSIONS_OVERFLOW') status = '413 Payload Too Large';
  else if (error.code === 'ERR_HTTP_REQUEST_TIMEOUT') status = '408 Request Timeout';
  const headers = Object.entries(ISOLATION_HEADERS).map(([name, value]) => `${name}: ${value}\r\n`);
  return `HTTP/1.1 ${status}\r\n${headers.join('')}Content-Length: 0\r\nConnection: close\r\n\r\n`;
}

// Starts serving `dir`; resolves with the server once it listens.
export function serve(dir, port = 8080, host = '127.0.0.1') {
  let root = resolve(dir);
  try {
    root = realpathSync(root);
  } catch {
    // A missing folder serves nothing but 404s.
  }
  const base = { ...ISOLATION_HEADERS, 'Cache-Control': 'no-cache' };
  const answer = (response, status, text, extra = {}) => {
    response.writeHead(status, { ...base, 'Content-Type': 'text/plain; charset=utf-8', ...extra });
    response.end(text);
  };
  const server = createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      answer(response, 405, '', { Allow: 'GET, HEAD' });
      return;
    }
    const file = resolve_path(root, request.url || '/');
    if (!file) {
      answer(response, 404, 'not found\n');
      return;
    }
    // One descriptor for the size and the bytes: a file replaced or removed
    // after the lookup is answered as it was when opened, or not found.
    let fd;
    let size;
    try {
      fd = openSync(file, 'r');
      size = fstatSync(fd).size;
    } catch (error) {
      if (fd !== undefined) closeSync(fd);
      if (error.code === 'ENOENT' || error.code === 'ENOTDIR') answer(response, 404, 'not found\n');
      else answer(response, 500, 'cannot read the file\n');
      return;
    }
    response.writeHead(200, {
      ...base,
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Content-Length': size,
    });
    if (request.method === 'HEAD') {
      closeSync(fd);
      response.end();
      return;
    }
    // pipeline destroys the file's stream, closing its descriptor, when the
    // answer ends early (the download aborted) or the read fails (then the
    // answer is cut short: its headers are already out).
    pipeline(createReadStream(null, { fd }), response, () => {});
  });
  server.on('clientError', (error, socket) => {
    // Nothing to say on a connection that is gone, or in the middle of an
    // answer already started on it (a request pipelined behind it).
    const answering = socket._httpMessage && socket._httpMessage.headersSent;
    if (!socket.writable || answering || error.code === 'ECONNRESET') {
      socket.destroy();
      return;
    }
    socket.end(client_error_answer(error), () => socket.destroy());
  });
  // An Expect other than 100-continue, which node would refuse bare.
  server.on('checkExpectation', (_request, response) => answer(response, 417, ''));
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

function main() {
  const args = process.argv.slice(2);
  let dir = join(dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'page');
  let port = 8080;
  let host = '127.0.0.1';
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--port') port = Number(args[++i]);
    else if (args[i] === '--host') host = args[++i];
    else if (args[i] === '--help') {
      console.log('usage: node web/serve.mjs [DIR] [--port N] [--host H]');
      return;
    } else dir = args[i];
  }
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('serve: --port needs a number from 0 to 65535');
    process.exit(2);
  }
  try {
    if (!statSync(dir).isDirectory()) throw new Error();
  } catch {
    console.error(`serve: ${dir} is not a folder; build the page first (node web/build.mjs)`);
    process.exit(2);
  }
  serve(dir, port, host).then(
    (server) => {
      const address = server.address();
      console.log(`serving ${resolve(dir)} at http://${address.address}:${address.port}/`);
    },
    (error) => {
      console.error(`serve: ${error.message}`);
      process.exit(1);
    },
  );
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
