// Browser tests of the web release: node run.mjs <site folder> <node packages folder> <temp folder>
// [case...]. Each case runs in a fresh browser profile (its own IndexedDB); page errors fail it.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {canvasPixels, canvasPng, changedPixels, clickAt, firstFrame, launch, moveTo, screenChecker, serve, sleep} from './lib.mjs';
import {decodeCases, decodePageSetups} from './decode.mjs';
import {needCases, needPageSetups} from './need.mjs';

const [site, nodeDir, tmp, ...only] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const assets = path.join(here, '../../assets');

const expectScreen = screenChecker(tmp);
const asset = (name) => path.join(assets, name);
const titleShown = (page) => expectScreen(page, 'title background', ['region', asset('title_back_image.jpg'), 1600, 20, 300, 440]);
const startPrompt = (page, seconds = 15) =>
  expectScreen(page, 'start prompt', ['picture', asset('start_button.png'), 540, 427], seconds);
const stageButton = (page) => expectScreen(page, 'stage 01 button', ['frame', asset('01/menu.jpg'), 4, 400, 350, 0]);
const allDownloaded = (page) => page.waitForFunction(
    () => Module.tessarine.downloads.done === Module.tessarine.downloads.total, {timeout: 120000});

// The message panel for a picture that cannot be played: white letters on a dark panel.
async function messagePanel(page) {
  const px = await canvasPixels(page, 200, 330, 1500, 460);
  let text = 0;
  let dark = 0;
  for (let i = 0; i < px.length; i += 4) {
    if (Math.min(px[i], px[i + 1], px[i + 2]) > 200) text++;
    if (Math.max(px[i], px[i + 1], px[i + 2]) < 70) dark++;
  }
  return text > 300 && dark / (px.length / 4) > 0.6;
}

// The band over the title that says "Loading" or that a download failed: white letters on black.
async function bandShown(page) {
  const px = await canvasPixels(page, 0, 484, 1920, 64);
  let text = 0;
  let dark = 0;
  for (let i = 0; i < px.length; i += 4) {
    if (Math.min(px[i], px[i + 1], px[i + 2]) > 200) text++;
    if (Math.max(px[i], px[i + 1], px[i + 2]) < 90) dark++;
  }
  return text > 100 && dark / (px.length / 4) > 0.5;
}
async function expectBand(page, what) {
  for (const end = Date.now() + 10000; !(await bandShown(page));) {
    if (Date.now() > end) throw new Error(`no ${what} band over the title`);
    await sleep(200);
  }
}

async function dropFile(page, name, base64) {
  await page.evaluate((name, base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, name, base64);
}

// Mean colour of the logical rectangle (x, y, w, h).
async function meanColour(page, x, y, w, h) {
  const px = await canvasPixels(page, x, y, w, h);
  const sum = [0, 0, 0];
  for (let i = 0; i < px.length; i += 4) for (let c = 0; c < 3; ++c) sum[c] += px[i + c];
  return sum.map((v) => v / (px.length / 4));
}

// "Your pictures" from the title, once its button is there.
async function openPictures(page) {
  await expectScreen(page, 'pictures button', ['frame', asset('title_pictures_button.png'), 2, 1536, 860, 0]);
  await clickAt(page, 1716, 912);
  await expectScreen(page, 'Your pictures', ['picture', asset('pictures_title_image.png'), 560, 24]);
}

// The centre of tile `slot` of "Your pictures" shows `colour` (clear of the marks in its corners).
async function expectTile(page, slot, colour, what) {
  const left = 120 + 432 * (slot % 4);
  const top = 200 + 256 * Math.floor(slot / 4);
  let got = [];
  for (const end = Date.now() + 20000; Date.now() < end; await sleep(300)) {
    got = await meanColour(page, left + 142, top + 78, 100, 60);
    if (got.every((v, c) => Math.abs(v - colour[c]) < 20)) return;
  }
  throw new Error(`${what}: tile ${slot} shows ${got.map(Math.round)}, not ${colour}`);
}

// The page's real sound output has taken over from the stand-in the game opened at start, it runs, and
// the game's music reaches it.
async function expectSound(page) {
  let got;
  for (const end = Date.now() + 10000; Date.now() < end; await sleep(300)) {
    got = await page.evaluate(() => {
      const a = Module.tessarineAudio;
      return a && {state: a.state, context: a.context ? a.context.state : null, heard: a.heard, blocks: a.blocks};
    });
    if (got && got.state === 'open' && got.context === 'running' && got.heard) return;
  }
  throw new Error(`no sound after the first click: ${JSON.stringify(got)}`);
}

// A flat photo of `size` in `colour` with a white disc, written to `file` (PNG or JPEG by its name).
function flatPhoto(file, size, colour) {
  execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image, ImageDraw
w, h, r, g, b = map(int, sys.argv[2:7])
im = Image.new("RGB", (w, h), (r, g, b))
ImageDraw.Draw(im).ellipse((w // 20, h // 20, w // 8, h // 8), fill=(255, 255, 255))
im.save(sys.argv[1], quality=90)`, file, ...size, ...colour].map(String));
  return file;
}

const cases = {
  // The title appears as on the desktop; a click on stage 01 starts it and a launched ball moves.
  async stage(page) {
    await titleShown(page);
    await expectScreen(page, 'title picture', ['frame', asset('title_image.png'), 2, 360, 20, 1]);
    // The page's picture button shows on the title only: in a stage it would cover the lives.
    const button = () => page.evaluate(() => getComputedStyle(document.getElementById('picture')).display);
    if (await button() === 'none') throw new Error('no "Play your own picture" button on the title');
    // The first press opens the sound output, and the title's music (fetched after the first frame) plays.
    await clickAt(page, 1700, 560);
    await expectSound(page);
    await stageButton(page);
    await allDownloaded(page);
    await clickAt(page, 570, 520);
    await startPrompt(page);
    if (await button() !== 'none') throw new Error('the "Play your own picture" button covers the stage');
    await clickAt(page, 960, 700);
    await sleep(500);
    const moved = await changedPixels(page, [0, 0, 1920, 1000], 300);
    if (moved < 20) throw new Error(`the ball does not move after the launch (${moved} pixels changed)`);
  },

  // The debug chord writes the save; after a reload the sixth stage is open.
  async save(page) {
    await expectScreen(page, 'stage 06 locked', ['frame', asset('06/menu.jpg'), 4, 1160, 710, 0]);
    await page.keyboard.down('Control');
    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Alt');
    await page.keyboard.up('Control');
    await sleep(1500);  // the write-through to IndexedDB
    await page.reload();
    await firstFrame(page);
    await expectScreen(page, 'stage 06 open', ['frame', asset('06/menu.jpg'), 4, 1160, 710, 2]);
  },

  // A dropped photo becomes a glass stage; a broken file gives its message, and a click the title.
  async picture(page) {
    await titleShown(page);
    await allDownloaded(page);
    const photo = path.join(tmp, 'holiday.jpg');
    execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image, ImageDraw
im = Image.new("RGB", (1600, 1200), (90, 150, 230))
d = ImageDraw.Draw(im)
d.ellipse((1000, 200, 1300, 500), fill=(255, 214, 110))
d.rectangle((0, 800, 1600, 1200), fill=(70, 160, 60))
im.save(sys.argv[1], quality=90)`, photo]);
    await dropFile(page, 'holiday.jpg', fs.readFileSync(photo).toString('base64'));
    await startPrompt(page);
    await page.reload();
    await firstFrame(page);
    await allDownloaded(page);
    await dropFile(page, 'broken.png', Buffer.from('this is not a picture\n').toString('base64'));
    for (const end = Date.now() + 15000; !(await messagePanel(page));) {
      if (Date.now() > end) throw new Error('no message for a broken picture');
      await sleep(300);
    }
    await clickAt(page, 960, 540);
    await moveTo(page, 1900, 10);
    await expectScreen(page, 'title after the message', ['frame', asset('01/menu.jpg'), 4, 400, 350, 0]);
  },

  // The title shows before the stage files arrive; a stage clicked meanwhile starts once they do. A
  // refused download says so and the next click tries again.
  async downloads(page, server) {
    await stageButton(page);
    await clickAt(page, 570, 520);
    await expectBand(page, 'Loading');
    await sleep(1000);
    await titleShown(page);
    server.release();
    await startPrompt(page, 90);
  },
  async refused(page, server) {
    await stageButton(page);
    await clickAt(page, 570, 520);
    await page.waitForFunction(() => Module.tessarine.downloads.failed, {timeout: 15000});
    await expectBand(page, 'download failed');
    await titleShown(page);
    server.refuse = false;
    await clickAt(page, 570, 520);
    await startPrompt(page, 90);
  },

  // "Add a picture" opens the page's file chooser, for PNG and JPEG and several files; a cancelled one
  // changes nothing and the tile opens it again; a second press while one is open opens no other.
  // Chosen files show as tiles, newest first, and are still there after a reload.
  async chooser(page) {
    await titleShown(page);
    await allDownloaded(page);
    await openPictures(page);
    await page.evaluate(() => {
      window.chooserOpens = 0;
      const click = HTMLInputElement.prototype.click;
      HTMLInputElement.prototype.click = function () { window.chooserOpens++; return click.call(this); };
    });
    let [chooser] = await Promise.all([page.waitForFileChooser({timeout: 10000}), clickAt(page, 312, 308)]);
    if (!chooser.isMultiple()) throw new Error('the chooser takes one file only');
    const accept = await page.evaluate(() => document.getElementById('tessarine-chooser').accept);
    if (!/image\/png/.test(accept) || !/image\/jpeg/.test(accept)) throw new Error(`the chooser accepts ${accept}`);
    await chooser.cancel();
    await sleep(300);
    [chooser] = await Promise.all([page.waitForFileChooser({timeout: 10000}), clickAt(page, 312, 308)]);
    await clickAt(page, 312, 308);
    await sleep(500);
    const opens = await page.evaluate(() => window.chooserOpens);
    if (opens !== 2) throw new Error(`${opens} choosers were opened for three presses, one of them while open`);
    const red = [200, 50, 40];
    const teal = [30, 150, 140];
    await chooser.accept([flatPhoto(path.join(tmp, 'red.jpg'), [1600, 1200], red),
                          flatPhoto(path.join(tmp, 'teal.png'), [1280, 720], teal)]);
    await expectTile(page, 1, teal, 'the newest chosen picture');
    await expectTile(page, 2, red, 'the first chosen picture');
    await sleep(1500);  // the write-through to IndexedDB
    await page.reload();
    await firstFrame(page);
    await titleShown(page);
    await allDownloaded(page);
    await openPictures(page);
    await expectTile(page, 1, teal, 'after a reload');
    await expectTile(page, 2, red, 'after a reload');
  },

  // Without the browser's storage the chosen picture still plays its part this time, said once.
  async nostorage(page, server, warnings) {
    await titleShown(page);
    await allDownloaded(page);
    await openPictures(page);
    const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 10000}), clickAt(page, 312, 308)]);
    const blue = [40, 70, 210];
    await chooser.accept([flatPhoto(path.join(tmp, 'blue.jpg'), [1200, 900], blue)]);
    await expectTile(page, 1, blue, 'a picture chosen without storage');
    const said = warnings.filter((w) => /storage cannot be used/.test(w));
    if (said.length !== 1) throw new Error(`${said.length} lines about the storage: ${said.join(' | ')}`);
  },

  // A hidden tab pauses the stage, as focus loss does.
  async hidden(page) {
    await stageButton(page);
    await allDownloaded(page);
    await clickAt(page, 570, 520);
    await startPrompt(page);
    await clickAt(page, 960, 700);
    await sleep(500);
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
      Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await expectScreen(page, 'paused', ['picture', asset('paused.png'), 540, 427]);
    const moved = await changedPixels(page, [0, 0, 1920, 1000], 500);
    if (moved > 0) throw new Error(`the paused stage still changes (${moved} pixels)`);
  },
};

Object.assign(cases, needCases, decodeCases);
const helpers = {asset, expectScreen, stageButton, startPrompt, titleShown};

const setups = {
  downloads: (server) => { server.held = true; },
  refused: (server) => { server.refuse = true; },
};
// Cases that need the page changed before it loads.
const pageSetups = {
  // A browser that refuses IndexedDB (as some do in private windows).
  nostorage: (page) => page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', {configurable: true, get: () => { throw new Error('refused'); }});
  }),
};
Object.assign(pageSetups, decodePageSetups, needPageSetups);

const browser = await launch(nodeDir);
let failed = 0;
for (const [name, run] of Object.entries(cases)) {
  if (only.length && !only.includes(name)) continue;
  const server = await serve(site);
  (setups[name] || (() => {}))(server);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  const warnings = [];
  await (pageSetups[name] || (() => {}))(page);
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'warn' || m.type() === 'warning') warnings.push(m.text());
    // The refused downloads show as failed loads in the console, as they should.
    if (m.type() === 'error' && !(['refused', 'titleretry'].includes(name) && /Failed to load resource/.test(m.text()))) errors.push(m.text());
  });
  const t0 = Date.now();
  try {
    await page.goto(server.url);
    await firstFrame(page);
    await run(page, server, warnings, helpers);
    if (errors.length) throw new Error('page errors: ' + errors.join(' | '));
    console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${name}: ${e.message}`);
    fs.writeFileSync(path.join(tmp, `fail-${name}.png`), await canvasPng(page).catch(() => Buffer.alloc(0)));
  }
  await context.close();
  await server.close();
}
await browser.close();
process.exit(failed ? 1 : 0);
