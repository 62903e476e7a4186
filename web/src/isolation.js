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
// A server that sends the headers itself leaves all this unused: the page is
// isolated already. Service workers need a secure context (https, or
// http://localhost and 127.0.0.1); elsewhere, and from file://, the page
// stays as it was and says why the engine cannot start.
(function () {
  const HEADERS = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
  };

  if (typeof window === 'undefined') {
    // The service worker: take over at once, the open page included.
    self.addEventListener('install', () => self.skipWaiting());
    self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
    self.addEventListener('fetch', (event) => {
      const { request } = event;
      // A request that only the browser's cache may answer, from another
      // origin, cannot be fetched here.
      if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
      event.respondWith(
        fetch(request).then((response) => {
          // Opaque answers (a redirect the browser follows itself, another
          // origin's) pass as they are: their headers cannot be read.
          if (response.status === 0) return response;
          const headers = new Headers(response.headers);
          for (const [name, value] of Object.entries(HEADERS)) headers.set(name, value);
          return new Response(response.body, {
            status: response.status,
            statusText: response.statusText,
            headers,
          });
        }),
      );
    });
    return;
  }

  // The page. Once reloaded under the worker and still not isolated (a
  // browser that keeps the worker out), it stops trying until the tab
  // closes, so that it never reloads in a loop.
  const TRIED = 'tarvolin-isolation-reloaded';
  if (self.crossOriginIsolated) {
    sessionStorage.removeItem(TRIED);
    return;
  }
  if (!self.isSecureContext || !('serviceWorker' in navigator)) return;
  if (sessionStorage.getItem(TRIED)) return;
  const reload = () => {
    sessionStorage.setItem(TRIED, '1');
    location.reload();
  };
  const script = document.currentScript.src;
  navigator.serviceWorker.register(script, { scope: './' }).then(
    () => {
      if (navigator.serviceWorker.controller) reload();
      else navigator.serviceWorker.addEventListener('controllerchange', reload, { once: true });
    },
    (error) => console.error(`isolation: no service worker: ${error.message}`),
  );
})();
