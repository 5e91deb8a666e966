// The browser release's service worker: it keeps the game's files so that the page plays offline once
// it has been visited. scripts/web-site.sh fills in the release (a hash of its index.html) and the
// files of the release (every name with a content hash: code, pictures, music, icons, manifest).
// - Files with a hash in their name never change: served from the cache when there, else fetched and
//   kept (only the files of this release are kept).
// - The page itself (index.html) comes from the network when it can, so a new release shows at once,
//   and from the cache when offline.
// - The page asks for the rest of the release once its own downloads are done ('fill'), which keeps
//   the files fetched before this worker took over (the browser's HTTP cache usually has them).
// - A new release installs beside the old one: its files are gathered into a cache named by the
//   release (the unchanged ones copied from the old cache, the others fetched), then it takes over
//   and deletes the old caches, with the old release's files in them.
'use strict';
const RELEASE = '@RELEASE@';
const FILES = @FILES@;
const PREFIX = 'tessarine-';
const CACHE = PREFIX + RELEASE;
const scope = new URL(self.registration.scope);
const urlOf = (file) => new URL(file, scope).href;
const ours = new Set(FILES.map(urlOf));
const pageUrl = scope.href;
const pageNames = new Set([pageUrl, urlOf('index.html')]);

// Every file of the release that the cache lacks: from an older release's cache when it has it, else
// from the network. Failures are left for a later fill.
async function fill(cache) {
  const have = new Set((await cache.keys()).map((r) => r.url));
  const older = (await caches.keys()).filter((name) => name.startsWith(PREFIX) && name !== CACHE);
  for (const url of ours) {
    if (have.has(url)) continue;
    let response;
    for (const name of older) {
      response = await (await caches.open(name)).match(url, {ignoreVary: true});
      if (response) break;
    }
    if (!response) {
      try {
        response = await fetch(url);
      } catch (e) {
        response = null;
      }
    }
    if (response && response.ok) await cache.put(url, response);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const page = await fetch(pageUrl, {cache: 'no-cache'});
    if (page.ok) await cache.put(pageUrl, page);
    // An update (an older release is kept here) gathers the whole new release before it takes over,
    // so an offline reload afterwards still finds every file. The first install leaves the downloads
    // to the page, which is fetching them right now.
    const older = (await caches.keys()).some((name) => name.startsWith(PREFIX) && name !== CACHE);
    if (older) await fill(cache);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'fill') {
    event.waitUntil(caches.open(CACHE).then(fill).then(() => {
      if (event.source) event.source.postMessage({type: 'filled', release: RELEASE});
    }));
  }
});

// The response goes to the page as it streams in; the copy is stored beside it.
async function fromCacheFirst(event, url) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(url, {ignoreVary: true});
  if (kept) return kept;
  const response = await fetch(event.request);
  if (response.ok) event.waitUntil(cache.put(url, response.clone()).catch(() => {}));
  return response;
}

async function fromNetworkFirst(event) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(event.request, {cache: 'no-cache'});
    if (response.ok) event.waitUntil(cache.put(pageUrl, response.clone()).catch(() => {}));
    return response;
  } catch (e) {
    const kept = await cache.match(pageUrl, {ignoreVary: true});
    if (kept) return kept;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (pageNames.has(url.href)) event.respondWith(fromNetworkFirst(event));
  else if (ours.has(url.href)) event.respondWith(fromCacheFirst(event, url.href));
});
