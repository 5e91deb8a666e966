// Browser tests of the web release as a host serves it and as an installed app: node app.mjs <site
// folder> <node packages folder> <temp folder> [case...]. The release is served by scripts/web-serve.py
// (what scripts/play-web.sh runs); each case has a browser profile of its own on disk.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import {canvasPixels, canvasPng, clickAt, firstFrame, screenChecker, sleep} from './lib.mjs';
import {firstVisit, launchProfile, records, saveThenEnd, startServer, storedRecord} from './app_lib.mjs';

const [site, nodeDir, tmp, ...only] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const asset = (name) => path.join(here, '../../assets', name);

const expectScreen = screenChecker(tmp, 'app-', 20);
const titleShown = (page) => expectScreen(page, 'title', ['region', asset('title_back_image.jpg'), 1600, 20, 300, 440]);
const startPrompt = (page) => expectScreen(page, 'start prompt', ['picture', asset('start_button.png'), 540, 427]);
const allDownloaded = (page) => page.waitForFunction(
    () => Module.tessarine.downloads.done === Module.tessarine.downloads.total, {timeout: 120000});

// A plain GET with the given Accept-Encoding: status, headers and the body as sent.
const get = (url, encoding) => new Promise((ok, fail) => {
  http.get(url, {headers: encoding ? {'Accept-Encoding': encoding} : {}}, (res) => {
    const chunks = [];
    res.on('data', (c) => chunks.push(c));
    res.on('end', () => ok({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks)}));
  }).on('error', fail);
});
const decode = (body, encoding) => encoding === 'br' ? zlib.brotliDecompressSync(body)
  : encoding === 'gzip' ? zlib.gunzipSync(body) : body;
const siteFile = (pattern) => {
  const name = fs.readdirSync(site).find((n) => pattern.test(n));
  if (!name) throw new Error(`no file like ${pattern} in the site`);
  return name;
};
// The service worker's list of the release's files.
const releaseFiles = () => JSON.parse(/const FILES = (\[.*\]);/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1]);

async function workerReady(page) {
  await page.waitForFunction(() => window.tessarineApp && tessarineApp.worker === 'active' && navigator.serviceWorker.controller,
                             {timeout: 30000});
}

// After one full visit every file of the release is in the worker's cache.
async function expectAllKept(page) {
  await page.waitForFunction(() => tessarineApp.filled, {timeout: 120000});
  const kept = await page.evaluate(async () => {
    const urls = [];
    for (const name of await caches.keys()) {
      for (const r of await (await caches.open(name)).keys()) urls.push(r.url);
    }
    return urls;
  });
  const missing = releaseFiles().filter((f) => !kept.includes(new URL(f, page.url()).href));
  if (missing.length) throw new Error(`not kept for offline play: ${missing.join(', ')}`);
}

// The page reloaded (offline, in the cases that use it) and stage 01 opened from its title.
async function reloadIntoStage01(page) {
  await page.reload();
  await firstFrame(page);
  await titleShown(page);
  await allDownloaded(page);
  await clickAt(page, 570, 520);
  await startPrompt(page);
}

// A page that has made one full visit: its worker runs, every file is downloaded and kept in the cache.
async function fullVisit(server, browser) {
  const page = await browser.newPage();
  await page.goto(server.url);
  await firstFrame(page);
  await workerReady(page);
  await allDownloaded(page);
  await expectAllKept(page);
  return page;
}

const cases = {
  // The server sends the zip's .br or .gz twin by Accept-Encoding, with the type and cache lifetime a
  // host should send, and the browser gets the code compressed.
  async compressed(server, browser) {
    const wasm = siteFile(/^tessarine\.[0-9a-f]{16}\.wasm$/);
    const js = siteFile(/^tessarine\.[0-9a-f]{16}\.js$/);
    const manifest = siteFile(/^manifest\.[0-9a-f]{16}\.webmanifest$/);
    const picture = 'data/' + fs.readdirSync(path.join(site, 'data')).find((n) => n.endsWith('.jpg') &&
                                                                                    !fs.existsSync(path.join(site, 'data', n + '.br')));
    const forever = /max-age=31536000.*immutable/;
    const table = [
      // [path, Accept-Encoding, encoding sent, type, cache lifetime]
      [wasm, 'gzip, deflate, br', 'br', 'application/wasm', forever],
      [wasm, 'gzip', 'gzip', 'application/wasm', forever],
      [wasm, 'br;q=0, gzip', 'gzip', 'application/wasm', forever],
      [wasm, '', undefined, 'application/wasm', forever],
      [js, 'br', 'br', 'text/javascript', forever],
      [manifest, 'br', 'br', 'application/manifest+json', forever],
      ['', 'br', 'br', 'text/html', /no-cache/],
      ['sw.js', 'br', 'br', 'text/javascript', /no-cache/],
      [picture, 'br', undefined, 'image/jpeg', forever],
    ];
    for (const [file, accept, encoding, type, cache] of table) {
      const what = `/${file} (Accept-Encoding: ${accept || 'none'})`;
      const res = await get(server.url + file, accept);
      const plain = fs.readFileSync(path.join(site, file || 'index.html'));
      if (res.status !== 200) throw new Error(`${what}: status ${res.status}`);
      if (res.headers['content-encoding'] !== encoding) throw new Error(`${what}: Content-Encoding ${res.headers['content-encoding']}`);
      if (!res.headers['content-type'].startsWith(type)) throw new Error(`${what}: Content-Type ${res.headers['content-type']}`);
      if (!cache.test(res.headers['cache-control'] || '')) throw new Error(`${what}: Cache-Control ${res.headers['cache-control']}`);
      if (encoding && !/Accept-Encoding/i.test(res.headers.vary || '')) throw new Error(`${what}: no Vary: Accept-Encoding`);
      if (!decode(res.body, encoding).equals(plain)) throw new Error(`${what}: the body is not the file`);
      if (encoding && res.body.length > plain.length * 0.95) throw new Error(`${what}: ${res.body.length} of ${plain.length} bytes`);
    }
    const page = await browser.newPage();
    await page.goto(server.url);
    await firstFrame(page);
    const sizes = await page.evaluate((name) => {
      const e = performance.getEntriesByName(new URL(name, location.href).href)[0];
      return e && {sent: e.encodedBodySize, code: e.decodedBodySize};
    }, wasm);
    if (!sizes || !(sizes.sent < sizes.code * 0.8)) throw new Error(`the code arrived uncompressed: ${JSON.stringify(sizes)}`);
    await titleShown(page);
  },

  // Chromium's own check says the page installs (manifest, icons, a worker with a fetch handler,
  // served from 127.0.0.1), and the page's icon is a real one.
  async install(server, browser) {
    const page = await browser.newPage();
    await page.goto(server.url);
    await firstFrame(page);
    await workerReady(page);
    const cdp = await page.createCDPSession();
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    if (installabilityErrors.length) throw new Error(`not installable: ${JSON.stringify(installabilityErrors)}`);
    const icon = await page.evaluate(() => document.querySelector('link[rel=icon]').href);
    const res = await get(icon);
    if (res.status !== 200 || res.body.length < 100) throw new Error(`the page's icon ${icon}: ${res.status}, ${res.body.length} bytes`);
  },

  // After one full visit, with the server gone, a reload plays stage 01, later ones open each other
  // stage, and the last the album.
  async offline(server, browser) {
    const page = await fullVisit(server, browser);
    await server.stop();
    await reloadIntoStage01(page);
    await clickAt(page, 960, 700);
    await sleep(500);
    const a = await canvasPixels(page, 0, 0, 1920, 1000);
    await sleep(300);
    const b = await canvasPixels(page, 0, 0, 1920, 1000);
    if (!a.some((v, i) => Math.abs(v - b[i]) > 60)) throw new Error('offline, the ball does not move in stage 01');
    // Every other stage opens too (the sixth once all are cleared: the debug chord, saved offline).
    for (const [stage, x, y] of [[2, 950, 520], [3, 1330, 520], [4, 570, 880], [5, 950, 880], [6, 1330, 880]]) {
      await page.reload();
      await firstFrame(page);
      await titleShown(page);
      await allDownloaded(page);
      if (stage === 6) {
        await page.keyboard.down('Control');
        await page.keyboard.down('Alt');
        await page.keyboard.press('KeyA');
        await page.keyboard.up('Alt');
        await page.keyboard.up('Control');
        await sleep(1000);
        // The title on view keeps its flags; the next one shows the sixth stage open.
        await page.reload();
        await firstFrame(page);
        await allDownloaded(page);
        await expectScreen(page, 'stage 06 open', ['frame', asset('06/menu.jpg'), 4, 1160, 710, 2]);
      }
      await clickAt(page, x, y);
      await startPrompt(page).catch((e) => { throw new Error(`offline, stage ${stage}: ${e.message}`); });
    }
    await page.reload();
    await firstFrame(page);
    await allDownloaded(page);
    await clickAt(page, 130, 980);
    await expectScreen(page, 'album offline', ['picture', asset('album_title_image.png'), 60, 20]);
  },

  // A new release on the same address replaces the old one: once its worker has taken over, one cache
  // is left, holding the new release's files and none of the old release's that the new one dropped,
  // and the new release plays offline. The new release here is the old one with a stage picture under
  // a new name.
  async update(server, browser) {
    const page = await fullVisit(server, browser);
    const next = path.join(tmp, 'next-release');
    fs.cpSync(site, next, {recursive: true});
    const files = releaseFiles();
    const dropped = files.find((f) => f.startsWith('data/') && f.endsWith('.jpg'));
    const renamed = 'data/0123456789abcdef.jpg';
    fs.renameSync(path.join(next, dropped), path.join(next, renamed));
    const edit = (name, change) => {
      const file = path.join(next, name);
      fs.writeFileSync(file, change(fs.readFileSync(file, 'utf8')));
      for (const twin of ['.br', '.gz']) fs.rmSync(file + twin, {force: true});
    };
    edit('index.html', (text) => text.split(dropped).join(renamed));
    edit('sw.js', (text) => text.split(dropped).join(renamed).replace(/const RELEASE = '([0-9a-f]+)'/, "const RELEASE = 'next$1'"));
    const port = new URL(server.url).port;
    await server.stop();
    const nextServer = await startServer(next, {port});
    try {
      await page.reload();
      await firstFrame(page);
      await page.waitForFunction(async () => {
        const names = await caches.keys();
        return names.length === 1 && names[0].startsWith('tessarine-next');
      }, {timeout: 60000, polling: 500});
      const kept = await page.evaluate(async () => {
        const cache = await caches.open((await caches.keys())[0]);
        return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
      });
      if (kept.includes(dropped)) throw new Error(`the old release's ${dropped} is still kept`);
      const missing = files.map((f) => f === dropped ? renamed : f).filter((f) => !kept.includes(f));
      if (missing.length) throw new Error(`the new release lacks ${missing.join(', ')}`);
      await nextServer.stop();
      await reloadIntoStage01(page);
    } finally {
      await nextServer.stop();
    }
  },

  // A save followed at once by the tab closed is there at the next visit; followed by the whole browser
  // killed, it is there or else the previous record is, whole (a browser killed before its storage got
  // the write cannot keep it). Each trial flips the record.
  async saveclose(server, browser, profile) {
    await firstVisit(browser, server.url);
    let record = await storedRecord(browser, server.url);
    const kept = {close: 0, kill: 0};
    const trials = [['close', 0], ['close', 5], ['close', 20], ['close', 60], ['kill', 0], ['kill', 10], ['kill', 40]];
    for (const [how, delay] of trials) {
      const next = record === records.full ? 'empty' : 'full';
      await saveThenEnd(browser, server.url, next, delay, how);
      if (how === 'kill') browser = await launchProfile(nodeDir, profile);
      const got = await storedRecord(browser, server.url);
      if (got !== records[next] && (how === 'close' || got !== record)) {
        throw new Error(`${how} ${delay} ms after a save: the stored record is ${JSON.stringify(got)}, not the new ` +
                        `${records[next]}` + (how === 'kill' ? ` nor the previous ${JSON.stringify(record)}` : ''));
      }
      if (got === records[next]) kept[how]++;
      record = got;
    }
    const count = (how) => `${kept[how]} of ${trials.filter((t) => t[0] === how).length}`;
    console.log(`     the new record was kept after ${count('close')} closes and ${count('kill')} kills`);
    return browser;
  },

  // When the direct write cannot start (here the browser refuses the first read-write transaction),
  // the save still reaches the storage through IDBFS's full write-through, and later saves go direct
  // again.
  async savefallback(server, browser) {
    await firstVisit(browser, server.url);
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      const open = IDBDatabase.prototype.transaction;
      let refused = false;
      IDBDatabase.prototype.transaction = function (stores, mode, options) {
        if (mode === 'readwrite' && options && !refused) {
          refused = true;
          throw new DOMException('refused for the test', 'InvalidStateError');
        }
        return open.apply(this, arguments);
      };
    });
    await page.goto(server.url);
    await firstFrame(page);
    const press = async (key) => {
      await page.keyboard.down('Control');
      await page.keyboard.down('Alt');
      await page.keyboard.press(key);
      await page.keyboard.up('Alt');
      await page.keyboard.up('Control');
    };
    for (const [key, record, saves] of [['KeyA', records.full, {direct: 0, full: 1}],
                                        ['KeyD', records.empty, {direct: 1, full: 1}]]) {
      await sleep(300);
      await press(key);
      await page.waitForFunction((want) => {
        const s = Module.tessarine.saves;
        return s.direct === want.direct && s.full === want.full;
      }, {timeout: 10000}, saves).catch(async () => {
        throw new Error(`saves went ${JSON.stringify(await page.evaluate(() => Module.tessarine.saves))}, not ${JSON.stringify(saves)}`);
      });
      let got;
      for (const end = Date.now() + 5000; Date.now() < end && got !== record; await sleep(200)) {
        got = await storedRecord(browser, server.url);
      }
      if (got !== record) throw new Error(`the stored record is ${JSON.stringify(got)}, not ${record}`);
    }
  },

  // A file replaced twice within one millisecond (the same modification time) is stored as the second.
  async samemillisecond(server, browser) {
    const page = await browser.newPage();
    await page.goto(server.url);
    await firstFrame(page);
    await page.evaluate(() => {
      const FS = Module.FS;
      const path = '/save/Halvenor/twice.txt';
      for (const text of ['first', 'second']) {
        FS.writeFile(path + '.tmp', text);
        FS.rename(path + '.tmp', path);
        FS.utime(path, 1.8e12, 1.8e12);
        Module.tessarine.persist();
      }
    });
    await sleep(500);
    const got = await storedRecord(browser, server.url, '/save/Halvenor/twice.txt');
    if (got !== 'second') throw new Error(`stored ${JSON.stringify(got)}, not "second"`);
  },

  // A photo opened with the installed app ("Open with") plays as a dropped one: through the DevTools
  // protocol's PWA domain, which installs the app and launches it with files.
  async openwith(server, browser) {
    const page = await browser.newPage();
    await page.goto(server.url);
    await firstFrame(page);
    await workerReady(page);
    const cdp = await browser.target().createCDPSession();
    const manifestId = server.url;
    await cdp.send('PWA.install', {manifestId, installUrlOrBundleUrl: server.url});
    const photo = path.join(tmp, 'opened.png');
    execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image, ImageDraw
im = Image.new("RGB", (1600, 900), (200, 60, 50))
ImageDraw.Draw(im).ellipse((200, 200, 600, 600), fill=(250, 240, 90))
im.save(sys.argv[1])`, photo]);
    const {targetIds} = await cdp.send('PWA.launchFilesInApp', {manifestId, files: [photo]});
    if (!targetIds || !targetIds.length) throw new Error('the app was not launched');
    // The app's window: a second page of the site.
    const target = await browser.waitForTarget((t) => t.type() === 'page' && t.url().startsWith(server.url) &&
                                               t !== page.target(), {timeout: 20000});
    const app = await target.asPage();
    await firstFrame(app);
    await app.waitForFunction(() => tessarineApp.launched === 1, {timeout: 20000});
    await startPrompt(app);
  },
};

let failed = 0;
for (const [name, run] of Object.entries(cases)) {
  if (only.length && !only.includes(name)) continue;
  const profile = fs.mkdtempSync(path.join(tmp, `profile-${name}-`));
  const server = await startServer(site);
  let browser = await launchProfile(nodeDir, profile);
  const errors = [];
  const watch = (page) => {
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => {
      // Offline, the page's own requests fail (and are answered by the worker).
      if (m.type() === 'error' && !/Failed to load resource|ERR_CONNECTION_REFUSED/.test(m.text())) errors.push(m.text());
    });
  };
  browser.on('targetcreated', async (t) => { if (t.type() === 'page') watch(await t.page()); });
  const t0 = Date.now();
  try {
    browser = (await run(server, browser, profile)) || browser;
    if (errors.length) throw new Error('page errors: ' + errors.join(' | '));
    console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${name}: ${e.message}`);
  }
  await browser.close().catch(() => {});
  await server.stop();
}
process.exit(failed ? 1 : 0);
