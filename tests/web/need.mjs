// Browser cases for downloads by need: what a screen needs comes before the rest (run.mjs runs them
// with its own).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {clickAt, sleep} from './lib.mjs';

// The title background's name in the release: 16 hex digits of its content's hash.
const titleBackground = crypto.createHash('sha256').update(fs.readFileSync(path.join(
    path.dirname(fileURLToPath(import.meta.url)), '../../assets/title_back_image.jpg'))).digest('hex').slice(0, 16);

// The page's state of `files` (0 here, 1 coming, 2 failed).
const fileState = (page, files) => page.evaluate((joined) => Module.tessarine.fileState(joined), files.join('\n'));

export const needCases = {
  // On a line too slow for the background to finish (4 Mbit/s: the game's 29 MB take about a minute),
  // stage 05 (whose files come last but one in the background's order) clicked at once starts when
  // its own pictures are in, and its music follows.
  async slowline(page, server, warnings, {asset, expectScreen, stageButton, startPrompt}) {
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    // The page's files go through its service worker, whose own fetches the page's line emulation
    // does not slow down: the page fetches them itself here.
    await cdp.send('Network.setBypassServiceWorker', {bypass: true});
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 40, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8});
    await stageButton(page);
    await expectScreen(page, 'stage 05 button', ['frame', asset('05/menu.jpg'), 4, 780, 710, 0]);
    const t0 = Date.now();
    const before = server.log.length;
    await clickAt(page, 950, 880);
    await startPrompt(page, 30);
    const seconds = (Date.now() - t0) / 1000;
    const {done, total} = await page.evaluate(() => Module.tessarine.downloads);
    if (done > total / 2) throw new Error(`${done} of ${total} files were in before stage 05 started (after ${seconds} s)`);
    // From the click on, nothing of the other stages or the album was asked for (the title's music and
    // the pieces every stage shares may be).
    const pathOf = await page.evaluate(() => Object.fromEntries(Module.tessarineFiles.map((f) => ['/' + f[1], f[0]])));
    const fetched = server.log.slice(before).filter((url) => pathOf[url]).map((url) => pathOf[url]);
    fetched.splice(0, fetched.findIndex((p) => p.startsWith('assets/05/')));  // in flight when the click came
    const strays = fetched.filter((p) => /^assets\/(0[12346]\/|album_)/.test(p));
    if (strays.length) throw new Error(`fetched before stage 05 started: ${strays.join(' ')}`);
    for (const end = Date.now() + 30000; await fileState(page, ['assets/05/game_bgm.mp3']) !== 0;) {
      if (Date.now() > end) throw new Error('the stage\'s music did not follow its pictures');
      await sleep(300);
    }
    await expectScreen(page, 'stage 05 still shown', ['picture', asset('start_button.png'), 540, 427]);
  },

  // The title's background fails to come the first time: the page fetches it again by itself (the
  // game has nothing on screen to press meanwhile), and the title shows with it.
  async titleretry(page, server, warnings, {titleShown}) {
    await titleShown(page);
    if (!warnings.some((w) => /download failed/.test(w))) throw new Error('the refused title picture was not noticed');
  },

  // A file the game asks for before its first frame (as its first screen would) is fetched then, not
  // held back with the background until the title shows.
  async askedfirst(page) {
    await page.waitForFunction(() => Module.tessarine.fileState('assets/03/game_back_image.jpg') === 0, {timeout: 30000});
    const {started, first} = await page.evaluate(() => ({
      started: performance.getEntriesByType('resource').filter((e) => e.name.endsWith(window.askedUrl)).map((e) => e.startTime),
      first: Module.tessarine.firstFrameAt,
    }));
    if (!started.length || started[0] > first) {
      throw new Error(`asked before the first frame (${first.toFixed(0)} ms), fetched at ${started.map((t) => t.toFixed(0))}`);
    }
  },
};

// Cases that need the page changed before it loads.
export const needPageSetups = {
  askedfirst: (page) => page.evaluateOnNewDocument(() => {
    const hook = setInterval(() => {
      const t = window.Module && Module.tessarine;
      if (!t || !t.want) return;
      clearInterval(hook);
      window.askedUrl = Module.tessarineFiles.find((f) => f[0] === 'assets/03/game_back_image.jpg')[1];
      t.want('assets/03/game_back_image.jpg\n');
    }, 1);
  }),
  titleretry: async (page) => {
    await page.setRequestInterception(true);
    let refused = false;
    page.on('request', (request) => {
      if (!refused && request.url().endsWith(`/title/${titleBackground}.jpg`)) {
        refused = true;
        request.abort();
      } else {
        request.continue();
      }
    });
  },
};
