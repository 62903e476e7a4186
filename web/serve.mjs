// SPDX-License-Identifier: GPL-3.0-or-later
// A static server for the built page, with nothing but node's own modules.
//
//   node web/serve.mjs [DIR] [--port N] [--host H]
//
// Serves DIR (default build-web/page) at http://127.0.0.1:8080/ and prints
// the address; --port 0 takes any free port. Every answer carries the two
// headers that make the page cross-origin isolated, without which the
// browser gives it no SharedArrayBuffer and the engine's threads cannot run:
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, resolve, sep } from 'node:path';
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

// Maps a request path to a file under `root`, or null for one outside it or
// not a file. "/" and folders give their index.html.
export function resolve_path(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  let file = resolve(root, '.' + path);
  if (file !== root && !file.startsWith(root + sep)) return null;
  try {
    if (statSync(file).isDirectory()) file = join(file, 'index.html');
    return statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

// Starts serving `dir`; resolves with the server once it listens.
export function serve(dir, port = 8080, host = '127.0.0.1') {
  const root = resolve(dir);
  const server = createServer((request, response) => {
    const headers = { ...ISOLATION_HEADERS, 'Cache-Control': 'no-cache' };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: 'GET, HEAD' });
      response.end();
      return;
    }
    const file = resolve_path(root, request.url || '/');
    if (!file) {
      response.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
      response.end('not found\n');
      return;
    }
    const type = TYPES[extname(file)] || 'application/octet-stream';
    response.writeHead(200, {
      ...headers,
      'Content-Type': type,
      'Content-Length': statSync(file).size,
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    createReadStream(file).pipe(response);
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
      console.error(`serve: ${error.message}`);
      process.exit(1);
    },
  );
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
