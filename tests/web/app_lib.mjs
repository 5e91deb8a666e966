// What the installed-app tests (app.mjs) and the save benchmark (bench/web_saves.mjs) share: the
// release served by scripts/web-serve.py (as scripts/play-web.sh serves it), Chromium with a profile of
// its own on disk, and one trial of a save followed at once by the tab closed or the browser killed.
import {spawn} from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import {fileURLToPath} from 'node:url';

import {firstFrame, puppeteer, sleep} from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const serveScript = path.join(here, '../../scripts/web-serve.py');

// scripts/web-serve.py on 127.0.0.1 (a free port unless `port` is given); `plain` serves without
// compression and cache headers.
export async function startServer(site, {plain = false, port = 0} = {}) {
  const child = spawn('/usr/bin/python3', [serveScript, site, String(port), ...(plain ? ['--plain'] : [])],
                      {stdio: ['ignore', 'pipe', 'inherit']});
  const line = await new Promise((ok, fail) => {
    readline.createInterface({input: child.stdout}).once('line', ok);
    child.once('exit', (code) => fail(new Error(`web-serve.py exited with ${code}`)));
  });
  const url = line.replace(/^serving /, '');
  return {
    url,
    stop: () => new Promise((ok) => {
      if (child.exitCode !== null || child.signalCode !== null) return ok();
      child.once('exit', ok);
      child.kill('SIGTERM');
    }),
  };
}

// Chromium with its profile in `profile` (kept between launches: storage, service workers, caches),
// driven through a pipe: Chromium offers its installed-app commands (the PWA domain) only there.
export function launchProfile(nodeDir, profile, {width = 960, height = 540} = {}) {
  return puppeteer(nodeDir).launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    pipe: true,
    userDataDir: profile,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=user-gesture-required'],
    defaultViewport: {width, height, deviceScaleFactor: 1},
  });
}

export const saveKey = '/save/Halvenor/block_game_01.txt';
export const records = {empty: '000000', full: '111111'};

// The save file (or the file `key` of the save folder) as the browser's storage holds it for the page
// at `url` (null when there is none), read from a page of the same site that is not the game.
export async function storedRecord(browser, url, key = saveKey) {
  const page = await browser.newPage();
  try {
    await page.goto(new URL('licenses/game-code-MIT.txt', url).href);
    return await page.evaluate((key) => new Promise((ok, fail) => {
      const open = indexedDB.open('/save');
      open.onupgradeneeded = () => { open.transaction.abort(); ok(null); };
      open.onerror = () => ok(null);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); ok(null); return; }
        const get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(key);
        get.onsuccess = () => {
          db.close();
          ok(get.result && get.result.contents ? new TextDecoder().decode(get.result.contents) : null);
        };
        get.onerror = () => fail(get.error);
      };
    }), key);
  } finally {
    await page.close();
  }
}

// A first visit: the game writes its first record at start; give it time to be stored.
export async function firstVisit(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await firstFrame(page);
  await sleep(1500);
  await page.close();
}

// Writes `record` ('full' with the debug chord Control+Alt+A, 'empty' with Control+Alt+D) on the title
// of a fresh tab, waits until the game has written the file (in memory), and then, `delay` ms later,
// closes the tab (`how` = 'close') or kills the whole browser ('kill'); returns the browser (killed or
// not). The title must be on screen: the chord is the title's.
export async function saveThenEnd(browser, url, record, delay, how) {
  const page = await browser.newPage();
  await page.goto(url);
  await firstFrame(page);
  await sleep(300);
  const key = record === 'full' ? 'KeyA' : 'KeyD';
  await page.keyboard.down('Control');
  await page.keyboard.down('Alt');
  await page.keyboard.press(key);
  await page.keyboard.up('Alt');
  await page.keyboard.up('Control');
  await page.waitForFunction((path, want) => {
    try {
      return Module.FS.readFile(path, {encoding: 'utf8'}) === want;
    } catch (e) {
      return false;
    }
  }, {polling: 'raf', timeout: 10000}, saveKey, records[record]);
  if (delay > 0) await sleep(delay);
  if (how === 'kill') browser.process().kill('SIGKILL');
  else await page.close({runBeforeUnload: false});
  return browser;
}
