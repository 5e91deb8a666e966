// The soak benchmark's helper for the browser build (bench/soak.sh with SOAK_TARGET=web): connected to
// the running Chromium through its DevTools port, it stands in for what the desktop game gives the drive.
//  - Every ~100 ms it copies the probe line the page writes into its in-memory file system
//    (/tmp/probe.txt there) into the real probe file the drive (bench/soak_drive.py) steers by.
//  - Every second it writes one line of memory figures in kB to the memory file:
//      <renderer resident> <wasm heap> <GPU process resident> <all Chromium processes resident>
//    The renderer's resident memory is the tab's memory: the wasm heap's touched pages, the JavaScript
//    heap, the canvas and the decoded sound all live in it (the Performance domain's figures count only
//    the JavaScript heap, which leaves out the wasm memory). The wasm heap is the module memory's byte
//    length: it only ever grows.
//  - The page's own file chooser ("Play your own picture") is intercepted, so a stray click on it does
//    not leave a dialog over the window; the count is reported.
//  - Each growth of the wasm heap is logged with the screen on view.
//  - On SIGTERM it reports the page's state (alive or crashed, the screen on view, script errors, the
//    module aborted or not), closes the browser and exits 0 when the page was still playing, 1 if not.
//
// With --fresh-stage SECONDS it measures a single screen instead: from a fresh load, stage 01 played for
// that long (the paddle kept under the ball), printing the peak of each figure, then closes the browser.
//
//   node bench/soak_web.mjs --node-dir DIR --port DEVTOOLS_PORT --pid CHROMIUM_PID --url PAGE_URL
//        --probe FILE --memory FILE [--fresh-stage SECONDS]
import fs from 'node:fs';
import path from 'node:path';

import {clickAt, pagePoint, puppeteer, sleep} from '../tests/web/lib.mjs';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const log = (text) => console.log(`soak-web: ${text}`);
const mb = (kb) => (kb / 1024).toFixed(1);
const chromiumPid = Number(args.pid);

// Atomic replacement, so the drive never reads half a line.
function writeFileAtomic(file, text) {
  const tmp = `${file}.part`;
  fs.writeFileSync(tmp, text);
  fs.renameSync(tmp, file);
}

// The processes under Chromium's own: the renderer with the most resident memory (the page's: the only
// other renderers a fresh profile may start hold no page), the GPU process, and the sum of all.
function processFigures() {
  const procs = [];
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const rss = Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${d}/status`, 'utf8'))?.[1] ?? 0);
      const cmd = fs.readFileSync(`/proc/${d}/cmdline`, 'utf8');
      procs.push({pid: Number(d), ppid, rss, cmd});
    } catch { /* gone meanwhile */ }
  }
  const tree = new Set([chromiumPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of procs) if (!tree.has(p.pid) && tree.has(p.ppid)) { tree.add(p.pid); grew = true; }
  }
  const mine = procs.filter((p) => tree.has(p.pid));
  const renderers = mine.filter((p) => p.cmd.includes('--type=renderer') && !p.cmd.includes('--extension-process'));
  const renderer = renderers.reduce((a, p) => (!a || p.rss > a.rss ? p : a), null);
  const gpu = mine.find((p) => p.cmd.includes('--type=gpu-process'));
  return {renderer: renderer ? renderer.rss : 0, rendererPid: renderer ? renderer.pid : 0,
          renderers: renderers.length, gpu: gpu ? gpu.rss : 0, all: mine.reduce((a, p) => a + p.rss, 0)};
}

const browser = await puppeteer(args['node-dir']).connect({browserURL: `http://127.0.0.1:${args.port}`,
                                                           defaultViewport: null});
let page = null;
for (let i = 0; i < 600 && !page; ++i) {
  page = (await browser.pages()).find((p) => p.url().startsWith(args.url)) || null;
  if (!page) await sleep(100);
}
if (!page) {
  log(`no page at ${args.url}`);
  process.exit(1);
}

const state = {errors: [], crashed: false, closed: false, choosers: 0};
page.on('pageerror', (e) => state.errors.push(String(e.message || e).split('\n')[0]));
page.on('error', (e) => { state.crashed = true; state.errors.push(`page crashed: ${e.message || e}`); });
page.on('close', () => { state.closed = true; });
const cdp = await page.createCDPSession();
await cdp.send('Page.enable');
await cdp.send('Page.setInterceptFileChooserDialog', {enabled: true});
cdp.on('Page.fileChooserOpened', () => { state.choosers += 1; });

// What the page says: the probe line, the wasm heap, and whether the module is still running.
const look = () => page.evaluate(() => {
  const r = {probe: null, heap: 0, aborted: false, firstFrame: 0, downloads: null, size: [innerWidth, innerHeight]};
  if (typeof FS !== 'undefined') {
    try { r.probe = FS.readFile('/tmp/probe.txt', {encoding: 'utf8'}); } catch { /* not written yet */ }
  }
  if (typeof wasmMemory !== 'undefined' && wasmMemory) r.heap = wasmMemory.buffer.byteLength;
  if (typeof ABORT !== 'undefined') r.aborted = !!ABORT;
  if (window.Module && Module.tessarine) {
    r.firstFrame = Module.tessarine.firstFrameAt;
    r.downloads = Module.tessarine.downloads;
  }
  return r;
});

let last = null;
let lastProbe = '';
let lastHeap = 0;
const rates = [];  // the page's frames per second, 30 s spans
const started = Date.now();
const peaks = {renderer: 0, heap: 0, gpu: 0, all: 0};
let sizeNoted = false;
async function sample(withMemory) {
  try {
    last = await look();
  } catch (e) {
    if (!state.closed && !state.crashed) state.errors.push(`DevTools: ${String(e.message || e).split('\n')[0]}`);
    return false;
  }
  if (last.heap !== lastHeap) {
    // The heap only grows: when, and on which screen, is what tells where it comes from.
    const fields = (last.probe || '-').trim().split(/\s+/);
    if (lastHeap > 0) {
      log(`wasm heap ${mb(lastHeap / 1024)} -> ${mb(last.heap / 1024)} MB at ${((Date.now() - started) / 1000).toFixed(1)} s ` +
          `on ${fields[0]} (screen changes ${fields[1] ?? 0})`);
    }
    lastHeap = last.heap;
  }
  if (last.probe && last.probe !== lastProbe) {
    lastProbe = last.probe;
    writeFileAtomic(args.probe, last.probe);
  }
  if (!sizeNoted && last.firstFrame > 0) {
    sizeNoted = true;
    log(`first frame ${last.firstFrame.toFixed(0)} ms after navigation; viewport ${last.size.join(' x ')}`);
  }
  if (withMemory) {
    const f = processFigures();
    const heapKb = Math.round(last.heap / 1024);
    peaks.renderer = Math.max(peaks.renderer, f.renderer);
    peaks.heap = Math.max(peaks.heap, heapKb);
    peaks.gpu = Math.max(peaks.gpu, f.gpu);
    peaks.all = Math.max(peaks.all, f.all);
    if (f.renderer > 0) writeFileAtomic(args.memory, `${f.renderer} ${heapKb} ${f.gpu} ${f.all}\n`);
    return f;
  }
  return true;
}

// The page's state at the end, then the browser closed; the exit status says whether it was still playing.
async function finish(reason) {
  let alive = false;
  let screen = '-';
  try {
    await page.evaluate(() => 1);
    alive = true;
    await sample(false);
    screen = (last.probe || '-').split(/\s+/)[0];
  } catch { /* gone */ }
  const healthy = alive && !state.crashed && !last?.aborted && state.errors.length === 0;
  log(`end (${reason}): page ${alive ? 'alive' : 'gone'}${state.crashed ? ', crashed' : ''}, module ` +
      `${last?.aborted ? 'aborted' : 'running'}, screen ${screen}, wasm heap ${mb((last?.heap ?? 0) / 1024)} MB, ` +
      `script errors ${state.errors.length}${state.errors.length ? ` (first: ${state.errors[0]})` : ''}, ` +
      `file choosers opened and dismissed ${state.choosers}`);
  if (rates.length) {
    const sorted = [...rates].sort((x, y) => x - y);
    log(`frames per second, 30 s spans: median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)}, lowest ` +
        `${sorted[0].toFixed(1)}, highest ${sorted[sorted.length - 1].toFixed(1)}`);
  }
  log(`peaks: renderer ${mb(peaks.renderer)} MB, wasm heap ${mb(peaks.heap)} MB, GPU process ${mb(peaks.gpu)} MB, ` +
      `all Chromium processes ${mb(peaks.all)} MB`);
  try { fs.unlinkSync(args.memory); } catch { /* none */ }
  try { await browser.close(); } catch { /* already gone */ }
  process.exit(healthy ? 0 : 1);
}

let stopping = false;
process.on('SIGTERM', () => {
  if (!stopping) { stopping = true; finish('asked to stop'); }
});

if (args['fresh-stage']) {
  const seconds = Number(args['fresh-stage']);
  await page.waitForFunction(() => window.Module && Module.tessarine && Module.tessarine.firstFrameAt > 0 &&
                             Module.tessarine.downloads.done === Module.tessarine.downloads.total,
                             {timeout: 120000, polling: 100});
  await sleep(3000);  // the title's entry
  const title = await sample(true);
  log(`title, all files in: renderer ${mb(title.renderer)} MB, wasm heap ${mb(peaks.heap)} MB, ` +
      `GPU process ${mb(title.gpu)} MB`);
  for (const k of Object.keys(peaks)) peaks[k] = 0;
  await clickAt(page, 570, 520);  // stage 01
  const [px, py] = await pagePoint(page, 0, 0);
  const [qx, qy] = await pagePoint(page, 1920, 1080);
  const toPage = (x, y) => [px + x * (qx - px) / 1920, py + y * (qy - py) / 1080];
  const onStage = {renderer: 0, heap: 0, gpu: 0, all: 0};
  const end = Date.now() + seconds * 1000;
  let nextMemory = 0;
  let lastLaunch = 0;
  let lost = 0;
  let lastState = -1;
  while (Date.now() < end) {
    const due = Date.now() >= nextMemory;
    const f = await sample(due);
    const fields = (last?.probe || '').trim().split(/\s+/);
    const stage = fields.length >= 9 && /GameScene/.test(fields[0]);
    if (due && typeof f === 'object') {
      nextMemory = Date.now() + 250;
      if (stage) {
        onStage.renderer = Math.max(onStage.renderer, f.renderer);
        onStage.heap = Math.max(onStage.heap, Math.round(last.heap / 1024));
        onStage.gpu = Math.max(onStage.gpu, f.gpu);
        onStage.all = Math.max(onStage.all, f.all);
      }
    }
    if (stage) {
      const [x, y, vx, vy, , stateOfPlay] = fields.slice(2, 8).map(Number);
      if (lastState > 0 && stateOfPlay === 0) lost += 1;
      lastState = stateOfPlay;
      if (stateOfPlay === 0 && Date.now() - lastLaunch > 800) {
        lastLaunch = Date.now();
        await clickAt(page, 960, 900);
      } else {
        // Where the ball will reach the paddle, the side walls mirrored in (as the drive aims).
        let target = x;
        if (vy > 0) {
          const t = Math.max(0, (1038 - 44 - y) / vy);
          const span = 1920 - 44;
          const pos = (((x + vx * t) % (2 * span)) + 2 * span) % (2 * span);
          target = pos <= span ? pos : 2 * span - pos;
        }
        await page.mouse.move(...toPage(Math.min(Math.max(target + 22, 0), 1919), 1000));
      }
    }
    await sleep(30);
  }
  log(`stage 01 from a fresh load, ${seconds} s (balls lost ${lost}): peak on the stage: renderer ` +
      `${mb(onStage.renderer)} MB, wasm heap ${mb(onStage.heap)} MB, GPU process ${mb(onStage.gpu)} MB, all Chromium ` +
      `processes ${mb(onStage.all)} MB; screen at the end ${(last?.probe || '-').split(/\s+/)[0]}`);
  stopping = true;
  await finish('fresh stage done');
}

// The soak: probe every ~100 ms, memory every second, until SIGTERM or the page is gone. The page's
// frame rate every 30 s as well: the drive steers by what the page shows, and a page held back by a busy
// machine plays worse (stages take longer, more are let go).
let nextMemory = 0;
let noted = 0;
let nextRate = Date.now() + 30000;
let framesBefore = 0;
try {
  await page.evaluate(() => {
    window.soakFrames = 0;
    const tick = () => { window.soakFrames += 1; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
} catch { /* counted as a DevTools error at the next look */ }
for (;;) {
  if (stopping) { await sleep(1000); continue; }
  const due = Date.now() >= nextMemory;
  const f = await sample(due);
  if (state.closed || state.crashed) {
    try { fs.unlinkSync(args.memory); } catch { /* none */ }
    if (!stopping) { stopping = true; await finish('the page went away'); }
  }
  if (Date.now() >= nextRate) {
    try {
      const frames = await page.evaluate(() => window.soakFrames);
      rates.push((frames - framesBefore) / 30);
      framesBefore = frames;
      log(`frames per second over the last 30 s: ${rates[rates.length - 1].toFixed(1)}`);
    } catch { /* the page is going */ }
    nextRate += 30000;
  }
  if (due && typeof f === 'object') {
    nextMemory += nextMemory === 0 ? Date.now() + 1000 : 1000;
    if (f.renderers !== noted) {
      noted = f.renderers;
      log(`renderer processes ${f.renderers}; the page's is ${f.rendererPid}`);
    }
  }
  await sleep(100);
}
