// See web_saves.sh. Prints figures; asserts nothing.
import fs from 'node:fs';
import path from 'node:path';

import {firstVisit, launchProfile, records, saveThenEnd, startServer, storedRecord} from '../tests/web/app_lib.mjs';

const [nodeDir, tmp, ...sites] = process.argv.slice(2);
const trials = Number(process.env.SAVE_TRIALS || 30);
const longest = Number(process.env.SAVE_DELAY_MS || 30);
// The same delays for every release: a small linear congruential generator, seeded.
let seed = 2026;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const delays = Array.from({length: trials}, () => Math.floor(random() * (longest + 1)));

console.log(`${trials} trials per row: the debug chord writes the save on the title, then after 0-${longest} ms ` +
            '(the same delays on every row) the tab is closed or the browser killed; the next visit reads the record');
console.log('release                          end    new kept  old kept  broken');
for (const site of sites) {
  for (const how of (process.env.SAVE_ENDS || 'close,kill').split(',')) {
    const profile = fs.mkdtempSync(path.join(tmp, 'profile-'));
    const server = await startServer(site);
    let browser = await launchProfile(nodeDir, profile);
    await firstVisit(browser, server.url);
    let record = await storedRecord(browser, server.url);
    const count = {kept: 0, old: 0, broken: 0};
    const lost = [];
    for (const delay of delays) {
      const next = record === records.full ? 'empty' : 'full';
      await saveThenEnd(browser, server.url, next, delay, how);
      if (how === 'kill') browser = await launchProfile(nodeDir, profile);
      const got = await storedRecord(browser, server.url);
      if (got === records[next]) count.kept++;
      else if (got === record) count.old++;
      else count.broken++;
      if (got !== records[next]) lost.push(delay);
      record = got;
    }
    await browser.close().catch(() => {});
    await server.stop();
    const name = path.basename(path.dirname(site)).padEnd(32);
    console.log(`${name} ${how.padEnd(6)} ${String(count.kept).padStart(8)}  ${String(count.old).padStart(8)}  ` +
                `${String(count.broken).padStart(6)}` + (lost.length ? `   not kept at ${lost.join(', ')} ms` : ''));
  }
}
