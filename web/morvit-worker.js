// SPDX-License-Identifier: Zlib
// The page's service worker: keeps a copy of the page and its data, so that
// it opens with the network off. The network comes first (a new build is
// seen at once); the copy answers when it fails.
'use strict';

const kCache = 'morvit';
const kFiles = ['./', 'index.html', 'morvit.css', 'morvit-page.js', 'morvit.js', 'morvit.wasm', 'morvit.data',
                'morvit-convert.js', 'morvit-convert.wasm', 'gifenc.esm.js',
                'morvit.webmanifest', 'morvit-icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kCache).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((copy) => copy || Response.error())));
});
