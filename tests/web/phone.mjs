// The web release on an emulated phone, played by touch only: node phone.mjs <site folder> <node packages
// folder> <temp folder>. Touches go through the DevTools protocol (Input.dispatchTouchEvent), as a
// phone's touch screen delivers them. Screenshots of the page (landscape stage, pause, the portrait
// hint) are left in the temp folder, or in $TESSARINE_PHONE_SHOTS when set; TESSARINE_PHONE_CPU=N slows
// the CPU down N times.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {canvasPixels, canvasPng, changedPixels, firstFrame, launch, pagePoint, screenChecker, serve, sleep} from './lib.mjs';

const [site, nodeDir, tmp] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const asset = (name) => path.join(here, '../../assets', name);
const shots = process.env.TESSARINE_PHONE_SHOTS || tmp;
fs.mkdirSync(shots, {recursive: true});

const landscape = {width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};
const portrait = {...landscape, width: 412, height: 915};
const phoneAgent = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
                   'Chrome/126.0.0.0 Mobile Safari/537.36';

const expectScreen = screenChecker(tmp, 'phone-');
const startPrompt = (page) => expectScreen(page, 'start prompt for touch', ['picture', asset('start_touch.png'), 540, 427]);
const pausedBanner = (page) => expectScreen(page, 'paused for touch', ['picture', asset('paused_touch.png'), 540, 427]);

// Touches in CSS pixels of the page; each point is [x, y].
function fingers(cdp) {
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({x, y, id, radiusX: 4, radiusY: 4, force: 1})),
  });
  return {
    async tap([x, y], ms = 60) {
      await send('touchStart', [[x, y]]);
      await sleep(ms);
      await send('touchEnd', []);
    },
    async drag(from, to, ms = 500, steps = 20) {
      await send('touchStart', [from]);
      for (let i = 1; i <= steps; ++i) {
        await sleep(ms / steps);
        await send('touchMove', [[from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps]]);
      }
      await send('touchEnd', []);
    },
    // Two fingers that spread from `centre`, `from` to `to` CSS pixels apart.
    async pinch([cx, cy], from, to, steps = 10) {
      const at = (d) => [[cx, cy - d / 2], [cx, cy + d / 2]];
      await send('touchStart', at(from));
      for (let i = 1; i <= steps; ++i) {
        await sleep(20);
        await send('touchMove', at(from + (to - from) * i / steps));
      }
      await send('touchEnd', []);
    },
    async press([x, y], ms) {
      await send('touchStart', [[x, y]]);
      await sleep(ms);
      await send('touchEnd', []);
    },
  };
}

const scale = (page) => page.evaluate(() => window.visualViewport.scale);
async function expectScale1(page, what) {
  await sleep(300);
  const s = await scale(page);
  if (s !== 1) throw new Error(`${what}: the page zoomed to ${s}`);
}

const browser = await launch(nodeDir);
const server = await serve(site);
const context = await browser.createBrowserContext();
const page = await context.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));
page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
let failed = false;
try {
  await page.setUserAgent(phoneAgent);
  await page.setViewport(landscape);
  const cdp = await page.createCDPSession();
  // TESSARINE_PHONE_CPU=4 plays it as a slow phone would (the CPU slowed down that many times).
  if (process.env.TESSARINE_PHONE_CPU) {
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: Number(process.env.TESSARINE_PHONE_CPU)});
  }
  const touch = fingers(cdp);
  await page.goto(server.url);
  await firstFrame(page);
  await expectScreen(page, 'title', ['region', asset('title_back_image.jpg'), 1600, 20, 300, 440]);
  await page.waitForFunction(() => Module.tessarine.downloads.done === Module.tessarine.downloads.total,
                             {timeout: 120000});
  const at = (x, y) => pagePoint(page, x, y);

  // Tap targets: the page's button is at least 44 x 44 CSS pixels.
  const box = await page.evaluate(() => {
    const r = document.getElementById('picture').getBoundingClientRect();
    return [r.width, r.height];
  });
  if (box[0] < 44 || box[1] < 44) throw new Error(`the picture button is ${box[0]} x ${box[1]} CSS pixels`);
  // A long press on it opens no chooser (and no menu); a tap does.
  await page.evaluate(() => {
    window.chooserOpens = 0;
    const click = HTMLInputElement.prototype.click;
    HTMLInputElement.prototype.click = function () { window.chooserOpens++; return click.call(this); };
  });
  const buttonCentre = await page.evaluate(() => {
    const r = document.getElementById('picture').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await touch.press(buttonCentre, 900);
  await sleep(300);
  if (await page.evaluate(() => window.chooserOpens) !== 0) throw new Error('a long press opened the file chooser');
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 10000}), touch.tap(buttonCentre)]);
  await chooser.cancel();

  // A pinch anywhere leaves the page at scale 1: on the black band, on the title.
  const bandX = (await at(0, 0))[0] / 2;
  if (bandX < 20) throw new Error(`no black bands beside the game (${bandX})`);
  await touch.pinch([bandX, 206], 40, 300);
  await expectScale1(page, 'a pinch on the band');
  await touch.pinch(await at(1700, 560), 40, 300);
  await expectScale1(page, 'a pinch on the title');
  await sleep(300);
  await expectScreen(page, 'still the title after a pinch', ['region', asset('title_back_image.jpg'), 1600, 20, 300, 440]);

  // "Your pictures" by a tap, whose "Add a picture" opens the page's chooser for a tap too; a tap just
  // above "Back to Title" (inside its touch area, outside what it shows) returns to the title.
  await touch.tap(await at(1716, 912));
  await expectScreen(page, 'Your pictures', ['picture', asset('pictures_title_image.png'), 560, 24]);
  const [added] = await Promise.all([page.waitForFileChooser({timeout: 10000}), touch.tap(await at(312, 308))]);
  await added.cancel();
  await sleep(500);
  await touch.tap(await at(220, 976 - 12));
  await expectScreen(page, 'title again', ['region', asset('title_back_image.jpg'), 1600, 20, 300, 440]);

  // Stage 01 by a tap.
  await touch.tap(await at(570, 520));
  await startPrompt(page);
  // A drag steers the paddle and does not launch: the prompt stays, and the paddle follows.
  const bottom = [0, 1038, 1920, 42];
  const before = await canvasPixels(page, ...bottom);
  await touch.drag(await at(1500, 700), await at(300, 700), 600);
  await sleep(300);
  await startPrompt(page);
  const after = await canvasPixels(page, ...bottom);
  let changed = 0;
  for (let i = 0; i < before.length; i += 4) if (Math.abs(before[i] - after[i]) + Math.abs(before[i + 1] - after[i + 1]) > 80) changed++;
  if (changed < 500) throw new Error(`the paddle did not follow the drag (${changed} pixels changed)`);
  await page.screenshot({path: path.join(shots, 'phone-landscape-stage.png')});
  // A tap launches.
  await touch.tap(await at(960, 500));
  await sleep(600);
  let moved = await changedPixels(page, [0, 0, 1920, 1000], 300);
  if (moved < 20) throw new Error(`the ball does not move after the tap (${moved} pixels changed)`);
  await page.screenshot({path: path.join(shots, 'phone-landscape-play.png')});

  // The pause button pauses; the banner speaks of tapping; a tap plays on.
  await touch.tap(await at(1664, 56));
  await pausedBanner(page);
  moved = await changedPixels(page, [0, 0, 1920, 1000], 500);
  if (moved > 0) throw new Error(`the paused stage still changes (${moved} pixels)`);
  await page.screenshot({path: path.join(shots, 'phone-paused.png')});
  await touch.tap(await at(1664, 56));
  await sleep(400);
  moved = await changedPixels(page, [0, 0, 1920, 1000], 300);
  if (moved < 20) throw new Error(`the stage does not play on after the tap (${moved} pixels changed)`);

  // Upright: the "turn your phone" picture covers the game and the stage pauses; turned back, it waits
  // paused where it was.
  await page.setViewport(portrait);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display !== 'none',
                             {timeout: 5000});
  await sleep(300);
  await page.screenshot({path: path.join(shots, 'phone-portrait-hint.png')});
  await touch.pinch([206, 700], 40, 300);
  await expectScale1(page, 'a pinch on the portrait hint');
  await page.setViewport(landscape);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'none',
                             {timeout: 5000});
  await pausedBanner(page);
  await touch.tap(await at(960, 300));
  await sleep(400);
  moved = await changedPixels(page, [0, 0, 1920, 1000], 300);
  if (moved < 20) throw new Error(`the stage does not play on after turning back (${moved} pixels changed)`);
  await expectScale1(page, 'the end');
  if (errors.length) throw new Error('page errors: ' + errors.join(' | '));
  console.log(`ok   phone (screenshots in ${shots})`);
} catch (e) {
  failed = true;
  console.log(`FAIL phone: ${e.message}`);
  fs.writeFileSync(path.join(tmp, 'fail-phone.png'), await canvasPng(page).catch(() => Buffer.alloc(0)));
  await page.screenshot({path: path.join(shots, 'fail-phone-page.png')}).catch(() => {});
}
await context.close();
await server.close();
await browser.close();
process.exit(failed ? 1 : 0);
