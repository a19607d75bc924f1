// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The hosted page's service worker: it keeps the page and its manifest and icons as they were
// when it was installed, and serves them from there, online or not. The browser compares this
// file with the host's at each visit; it differs only in the version written into it, so the
// page a user first trusted stays in use until a new version is published. A new version's
// worker waits until the page, told of it, asks it to take over (or every window of the old one
// is closed), and then the whole new version replaces the old at once.
'use strict';

const kVersion = '@BRELIX_VERSION@';
const kCache = 'brelix-' + kVersion;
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

// The SHA-256 of the page as kept, in the lowercase hex that sha256sum prints: hashed from the
// bytes that are served, not taken from the host, so that it tells what actually runs.
function pageChecksum() {
  return caches.open(kCache)
      .then((cache) => cache.match(kPage))
      .then((kept) => kept ? kept.arrayBuffer() : Promise.reject(new Error('no page kept')))
      .then((bytes) => crypto.subtle.digest('SHA-256', bytes))
      .then((digest) => Array.from(new Uint8Array(digest),
                                   (byte) => byte.toString(16).padStart(2, '0')).join(''));
}

// What the page asks: 'describe' is answered on the port given with this worker's version and
// the checksum of its page (null where it keeps none); 'activate' makes a waiting worker take
// over now, which the page follows with a reload.
self.addEventListener('message', (event) => {
  const what = event.data && event.data.what;
  if (what === 'describe' && event.ports[0]) {
    const port = event.ports[0];
    event.waitUntil(pageChecksum().catch(() => null).then(
        (checksum) => port.postMessage({version: kVersion, checksum})));
  } else if (what === 'activate') {
    event.waitUntil(self.skipWaiting());
  }
});
