// SPDX-License-Identifier: GPL-3.0-or-later
// Cross-origin isolation for a page whose server sends no isolation headers
// (a plain static host, `python3 -m http.server`): without them the browser
// gives the page no SharedArrayBuffer, and the engine's threads cannot run.
//
// The one file has two roles. Loaded by the page (a classic script in
// index.html's head, before the page's code), it registers itself as the
// page's service worker and, once that worker controls the page, loads the
// page again, once. As the service worker, it answers every fetch of the
// page, its engine and the engine's threads with the two headers added.
//
// A server that sends the headers itself needs none of this for isolation,
// but the worker is registered there too: it keeps the page's files (the
// engine's included) in the browser's cache, serves them from the server
// whenever it answers (so that a new version is had at once) and from the
// cache when it does not, so that a second visit works offline. Service
// workers need a secure context (https, or http://localhost and 127.0.0.1);
// elsewhere, and from file://, the page stays as it was and says why the
// engine cannot start.
(function () {
  const HEADERS = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
  };

  // The page's own files, kept so that a visit without the server works.
  const CACHE = 'tarvolin-page';
  const FILES = [
    './',
    'index.html',
    'app.js',
    'app.css',
    'isolation.js',
    'engine/tarvolin.js',
    'engine/tarvolin.worker.js',
    'engine/tarvolin.wasm',
  ];

  if (typeof window === 'undefined') {
    // An answer with the two headers added.
    const isolate = (response) => {
      const headers = new Headers(response.headers);
      for (const [name, value] of Object.entries(HEADERS)) headers.set(name, value);
      return new Response(response.body, {
        status: response.status,
        statusText: response.statusText,
        headers,
      });
    };
    // The service worker: take over at once, the open page included, with
    // the page's files fetched into the cache.
    self.addEventListener('install', (event) => {
      self.skipWaiting();
      event.waitUntil(
        caches
          .open(CACHE)
          .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
          .catch((error) => console.error(`isolation: the page is not kept offline: ${error.message}`)),
      );
    });
    self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
    self.addEventListener('fetch', (event) => {
      const { request } = event;
      // A request that only the browser's cache may answer, from another
      // origin, cannot be fetched here.
      if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
      const ours = request.method === 'GET' && new URL(request.url).origin === self.location.origin;
      // The server first, so that a new version is served as soon as there
      // is one (and kept); the kept copy when the server cannot be reached.
      event.respondWith(
        fetch(request).then(
          (response) => {
            // Opaque answers (a redirect the browser follows itself, another
            // origin's) pass as they are: their headers cannot be read.
            if (response.status === 0) return response;
            if (ours && response.status === 200 && !request.headers.has('range')) {
              const copy = response.clone();
              event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
            }
            return isolate(response);
          },
          async (error) => {
            const kept = ours && (await caches.match(request, { ignoreSearch: true }));
            if (!kept) throw error;
            return isolate(kept);
          },
        ),
      );
    });
    return;
  }

  // The page. Once reloaded under the worker and still not isolated (a
  // browser that keeps the worker out), it stops trying until the tab
  // closes, so that it never reloads in a loop.
  const TRIED = 'tarvolin-isolation-reloaded';
  if (!self.isSecureContext || !('serviceWorker' in navigator)) return;
  const script = document.currentScript.src;
  if (self.crossOriginIsolated) {
    // Isolated by the server (or already by the worker): the worker is
    // still registered, to keep the page for a visit without the server.
    sessionStorage.removeItem(TRIED);
    navigator.serviceWorker
      .register(script, { scope: './' })
      .catch((error) => console.error(`isolation: no service worker: ${error.message}`));
    return;
  }
  if (sessionStorage.getItem(TRIED)) return;
  const reload = () => {
    sessionStorage.setItem(TRIED, '1');
    location.reload();
  };
  navigator.serviceWorker.register(script, { scope: './' }).then(
    () => {
      if (navigator.serviceWorker.controller) reload();
      else navigator.serviceWorker.addEventListener('controllerchange', reload, { once: true });
    },
    (error) => console.error(`isolation: no service worker: ${error.message}`),
  );
})();
