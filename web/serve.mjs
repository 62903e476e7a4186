// SPDX-License-Identifier: GPL-3.0-or-later
// A static server for the built page, with nothing but node's own modules.
//
//   node web/serve.mjs [DIR] [--port N] [--host H]
//
// Serves DIR (default build-web/page) at http://127.0.0.1:8080/ and prints
// the address; --port 0 takes any free port. Every answer, to a request node
// cannot parse, to one without Host and to CONNECT included, carries the two
// headers that make the page cross-origin isolated, without which the
// browser gives it no SharedArrayBuffer and the engine's threads cannot run:
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
import { closeSync, createReadStream, fstatSync, openSync, realpathSync, statSync } from 'node:fs';
import { STATUS_CODES, createServer } from 'node:http';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';

export const ISOLATION_HEADERS = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// What every answer carries, the page's files and the refusals alike.
const BASE_HEADERS = { ...ISOLATION_HEADERS, 'Cache-Control': 'no-cache' };
const REFUSAL_HEADERS = { ...BASE_HEADERS, 'Content-Type': 'text/plain; charset=utf-8' };
const ALLOW = { Allow: 'GET, HEAD' };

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

// A bodiless refusal written straight to a socket node no longer answers on
// (a request it could not parse, a CONNECT), headed as every other answer.
function socket_answer(status, extra = {}) {
  const headers = {
    ...REFUSAL_HEADERS,
    ...extra,
    Date: new Date().toUTCString(),
    'Content-Length': 0,
    Connection: 'close',
  };
  const lines = Object.entries(headers).map(([name, value]) => `${name}: ${value}\r\n`);
  return `HTTP/1.1 ${status} ${STATUS_CODES[status]}\r\n${lines.join('')}\r\n`;
}

function client_error_status(error) {
  if (error.code === 'HPE_HEADER_OVERFLOW') return 431;
  if (error.code === 'HPE_CHUNK_EXTENSIONS_OVERFLOW') return 413;
  if (error.code === 'ERR_HTTP_REQUEST_TIMEOUT') return 408;
  return 400;
}

// HTTP/1.1 requires Host (1.0 does not). node's own check answers before the
// server's handlers, without their headers, so it is off and made here.
const lacks_host = (request) =>
  request.httpVersionMajor === 1 && request.httpVersionMinor === 1 && request.headers.host === undefined;

// Starts serving `dir`; resolves with the server once it listens.
export function serve(dir, port = 8080, host = '127.0.0.1') {
  let root = resolve(dir);
  try {
    root = realpathSync(root);
  } catch {
    // A missing folder serves nothing but 404s.
  }
  const answer = (response, status, text, extra = {}) => {
    response.writeHead(status, { ...REFUSAL_HEADERS, ...extra });
    response.end(text);
  };
  const bad_request = (response) => answer(response, 400, '', { Connection: 'close' });
  const handle = (request, response) => {
    if (lacks_host(request)) {
      bad_request(response);
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      answer(response, 405, '', ALLOW);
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
      ...BASE_HEADERS,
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
  };
  const server = createServer({ requireHostHeader: false }, handle);
  server.on('clientError', (error, socket) => {
    // Nothing to say on a connection that is gone, or in the middle of an
    // answer already started on it (a request pipelined behind it).
    const answering = socket._httpMessage && socket._httpMessage.headersSent;
    if (!socket.writable || answering || error.code === 'ECONNRESET') {
      socket.destroy();
      return;
    }
    socket.end(socket_answer(client_error_status(error)), () => socket.destroy());
  });
  // An Expect other than 100-continue, which node would refuse bare; a
  // missing Host is refused first, as node did.
  server.on('checkExpectation', (request, response) => {
    if (lacks_host(request)) bad_request(response);
    else answer(response, 417, '');
  });
  // No 100 Continue ahead of that refusal either.
  server.on('checkContinue', (request, response) => {
    if (!lacks_host(request)) response.writeContinue();
    handle(request, response);
  });
  // node hands a CONNECT over with its socket, parser gone, and without a
  // listener would drop the connection unanswered. The answers to requests
  // pipelined ahead of it go out first; what the client sends on is dropped.
  server.on('connect', (_request, socket) => {
    socket.on('error', () => socket.destroy());
    socket.resume();
    const refuse = () => {
      const pending = socket._httpMessage;
      if (pending) pending.once('finish', refuse);
      else if (socket.writable) socket.end(socket_answer(405, ALLOW), () => socket.destroy());
      else socket.destroy();
    };
    refuse();
  });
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
      // node's own words name neither the flag nor a way out.
      if (error.code === 'EADDRINUSE')
        console.error(
          `serve: port ${port} on ${host} is already in use; choose another with --port N (--port 0 takes any free port)`,
        );
      else console.error(`serve: ${error.message}`);
      process.exit(1);
    },
  );
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
