// See web_bench.sh. Prints figures; asserts nothing.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {clickAt, firstFrame, launch, serve, sleep} from '../tests/web/lib.mjs';

const [zip, site, nodeDir] = process.argv.slice(2);
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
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
walk(site);
console.log(`zip ${mb(fs.statSync(zip).size)}; its files ${mb(raw)} raw, ${mb(brotli)} with brotli (quality 11)`);

// Bytes before the first frame: the later files are held back until it shows, so everything served
// by then is what the title needed.
{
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
for (const mbit of [0, 50, 10]) {
  const times = [];
  for (let i = 0; i < 3; ++i) {
    const browser = await launch(nodeDir);
    const server = await serve(site);
    const page = await (await browser.createBrowserContext()).newPage();
    if (mbit) {
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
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

const seconds = 10;
for (const [label, width, height] of [['960 x 540 page', 960, 540], ['1920 x 1080 page', 1920, 1080]]) {
  const browser = await launch(nodeDir, {width, height});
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
  await clickAt(page, 570, 520);
  await sleep(3000);
  await clickAt(page, 960, 700);
  await sleep(1000);
  const play = await cpuShare(browser, seconds);
  console.log(`CPU of all Chromium processes, ${label}, % of one core over ${seconds} s: blank page ` +
              `${blank.toFixed(1)}, still title ${title.toFixed(1)} (${(title / blank).toFixed(2)} x blank), ` +
              `ball in play ${play.toFixed(1)}`);
  await server.close();
  await browser.close();
}
