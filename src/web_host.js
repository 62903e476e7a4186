// SPDX-License-Identifier: GPL-3.0-or-later
// The host side of the WebAssembly engine, put before emscripten's loader
// (--pre-js). It runs on the module's own thread: the page's Web Worker, or
// node's main thread; the engine's pthreads load the same script and skip it.
//
// In a worker, each message the page posts is one UCI line for the engine,
// and each line the engine prints is posted back to the page as a string.
// Under node, with no command-line arguments, standard input's lines go in
// and the engine's lines come out on standard output; with arguments the
// engine runs its command line (bench, perft) and exits.
(function () {
  if (Module['ENVIRONMENT_IS_PTHREAD']) return;
  var isNode = typeof process == 'object' && typeof process.versions == 'object' &&
    typeof process.versions.node == 'string';

  // Lines that arrive before the runtime is up wait here.
  var pending = [];
  var running = false;
  var ended = false;

  function post(line) {
    Module['ccall']('web_post_line', null, ['string'], [line]);
  }
  function send(line) {
    if (running) post(line); else pending.push(line);
  }
  function end() {
    ended = true;
    if (running) Module['ccall']('web_input_end', null, [], []);
  }

  var chained = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = function () {
    running = true;
    pending.forEach(post);
    pending = [];
    if (ended) end();
    if (chained) chained();
  };

  if (isNode) {
    // Node 18 and later have a global fetch, which emscripten's loader then
    // uses on a file path ("Failed to parse URL"): hand it the bytes instead.
    var fs = require('fs');
    Module['wasmBinary'] = fs.readFileSync(__filename.replace(/\.js$/, '.wasm'));
    if (process.argv.length <= 2) {
      var input = require('readline').createInterface({ input: process.stdin, terminal: false });
      input.on('line', function (line) { send(line); });
      input.on('close', end);
    }
    return;
  }

  Module['print'] = function (line) { postMessage(line); };
  Module['printErr'] = function (line) { console.error(line); };
  Module['onAbort'] = function (what) { postMessage({ error: String(what) }); };
  self.onmessage = function (event) {
    if (typeof event.data == 'string') send(event.data);
  };
})();
