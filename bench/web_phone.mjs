// See web_phone.sh. Prints figures; asserts nothing.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {clickAt, firstFrame, launch, serve, sleep} from '../tests/web/lib.mjs';

const [nodeDir, ...siteArgs] = process.argv.slice(2);
const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const screenCheck = path.join(root, 'tests/e2e/screen_check.py');
const startButton = path.join(root, 'assets/start_button.png');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tessarine-phone-'));
const sites = siteArgs.map((a) => ({name: a.slice(0, a.indexOf('=')), dir: a.slice(a.indexOf('=') + 1)}));
const runs = Number(process.env.RUNS || 2);
const playSeconds = Number(process.env.PLAY_SECONDS || 20);
const profiles = [
  {name: 'phone (4 x CPU, 9 Mbit/s, 150 ms)', cpu: 4, mbit: 9, latency: 150},
  {name: 'desktop (1 x CPU, 50 Mbit/s, 20 ms)', cpu: 1, mbit: 50, latency: 20},
];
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

async function visit(site, profile) {
  const browser = await launch(nodeDir);
  const server = await serve(site.dir);
  const page = await (await browser.createBrowserContext()).newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  // The page's files go through its service worker once it has taken over, and the worker's own
  // fetches escape the page's line emulation: the page fetches them itself here, as on a first visit.
  await cdp.send('Network.setBypassServiceWorker', {bypass: true});
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: profile.latency, downloadThroughput: profile.mbit * 1e6 / 8,
    uploadThroughput: profile.mbit * 1e6 / 8});
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: profile.cpu});
  await page.evaluateOnNewDocument(watch);
  await page.goto(server.url);
  const first = await firstFrame(page, 120000);
  // The title's buttons come in (TITLE_WAIT seconds instead: a player who looks at the title first).
  await sleep(process.env.TITLE_WAIT ? Number(process.env.TITLE_WAIT) * 1000 : 1000 * profile.cpu);
  const tapAt = await page.evaluate(() => performance.now());
  await clickAt(page, 570, 520);
  // Ready: the start prompt on the page's screenshots (reading the canvas back would turn it into a
  // software canvas and slow every later frame).
  let readyAt = 0;
  const shot = path.join(tmp, 'shot.png');
  while (!readyAt) {
    await page.screenshot({path: shot});
    const at = await page.evaluate(() => performance.now());
    try {
      execFileSync('/usr/bin/python3', [screenCheck, 'picture', shot, startButton, '540', '427']);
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
  // Play: a click every half second relaunches a lost ball.
  await clickAt(page, 960, 700);
  await sleep(500);
  const playFrom = await page.evaluate(() => performance.now());
  for (const end = Date.now() + playSeconds * 1000; Date.now() < end;) {
    await clickAt(page, 960, 900);
    await sleep(500);
  }
  const play = await page.evaluate((from) => {
    const until = Math.min(performance.now(), ...window.bench.saves.filter((t) => t >= from));
    const f = window.bench.frames.filter((t) => t >= from && t <= until);
    const rests = window.bench.rests;
    const gaps = [];
    for (let i = 1; i < f.length; ++i) {
      if (rests.some((r) => r >= f[i - 1] - 1 && r <= f[i])) continue;  // the loop rested
      gaps.push(f[i] - f[i - 1]);
    }
    const tasks = window.bench.longTasks.filter(([start]) => start >= from && start <= until);
    return {seconds: (until - from) / 1000, fps: gaps.length / (gaps.reduce((a, g) => a + g, 0) / 1000), late: gaps.filter((g) => g > 25).length / gaps.length,
            longest: Math.max(...gaps), tasks: tasks.length, longestTask: Math.max(0, ...tasks.map(([, d]) => d))};
  }, playFrom);
  await server.close();
  await browser.close();
  if (process.env.LIST_TASKS) {
    console.log(`  ${site.name}: tap ${((tapAt - first) / 1000).toFixed(2)} s, ready ${((readyAt - first) / 1000).toFixed(2)} s ` +
                `after the first frame; long tasks [${loaded.list.join(', ')}]`);
  }
  return {first, ready: readyAt - tapAt, ...loaded, play};
}

const ms = (x) => (x / 1000).toFixed(2) + ' s';
const mb = (x) => (x / 1e6).toFixed(2) + ' MB';
for (const profile of profiles.filter((p) => !process.env.PROFILES || process.env.PROFILES.split(',').some((w) => p.name.startsWith(w)))) {
  console.log(`== ${profile.name}, ${runs} fresh visits each (medians; runs in brackets)`);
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
                `(longest ${fig((x) => x.play.longestTask, (v) => v.toFixed(0) + ' ms')})`);
  }
}
fs.rmSync(tmp, {recursive: true, force: true});
