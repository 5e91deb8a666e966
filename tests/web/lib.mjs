// What the browser tests and the browser benchmark share: a static server on 127.0.0.1 that can hold
// back or refuse the game's later files, Debian's Chromium through puppeteer-core, and the canvas read
// back as a PNG, with the screen check that the tests retry on it.
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.jpg': 'image/jpeg', '.png': 'image/png', '.mp3': 'audio/mpeg', '.txt': 'text/plain',
};

// Serves `root`. Requests under data/ (the files fetched after the title shows) wait while `held` is
// set and answer 503 while `refuse` is set. `bytes` counts what was sent; `log` lists the paths.
export async function serve(root) {
  const server = {held: false, refuse: false, bytes: 0, log: [], waiting: []};
  const send = (req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, url.endsWith('/') ? url + 'index.html' : url);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    if (url.startsWith('/data/') && server.refuse) {
      res.writeHead(503).end();
      return;
    }
    const body = fs.readFileSync(file);
    server.bytes += body.length;
    server.log.push(url);
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        'Content-Length': body.length, 'Cache-Control': 'no-store'});
    res.end(body);
  };
  const http_ = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x').pathname;
    if (url.startsWith('/data/') && server.held) server.waiting.push(() => send(req, res));
    else send(req, res);
  });
  await new Promise((ok) => http_.listen(0, '127.0.0.1', ok));
  server.url = `http://127.0.0.1:${http_.address().port}/`;
  server.release = () => {
    server.held = false;
    for (const go of server.waiting.splice(0)) go();
  };
  server.close = () => new Promise((ok) => { http_.closeAllConnections(); http_.close(ok); });
  return server;
}

export function puppeteer(nodeDir) {
  return createRequire(path.join(nodeDir, 'package.json'))('puppeteer-core');
}

// `swiftshader`: WebGL and compositing through SwiftShader, as the tests run (the same pixels on every
// machine); false leaves Chromium's own choice on a machine without a GPU (software compositing).
export async function launch(nodeDir, {width = 960, height = 540, scale = 1, args = [], swiftshader = true} = {}) {
  return puppeteer(nodeDir).launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless=new', '--no-sandbox',
           ...(swiftshader ? ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'] : []),
           '--autoplay-policy=user-gesture-required', ...args],
    defaultViewport: {width, height, deviceScaleFactor: scale},
  });
}

// Resolves once the game's first frame is on the canvas; the time since navigation start in ms.
export async function firstFrame(page, timeout = 60000) {
  await page.waitForFunction(() => window.Module && Module.tessarine && Module.tessarine.firstFrameAt > 0,
                             {timeout, polling: 50});
  return page.evaluate(() => Module.tessarine.firstFrameAt);
}

// The canvas (1920 x 1080, the logical screen) as PNG bytes.
export async function canvasPng(page) {
  const url = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
}

// The canvas's RGBA pixels of the logical rectangle (x, y, w, h).
export async function canvasPixels(page, x, y, w, h) {
  return page.evaluate((x, y, w, h) => {
    const c = document.getElementById('canvas');
    return Array.from(c.getContext('2d').getImageData(x, y, w, h).data);
  }, x, y, w, h);
}

// Page coordinates of logical screen pixel (x, y).
export async function pagePoint(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return {left: b.left, top: b.top, width: b.width, height: b.height};
  });
  return [r.left + x * r.width / 1920, r.top + y * r.height / 1080];
}

export async function clickAt(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.mouse.move(px, py);
  await page.mouse.down();
  await new Promise((ok) => setTimeout(ok, 50));
  await page.mouse.up();
}

export async function moveTo(page, x, y) {
  const [px, py] = await pagePoint(page, x, y);
  await page.mouse.move(px, py, {steps: 4});
}

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

const screenCheck = path.join(path.dirname(fileURLToPath(import.meta.url)), '../e2e/screen_check.py');

// A screen checker whose captures go to `folder`, named `prefix` and a number: expectScreen(page, what,
// args, seconds) retries a screen_check.py check (args: its mode and arguments) on fresh canvas captures
// for up to `seconds` and throws with the check's last answer.
export function screenChecker(folder, prefix = '', defaultSeconds = 15) {
  let shotNo = 0;
  return async function expectScreen(page, what, args, seconds = defaultSeconds) {
    let last = '';
    for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(300)) {
      const shot = path.join(folder, `${prefix}${String(++shotNo).padStart(3, '0')}-${what.replace(/\W+/g, '_')}.png`);
      fs.writeFileSync(shot, await canvasPng(page));
      try {
        execFileSync('/usr/bin/python3', [screenCheck, args[0], shot, ...args.slice(1).map(String)]);
        return;
      } catch (e) {
        last = String(e.stdout);
      }
    }
    throw new Error(`${what}: ${last.trim()}`);
  };
}

// Pixels of the logical rectangle that differ clearly between two moments `ms` apart.
export async function changedPixels(page, rect, ms) {
  const a = await canvasPixels(page, ...rect);
  await sleep(ms);
  const b = await canvasPixels(page, ...rect);
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) > 60) n++;
  }
  return n;
}
