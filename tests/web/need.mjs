// Browser cases for downloads by need: what a screen needs comes before the rest (run.mjs runs them
// with its own).
import {clickAt, sleep} from './lib.mjs';

// The page's state of `files` (0 here, 1 coming, 2 failed).
const fileState = (page, files) => page.evaluate((joined) => Module.tessarine.fileState(joined), files.join('\n'));

export const needCases = {
  // On a line too slow for the background to finish (4 Mbit/s: the other stages' 25 MB take over
  // 50 s), stage 01 clicked at once starts when its own pictures are in, and its music follows.
  async slowline(page, server, warnings, {asset, expectScreen, stageButton, startPrompt}) {
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 40, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8});
    await stageButton(page);
    const t0 = Date.now();
    await clickAt(page, 570, 520);
    await startPrompt(page, 30);
    const seconds = (Date.now() - t0) / 1000;
    const {done, total} = await page.evaluate(() => Module.tessarine.downloads);
    if (done > total / 3) throw new Error(`${done} of ${total} files were in before stage 01 started (after ${seconds} s)`);
    // Nothing of the other stages or the album was asked for before (the title's music may be).
    const pathOf = await page.evaluate(() => Object.fromEntries(Module.tessarineFiles.map((f) => ['/' + f[1], f[0]])));
    const fetched = server.log.filter((url) => pathOf[url]).map((url) => pathOf[url]);
    const strays = fetched.filter((p) => p !== 'assets/title_bgm.mp3' && !p.startsWith('assets/01/'));
    if (strays.length) throw new Error(`fetched before stage 01 started: ${strays.join(' ')}`);
    for (const end = Date.now() + 30000; await fileState(page, ['assets/01/game_bgm.mp3']) !== 0;) {
      if (Date.now() > end) throw new Error('the stage\'s music did not follow its pictures');
      await sleep(300);
    }
    await expectScreen(page, 'stage 01 still shown', ['picture', asset('start_button.png'), 540, 427]);
  },
};
