// See web_phone.sh. Prints figures; asserts nothing.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import zlib from 'node:zlib';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {startServer} from '../tests/web/app_lib.mjs';
import {clickAt, firstFrame, launch, pagePoint, serve, sleep} from '../tests/web/lib.mjs';

const [nodeDir, ...siteArgs] = process.argv.slice(2);
const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const screenCheck = path.join(root, 'tests/e2e/screen_check.py');
const startButton = path.join(root, 'assets/start_button.png');
const startTouch = path.join(root, 'assets/start_touch.png');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tessarine-phone-'));
const sites = siteArgs.map((a) => ({name: a.slice(0, a.indexOf('=')), dir: a.slice(a.indexOf('=') + 1)}));
const runs = Number(process.env.RUNS || 2);
const playSeconds = Number(process.env.PLAY_SECONDS || 20);
const profiles = [
  {name: 'phone (915 x 412 by touch, 4 x CPU, 9 Mbit/s, 150 ms)', cpu: 4, mbit: 9, latency: 150, touch: true},
  {name: 'desktop (1 x CPU, 50 Mbit/s, 20 ms)', cpu: 1, mbit: 50, latency: 20},
];
const phoneViewport = {width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};
const phoneAgent = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
                   'Chrome/126.0.0.0 Mobile Safari/537.36';
// SERVED=host: as a good host serves the sites (scripts/web-serve.py: the .br/.gz twins, cache
// lifetimes); else plain (every file as it is, as Python's http.server sends it).
const host = process.env.SERVED === 'host';
const serveSite = async (dir) => {
  if (!host) return serve(dir);
  const server = await startServer(dir);
  return {url: server.url, close: server.stop};
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Before the page's scripts: long tasks, every animation frame, the loop's rests (no frames are drawn
// while the screen is still, so a rest is no late frame) and the saves (the stage writes its play
// when it ends: the lose screen follows).
const watch = () => {
  window.bench = {longTasks: [], frames: [], rests: [], saves: []};
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.bench.longTasks.push([e.startTime, e.duration]);
  }).observe({type: 'longtask', buffered: true});
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => raf((t) => { window.bench.frames.push(performance.now()); f(t); });
  const hook = setInterval(() => {
    const t = window.Module && Module.tessarine;
    if (!t || !t.rest) return;
    clearInterval(hook);
    const rest = t.rest;
    t.rest = (ms) => { window.bench.rests.push(performance.now()); rest(ms); };
    const persist = t.persist;
    t.persist = () => { window.bench.saves.push(performance.now()); persist(); };
  }, 5);
};

// RGB(A) pixels of an 8-bit, non-interlaced PNG (what Page.captureScreenshot gives).
function pngPixels(png) {
  let at = 8;
  let width = 0, height = 0, channels = 4;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    if (type === 'IHDR') {
      width = png.readUInt32BE(at + 8);
      height = png.readUInt32BE(at + 12);
      channels = png[at + 17] === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      data.push(png.subarray(at + 8, at + 8 + length));
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v;
    }
  }
  return {width, height, channels, pixels: out};
}

// The ball on small screenshots of the canvas (480 x 270 pixels: 4 logical pixels each). It is found
// first resting on the paddle (the brightest blue in the strip where it rests, the water below being
// darker), and its look there becomes the template it is then followed by: the best match near where
// it was heading.
const LOOK_W = 480, LOOK_H = 270, PX = 1920 / LOOK_W, T = 11;
function restingBall({width, channels, pixels}) {
  let best = null;
  for (let y = Math.floor(984 / PX); y < Math.floor(1028 / PX); ++y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * channels;
      const score = pixels[i + 2] + pixels[i + 1] - pixels[i];
      if (pixels[i + 2] > 180 && (!best || score > best.score)) best = {x, y, score};
    }
  }
  if (!best) return null;
  // The ball's box: the blue's centre in x, the rest position in y.
  return {x: best.x * PX, y: 1006};
}
function template(look, ball) {
  const {width, channels, pixels} = look;
  const x0 = Math.round(ball.x / PX - T / 2), y0 = Math.round(ball.y / PX - T / 2);
  const t = [];
  for (let y = 0; y < T; ++y) {
    for (let x = 0; x < T; ++x) {
      const i = ((y0 + y) * width + x0 + x) * channels;
      t.push(pixels[i], pixels[i + 1], pixels[i + 2]);
    }
  }
  return t;
}
function matchBall(look, t, near, reach, worst) {
  const {width, height, channels, pixels} = look;
  const cx = Math.round(near.x / PX), cy = Math.round(near.y / PX), r = Math.round(reach / PX);
  let best = null;
  for (let y0 = Math.max(0, cy - r - (T >> 1)); y0 <= Math.min(height - T, cy + r - (T >> 1)); ++y0) {
    for (let x0 = Math.max(0, cx - r - (T >> 1)); x0 <= Math.min(width - T, cx + r - (T >> 1)); ++x0) {
      let d = 0;
      for (let y = 0, k = 0; y < T && (!best || d < best.d); ++y) {
        for (let x = 0; x < T; ++x, k += 3) {
          const i = ((y0 + y) * width + x0 + x) * channels;
          d += Math.abs(pixels[i] - t[k]) + Math.abs(pixels[i + 1] - t[k + 1]) + Math.abs(pixels[i + 2] - t[k + 2]);
        }
      }
      if (!best || d < best.d) best = {d, x: (x0 + T / 2) * PX, y: (y0 + T / 2) * PX};
    }
  }
  return best && best.d / (T * T * 3) < worst ? best : null;
}

// Keeps the ball in play for `seconds`: small screenshots of the canvas as often as they come (taken by
// the browser's compositor, off the page's main thread), the paddle steered so that the ball lands a
// little off its centre (the centre makes the super ball, which looks different) by a finger held down
// on a touch page or by the mouse, and a tap or click when the ball rests. Returns the share of looks
// that found the ball and how often it was launched.
async function keepBallInPlay(page, cdp, touch, seconds) {
  const box = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return {x: b.left, y: b.top, width: b.width, height: b.height};
  });
  const toPage = (x, y) => [box.x + x * box.width / 1920, box.y + y * box.height / 1080];
  const finger = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{x, y, id: 0, radiusX: 4, radiusY: 4, force: 1}]});
  const lookAt = async () => {
    const from = Date.now();
    const {data} = await cdp.send('Page.captureScreenshot',
                                   {format: 'png', clip: {...box, scale: LOOK_W / box.width}, fromSurface: true});
    captures.push([from, Date.now()]);
    if (process.env.BALL_SHOTS) fs.writeFileSync(path.join(process.env.BALL_SHOTS, `look-${String(looks).padStart(4, '0')}.png`), Buffer.from(data, 'base64'));
    return pngPixels(Buffer.from(data, 'base64'));
  };
  let down = false;
  let t = null, superT = null;
  let last = null, before = null;
  let seen = 0, looks = 0, launches = 0;
  const captures = [];
  const press = async (x) => {
    const [px, py] = toPage(x, 700);
    if (touch) {
      if (down) await finger('touchEnd');
      down = false;
      await finger('touchStart', px, py);
      await sleep(50);
      await finger('touchEnd');
    } else {
      await page.mouse.move(px, py);
      await page.mouse.down();
      await sleep(50);
      await page.mouse.up();
    }
  };
  let misses = 0;
  // At least this long from one look to the next: each screenshot can hold up a frame of the page.
  const lookEvery = Number(process.env.LOOK_MS || 400);
  let lookFrom = 0;
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    if (lookEvery) await sleep(Math.max(0, lookFrom + lookEvery - Date.now()));
    lookFrom = Date.now();
    const look = await lookAt();
    looks++;
    if (!t) {
      const resting = restingBall(look);
      if (!resting) continue;
      t = template(look, resting);
      // The super ball: the same ball in orange (red and blue swapped is close enough).
      superT = t.map((v, i) => (i % 3 === 0 ? t[i + 2] : i % 3 === 2 ? t[i - 2] : v));
      await press(resting.x);
      launches++;
      last = resting;
      continue;
    }
    const heading = last && {x: last.x + (before ? last.x - before.x : 0), y: last.y + (before ? last.y - before.y : 0)};
    const find = (near, reach, worst) => {
      const found = [matchBall(look, t, near, reach, worst), matchBall(look, superT, near, reach, worst)].filter((b) => b);
      return found.sort((a, b) => a.d - b.d)[0] || null;
    };
    let ball = (heading && find(heading, 200, 30)) || find({x: 960, y: 540}, 1100, 22);
    if (ball) {
      seen++;
      misses = 0;
    } else if (heading && ++misses < 4) {
      ball = heading;  // lost among the background for a moment: where it was heading
    } else {
      before = last = null;
      continue;
    }
    // Resting on the paddle (still, on its rest line): launch.
    if (last && Math.abs(ball.y - last.y) < 2 * PX && Math.abs(ball.x - last.x) < 2 * PX && ball.y > 980) {
      await press(ball.x);
      launches++;
      before = null;
      last = ball;
      continue;
    }
    // Where it will come down: followed along its line, walls folded back.
    const vx = before ? ball.x - before.x : 0, vy = before ? ball.y - before.y : 0;
    let aim = ball.x;
    if (vy > 0) {
      aim = ball.x + vx * (1006 - ball.y) / vy;
      while (aim < 22 || aim > 1898) aim = aim < 22 ? 44 - aim : 3796 - aim;
    }
    const paddle = Math.max(0, Math.min(1920, aim + (aim < 960 ? 50 : -50)));
    const [px, py] = toPage(paddle, 700);
    if (touch) {
      await finger(down ? 'touchMove' : 'touchStart', px, py);
      down = true;
    } else {
      await page.mouse.move(px, py);
    }
    before = last;
    last = ball;
  }
  if (down) await finger('touchEnd');
  return {seen: seen / Math.max(1, looks), launches, captures};
}

async function visit(site, profile) {
  const browser = await launch(nodeDir);
  const server = await serveSite(site.dir);
  const page = await (await browser.createBrowserContext()).newPage();
  const cdp = await page.createCDPSession();
  // No bodies kept for the inspector: keeping them costs the page's thread a task of 50-60 ms at 4 x
  // slowdown for every file that lands, which a player's browser never does.
  await cdp.send('Network.enable', {maxTotalBufferSize: 0, maxResourceBufferSize: 0});
  // The page's files go through its service worker once it has taken over, and the worker's own
  // fetches escape the page's line emulation: the page fetches them itself here, as on a first visit.
  await cdp.send('Network.setBypassServiceWorker', {bypass: true});
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: profile.latency, downloadThroughput: profile.mbit * 1e6 / 8,
    uploadThroughput: profile.mbit * 1e6 / 8});
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: profile.cpu});
  if (profile.touch) {
    await page.setUserAgent(phoneAgent);
    await page.setViewport(phoneViewport);
  }
  await page.evaluateOnNewDocument(watch);
  await page.goto(server.url);
  const first = await firstFrame(page, 120000);
  // The title's buttons come in (TITLE_WAIT seconds instead: a player who looks at the title first).
  await sleep(process.env.TITLE_WAIT ? Number(process.env.TITLE_WAIT) * 1000 : 1000 * profile.cpu);
  const tapAt = await page.evaluate(() => performance.now());
  if (profile.touch) {
    const [x, y] = await pagePoint(page, 570, 520);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y, id: 0, radiusX: 4, radiusY: 4, force: 1}]});
    await sleep(60);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  } else {
    await clickAt(page, 570, 520);
  }
  // Ready: the start prompt on the page's screenshots (reading the canvas back would turn it into a
  // software canvas and slow every later frame).
  let readyAt = 0;
  const shot = path.join(tmp, 'shot.png');
  for (const giveUp = Date.now() + 180000; !readyAt;) {
    // A page without play by touch (the release before it) never shows the touch prompt.
    if (Date.now() > giveUp) throw new Error(`${site.name}: no start prompt for ${profile.touch ? 'touch' : 'the mouse'} within 180 s`);
    await page.screenshot({path: shot});
    const at = await page.evaluate(() => performance.now());
    try {
      execFileSync('/usr/bin/python3', [screenCheck, 'picture', shot, profile.touch ? startTouch : startButton, '540', '427']);
      readyAt = at;
    } catch { /* not yet */ }
  }
  const loaded = await page.evaluate((first, readyAt) => {
    const bytesBy = (t) => performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
        .filter((e) => e.responseEnd <= t).reduce((a, e) => a + (e.transferSize || e.encodedBodySize || 0), 0);
    const tasks = window.bench.longTasks.filter(([start]) => start >= first && start <= readyAt);
    return {titleBytes: bytesBy(first), stageBytes: bytesBy(readyAt), tasks: tasks.length,
            longest: Math.max(0, ...tasks.map(([, d]) => d)),
            list: tasks.map(([start, d]) => `${((start - first) / 1000).toFixed(2)} s: ${d.toFixed(0)} ms`)};
  }, first, readyAt);
  // Play: the paddle kept under the ball, which is launched again whenever it rests.
  const playFrom = await page.evaluate(() => performance.now());
  if (process.env.PLAY_PROFILE) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', {interval: 500});
    await cdp.send('Profiler.start');
  }
  const kept = await keepBallInPlay(page, cdp, profile.touch, playSeconds);
  if (process.env.PLAY_PROFILE) {
    const {profile: cpu} = await cdp.send('Profiler.stop');
    fs.writeFileSync(process.env.PLAY_PROFILE + '-' + site.name + '-' + Date.now() + '.cpuprofile', JSON.stringify(cpu));
  }
  const play = await page.evaluate((from, captures) => {
    const until = Math.min(performance.now(), ...window.bench.saves.filter((t) => t >= from));
    const f = window.bench.frames.filter((t) => t >= from && t <= until);
    const rests = window.bench.rests;
    const gaps = [];
    for (let i = 1; i < f.length; ++i) {
      if (rests.some((r) => r >= f[i - 1] - 1 && r <= f[i])) continue;  // the loop rested
      gaps.push(f[i] - f[i - 1]);
    }
    const tasks = window.bench.longTasks.filter(([start]) => start >= from && start <= until);
    // Late frames within 300 ms after one of the page's downloads landed.
    const landed = performance.getEntriesByType('resource').map((e) => e.responseEnd).filter((t) => t >= from - 300 && t <= until);
    let lateAfterDownload = 0;
    for (let i = 1; i < f.length; ++i) {
      if (f[i] - f[i - 1] > 25 && landed.some((t) => f[i] >= t && f[i] - t < 300)) lateAfterDownload++;
    }
    // Late frames that ended while one of the bench's screenshots was being taken (or 20 ms after).
    const during = captures.map(([a, b]) => [a - performance.timeOrigin, b - performance.timeOrigin + 20]);
    let lateInCapture = 0;
    for (let i = 1; i < f.length; ++i) {
      if (f[i] - f[i - 1] > 25 && during.some(([a, b]) => f[i] >= a && f[i] <= b)) lateInCapture++;
    }
    return {lateInCapture, lateFrames: gaps.filter((g) => g > 25).length, lateAfterDownload, downloads: landed.length, seconds: (until - from) / 1000, rests: rests.filter((t) => t >= from && t <= until).length, fps: gaps.length / (gaps.reduce((a, g) => a + g, 0) / 1000), late: gaps.filter((g) => g > 25).length / gaps.length,
            longest: Math.max(...gaps), tasks: tasks.length, longestTask: Math.max(0, ...tasks.map(([, d]) => d))};
  }, playFrom, kept.captures);
  await server.close();
  await browser.close();
  if (process.env.LIST_TASKS) {
    console.log(`  ${site.name}: tap ${((tapAt - first) / 1000).toFixed(2)} s, ready ${((readyAt - first) / 1000).toFixed(2)} s ` +
                `after the first frame; long tasks [${loaded.list.join(', ')}]`);
  }
  return {first, ready: readyAt - tapAt, ...loaded, play: {...play, seen: kept.seen, launches: kept.launches}};
}

const ms = (x) => (x / 1000).toFixed(2) + ' s';
const mb = (x) => (x / 1e6).toFixed(2) + ' MB';
for (const profile of profiles.filter((p) => !process.env.PROFILES || process.env.PROFILES.split(',').some((w) => p.name.startsWith(w)))) {
  console.log(`== ${profile.name}, ${runs} fresh visits each, served ${host ? 'as a host does (compressed)' : 'plain'} (medians; runs in brackets)`);
  const results = Object.fromEntries(sites.map((s) => [s.name, []]));
  for (let i = 0; i < runs; ++i) {
    for (const site of sites) results[site.name].push(await visit(site, profile));  // alternating
  }
  for (const site of sites) {
    const r = results[site.name];
    const fig = (f, fmt) => `${fmt(median(r.map(f)))} (${r.map((x) => fmt(f(x))).join(', ')})`;
    console.log(`${site.name}:`);
    console.log(`  first frame ${fig((x) => x.first, ms)}; stage 01 ready ${fig((x) => x.ready, ms)} after the tap`);
    console.log(`  bytes before the title ${fig((x) => x.titleBytes, mb)}, before stage 01 ${fig((x) => x.stageBytes, mb)}`);
    console.log(`  long tasks from the first frame to stage 01: ${fig((x) => x.tasks, String)}, longest ` +
                `${fig((x) => x.longest, (v) => v.toFixed(0) + ' ms')}`);
    console.log(`  play (${fig((x) => x.play.seconds, (v) => v.toFixed(1) + ' s')} until the stage ended): ${fig((x) => x.play.fps, (v) => v.toFixed(1))} fps, frames > 25 ms ` +
                `${fig((x) => x.play.late, (v) => (v * 100).toFixed(1) + ' %')}, longest gap ` +
                `${fig((x) => x.play.longest, (v) => v.toFixed(0) + ' ms')}, long tasks ${fig((x) => x.play.tasks, String)} ` +
                `(longest ${fig((x) => x.play.longestTask, (v) => v.toFixed(0) + ' ms')}); ball seen on ` +
                `${fig((x) => x.play.seen, (v) => (v * 100).toFixed(0) + ' %')} of looks, launched ${fig((x) => x.play.launches, String)} times; ` +
                `late frames within 300 ms of one of the ${fig((x) => x.play.downloads, String)} downloads landing: ${fig((x) => x.play.lateAfterDownload, String)}, ` +
                `while a screenshot was taken: ${fig((x) => x.play.lateInCapture, String)}, of ${fig((x) => x.play.lateFrames, String)}`);
  }
}
fs.rmSync(tmp, {recursive: true, force: true});
