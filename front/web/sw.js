// The story page's service worker: every file of the site kept in the
// browser's cache on the first visit, so the story is read again without the
// network. make-site.mjs writes the list of files and the site's version
// (a sum of their bytes) in place of the two names below; a new version
// fetches the site afresh and drops the old one.
'use strict';

const kVersion = QSK_SITE_VERSION;
const kFiles = QSK_SITE_FILES;
const kCache = 'quonfield-story-kit:' + new URL('.', self.location.href).pathname + ':' + kVersion;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(['./', ...kFiles]))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  const prefix = 'quonfield-story-kit:' + new URL('.', self.location.href).pathname + ':';
  event.waitUntil(caches.keys().then((keys) => Promise.all(
    keys.filter((k) => k.startsWith(prefix) && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The site's own files from the cache (the page's address whatever its
// query), anything else from the network.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL('.', self.location.href).pathname;
  if (!url.pathname.startsWith(scope)) return;
  const name = url.pathname.slice(scope.length);
  const key = name === '' || name === 'index.html' ? './' : name;
  if (key !== './' && !kFiles.includes(key)) return;
  event.respondWith(caches.open(kCache).then((cache) => cache.match(key)).then(
    (hit) => hit || fetch(event.request)));
});
