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
//
// Lines go into the engine's heap, never its stack: a line longer than the
// engine takes (web_line_limit, a quarter of its most memory) is not copied
// at all, and the engine says that it dropped it.
(function () {
  if (Module['ENVIRONMENT_IS_PTHREAD']) return;
  var isNode = typeof process == 'object' && typeof process.versions == 'object' &&
    typeof process.versions.node == 'string';

  // The engine's Threads go up to the host's cores.
  Module['hostCores'] = isNode ?
    (require('os').availableParallelism ? require('os').availableParallelism() :
      require('os').cpus().length) :
    (navigator.hardwareConcurrency || 1);

  // Lines that arrive before the runtime is up wait here (as byte arrays).
  var pending = [];
  var running = false;
  var ended = false;

  // Hands one line's UTF-8 bytes to the engine.
  function post(bytes) {
    var size = bytes.length;
    var text = size < Module['_web_line_limit']() ? Module['_malloc'](size + 1) : 0;
    if (!text) {
      Module['_web_drop_line'](size);
      return;
    }
    // The memory may have grown since the last view of it was made.
    var heap = new Uint8Array(wasmMemory.buffer);
    heap.set(bytes, text);
    heap[text + size] = 0;
    Module['_web_post_line'](text, size);
  }
  function send(bytes) {
    if (running) post(bytes); else pending.push(bytes);
  }
  function end() {
    ended = true;
    if (running) Module['_web_input_end']();
  }

  var chained = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = function () {
    running = true;
    pending.forEach(post);
    pending = [];
    if (ended) end();
    if (chained) chained();
    if (isNode && process.argv.length <= 2) read_stdin();
  };

  // Splits standard input into lines as bytes arrive. A line past the limit
  // stops being kept as soon as it is known to be too long: only its length
  // is counted up to its end.
  function read_stdin() {
    var limit = Module['_web_line_limit']();
    var parts = [];
    var size = 0;
    function finish() {
      if (size > limit) {
        Module['_web_drop_line'](size);
      } else {
        var line = parts.length == 1 ? parts[0] : Buffer.concat(parts, size);
        // A line ending in CR LF is read as readline reads it, without the CR.
        if (line.length && line[line.length - 1] == 13) line = line.subarray(0, line.length - 1);
        post(line);
      }
      parts = [];
      size = 0;
    }
    process.stdin.on('data', function (chunk) {
      var start = 0;
      for (;;) {
        var newline = chunk.indexOf(10, start);
        var stop = newline < 0 ? chunk.length : newline;
        size += stop - start;
        if (size <= limit) parts.push(chunk.subarray(start, stop));
        else parts = [];
        if (newline < 0) return;
        finish();
        start = newline + 1;
      }
    });
    process.stdin.on('end', function () {
      if (size > 0 || parts.length) finish();
      end();
    });
  }

  if (isNode) {
    // Node 18 and later have a global fetch, which emscripten's loader then
    // uses on a file path ("Failed to parse URL"): hand it the bytes instead.
    var fs = require('fs');
    Module['wasmBinary'] = fs.readFileSync(__filename.replace(/\.js$/, '.wasm'));
    return;
  }

  var encoder = new TextEncoder();
  Module['print'] = function (line) { postMessage(line); };
  Module['printErr'] = function (line) { console.error(line); };
  Module['onAbort'] = function (what) { postMessage({ error: String(what) }); };
  self.onmessage = function (event) {
    if (typeof event.data == 'string') send(encoder.encode(event.data));
  };
})();
