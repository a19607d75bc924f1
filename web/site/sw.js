// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The hosted page's service worker: it keeps the page and its manifest and icons as they were
// when it was installed, and serves them from there, online or not. The browser compares this
// file with the host's at each visit; it differs only in the version written into it, so the
// page a user first trusted stays in use until a new version is published, and then the whole
// new version replaces it at once.
'use strict';

const kCache = 'brelix-@BRELIX_VERSION@';
const kPage = 'index.html';
const kFiles = [kPage, 'manifest.webmanifest', 'icons/brelix-192.png', 'icons/brelix-512.png',
                'icons/brelix-maskable-512.png'];

self.addEventListener('install', (event) => {
  // From the host itself, never from the browser's HTTP cache: the version kept is the one
  // published with this worker.
  event.waitUntil(caches.open(kCache).then(
      (cache) => cache.addAll(kFiles.map((file) => new Request(file, {cache: 'reload'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => name !== kCache)
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// Every page of the site is the form: a visit to the folder, to index.html or to either with a
// query gets the kept page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const key = request.mode === 'navigate' ? kPage : request;
  event.respondWith(caches.open(kCache)
                        .then((cache) => cache.match(key, {ignoreSearch: true}))
                        .then((kept) => kept || fetch(request)));
});
