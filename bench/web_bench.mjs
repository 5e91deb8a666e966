// See web_bench.sh. Prints figures; asserts nothing.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {clickAt, firstFrame, launch, serve, sleep} from '../tests/web/lib.mjs';

const [zip, site, nodeDir] = process.argv.slice(2);
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
// WEB_BENCH=sizes,first-frame,cpu,pictures picks parts (all by default).
const want = (part) => !process.env.WEB_BENCH || process.env.WEB_BENCH.split(',').includes(part);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Sizes: the zip, and every file of the site compressed with brotli as a host would serve it.
let raw = 0;
let brotli = 0;
const walk = (dir) => {
  for (const e of fs.readdirSync(dir, {withFileTypes: true})) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) { walk(p); continue; }
    const body = fs.readFileSync(p);
    raw += body.length;
    brotli += zlib.brotliCompressSync(body, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11}}).length;
  }
};
if (want('sizes')) {
  walk(site);
  console.log(`zip ${mb(fs.statSync(zip).size)}; its files ${mb(raw)} raw, ${mb(brotli)} with brotli (quality 11)`);
}

// Bytes before the first frame: the later files are held back until it shows, so everything served
// by then is what the title needed.
if (want('first-frame')) {
  const browser = await launch(nodeDir);
  const server = await serve(site);
  server.held = true;
  const page = await (await browser.createBrowserContext()).newPage();
  await page.goto(server.url);
  const t = await firstFrame(page);
  console.log(`before the title's first frame: ${mb(server.bytes)} in ${server.log.length} files ` +
              `(${server.log.join(' ')}), first frame at ${t.toFixed(0)} ms from 127.0.0.1`);
  server.release();
  await server.close();
  await browser.close();
}

// Time to the first frame under DevTools throttling (median of 3 fresh profiles each).
for (const mbit of want('first-frame') ? [0, 50, 10] : []) {
  const times = [];
  for (let i = 0; i < 3; ++i) {
    const browser = await launch(nodeDir);
    const server = await serve(site);
    const page = await (await browser.createBrowserContext()).newPage();
    if (mbit) {
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable', {maxTotalBufferSize: 0, maxResourceBufferSize: 0});  // no bodies kept (see web_phone.mjs)
      // The page's files go through its service worker once it has taken over, and the worker's own
      // fetches escape the page's line emulation: the page fetches them itself here, as on a first visit.
      await cdp.send('Network.setBypassServiceWorker', {bypass: true});
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 20, downloadThroughput: mbit * 1e6 / 8, uploadThroughput: mbit * 1e6 / 8});
    }
    await page.goto(server.url);
    times.push(await firstFrame(page, 120000));
    await server.close();
    await browser.close();
  }
  console.log(`first frame ${mbit ? `at ${mbit} Mbit/s` : 'unthrottled'}: median ${median(times).toFixed(0)} ms ` +
              `(${times.map((x) => x.toFixed(0)).join(', ')})`);
}

// CPU of every process of the browser, as a share of one core, over `seconds`.
const ticks = 100;  // USER_HZ
function treeCpu(rootPid) {
  const stats = [];
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const s = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
      stats.push({pid: Number(d), ppid: Number(f[1]), cpu: Number(f[11]) + Number(f[12])});
    } catch { /* gone */ }
  }
  const inTree = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of stats) if (!inTree.has(p.pid) && inTree.has(p.ppid)) { inTree.add(p.pid); grew = true; }
  }
  return stats.filter((p) => inTree.has(p.pid)).reduce((a, p) => a + p.cpu, 0);
}
async function cpuShare(browser, seconds) {
  const pid = browser.process().pid;
  const a = treeCpu(pid);
  const t0 = Date.now();
  await sleep(seconds * 1000);
  return (treeCpu(pid) - a) / ticks / ((Date.now() - t0) / 1000) * 100;
}

// Twice: with the tests' SwiftShader flags (compositing emulated on the CPU, as no player's browser
// does it) and with Chromium's own choice on this machine without a GPU (software compositing).
const seconds = 10;
const pageSizes = [['960 x 540 page', 960, 540], ['1920 x 1080 page', 1920, 1080]];
const modes = [['SwiftShader', true], ["Chromium's defaults", false]];
const cpuRuns = want('cpu') ? modes.flatMap(([mode, swiftshader]) => pageSizes.map((p) => [mode, swiftshader, ...p])) : [];
for (const [mode, swiftshader, label, width, height] of cpuRuns) {
  const browser = await launch(nodeDir, {width, height, swiftshader});
  const server = await serve(site);
  const page = await (await browser.createBrowserContext()).newPage();
  await page.goto('about:blank');
  await sleep(2000);
  const blank = await cpuShare(browser, seconds);
  await page.goto(server.url);
  await firstFrame(page);
  await page.waitForFunction(() => Module.tessarine.downloads.done === Module.tessarine.downloads.total,
                             {timeout: 120000});
  await sleep(3000);
  const title = await cpuShare(browser, seconds);
  // The same still title with the page's sound output suspended: what the title music costs.
  await page.evaluate(() => Module.tessarineAudio && Module.tessarineAudio.context &&
                            Module.tessarineAudio.context.suspend());
  await sleep(1000);
  const silentTitle = await cpuShare(browser, seconds);
  await page.evaluate(() => Module.tessarineAudio && Module.tessarineAudio.context &&
                            Module.tessarineAudio.context.resume());
  await clickAt(page, 570, 520);
  await sleep(3000);
  await clickAt(page, 960, 700);
  await sleep(1000);
  // The paddle stays put, so the ball is soon lost: a click every half second launches the next, as
  // bench/cpu_share.sh does on the desktop.
  let launching = true;
  const launcher = (async () => {
    while (launching) {
      await clickAt(page, 960, 900);
      await sleep(500);
    }
  })();
  const play = await cpuShare(browser, seconds);
  launching = false;
  await launcher;
  // The least a page drawing 60 frames a second costs this browser: a bare canvas of the game's size,
  // filling the page as the game's does, where only a 16 x 16 square moves each frame.
  await page.goto('about:blank');
  await page.setContent(`<body style="margin:0;background:#000"><canvas width=1920 height=1080
      style="width:100vw;height:100vh;display:block"></canvas><script>
    const ctx = document.querySelector('canvas').getContext('2d', {alpha: false});
    ctx.fillStyle = '#468';
    ctx.fillRect(0, 0, 1920, 1080);
    const square = ctx.createImageData(16, 16);
    square.data.fill(255);
    let x = 0;
    const frame = () => { x = (x + 7) % 1900; ctx.putImageData(square, x, 500); requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
  </script>`);
  await sleep(2000);
  const floor = await cpuShare(browser, seconds);
  console.log(`CPU of all Chromium processes, ${mode}, ${label}, % of one core over ${seconds} s: blank page ` +
              `${blank.toFixed(1)}, still title ${title.toFixed(1)} (${(title / blank).toFixed(2)} x blank; ` +
              `${silentTitle.toFixed(1)} with the sound output suspended), ` +
              `ball in play ${play.toFixed(1)}; a bare canvas changing a square every frame ${floor.toFixed(1)}`);
  await server.close();
  await browser.close();
}

// A 12-megapixel photo (4000 x 3000 JPEG, as bench_photo.h makes it) added to "Your pictures" through
// the page's file chooser, and dropped on the title: time until its tile, or the stage prompt, shows,
// and the page's frame gaps over 25 ms meanwhile (the page has no threads, so each part of the work
// holds one frame back).
if (want('pictures')) {
  const photo = path.join(path.dirname(site), 'photo12mp.jpg');
  const mirrored = path.join(path.dirname(site), 'mirrored12mp.jpg');  // another picture, to be kept anew
  execFileSync('/usr/bin/python3', ['-c', `
import sys
import numpy as np
from PIL import Image
w, h = 4000, 3000
y, x = np.mgrid[0:h, 0:w]
grain = np.random.default_rng(1).integers(-8, 8, (h, w))
r = 80 + y // 30; g = 140 + y // 50; b = 230 - y // 50
hill = y > h * 0.55 + h * 0.08 * np.sin(x / 700.0) + h * 0.02 * np.sin(x / 90.0)
sun = np.hypot(x - w * 0.72, y - h * 0.23) < h * 0.09
r = np.where(sun, 255, r); g = np.where(sun, 214, g); b = np.where(sun, 110, b)
r = np.where(hill, 60 + (50 * np.sin(x / 300.0)).astype(int), r); g = np.where(hill, 150 + (y % 200) // 8, g)
b = np.where(hill, 60, b)
rgb = np.stack([r + grain, g + grain, b + grain], -1).clip(0, 255).astype(np.uint8)
Image.fromarray(rgb).save(sys.argv[1], quality=90)
Image.fromarray(rgb[:, ::-1]).save(sys.argv[2], quality=90)`, photo, mirrored]);
  const watchFrames = (page) => page.evaluate(() => {
    window.frameGaps = [];
    window.workStart = performance.now();
    if (window.watching) return;
    window.watching = true;
    let last = performance.now();
    const tick = (t) => { window.frameGaps.push(t - last); last = t; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const gapsSince = (page) => page.evaluate(() => ({
    ms: performance.now() - window.workStart, gaps: window.frameGaps.filter((g) => g > 25).map(Math.round)}));
  const indexLines = () => {
    try {
      return FS.readFile('/save/Halvenor/pictures/index.txt', {encoding: 'utf8'}).split('\n').length - 1;
    } catch (e) {
      return 0;
    }
  };
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    const browser = await launch(nodeDir);
    const server = await serve(site);
    const page = await (await browser.createBrowserContext()).newPage();
    await page.goto(server.url);
    await firstFrame(page);
    await page.waitForFunction(() => Module.tessarine.downloads.done === Module.tessarine.downloads.total,
                               {timeout: 120000});
    await sleep(2500);  // the title's entry
    await clickAt(page, 1716, 912);
    await sleep(1500);
    const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 10000}), clickAt(page, 312, 308)]);
    await watchFrames(page);
    await chooser.accept([photo]);
    await page.waitForFunction(indexLines, {timeout: 60000, polling: 'raf'});
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    const chosen = await gapsSince(page);

    // Dropped on the title: the preparing screen's dark panel gives way to the stage (the photo's sky).
    await clickAt(page, 120, 1010);  // Back
    await sleep(2500);
    await page.evaluate((base64) => {
      window.dropped = new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'other.jpg');
    }, fs.readFileSync(mirrored).toString('base64'));
    await watchFrames(page);
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(window.dropped);
      document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
    });
    await page.waitForFunction(() => {
      const c = document.getElementById('canvas').getContext('2d').getImageData(100, 100, 40, 40).data;
      let blue = 0;
      for (let i = 2; i < c.length; i += 4) blue += c[i];
      return performance.now() - window.workStart > 100 && blue / (c.length / 4) > 150;
    }, {timeout: 60000, polling: 'raf'});
    const dropped = await gapsSince(page);
    runs.push({chosen, dropped});
    await server.close();
    await browser.close();
  }
  for (const [i, r] of runs.entries()) {
    console.log(`12-MP photo through the chooser, run ${i + 1}: tile after ${r.chosen.ms.toFixed(0)} ms, ` +
                `frame gaps over 25 ms: ${r.chosen.gaps.join(', ') || 'none'}; dropped on the title: stage after ` +
                `${r.dropped.ms.toFixed(0)} ms, gaps ${r.dropped.gaps.join(', ') || 'none'}`);
  }
}
