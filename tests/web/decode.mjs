// Browser cases for the page's own decoding of a stage's pictures (run.mjs runs them with its own):
// the pixels the browser gives the game, and the stage started on them.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import zlib from 'node:zlib';

import {clickAt} from './lib.mjs';

// The straight RGBA pixels of a PNG as stored: 8-bit RGBA or a palette of 1 to 8 bits (with its
// transparency), not interlaced: what the game's pictures are.
export function readPng(file) {
  const d = fs.readFileSync(file);
  let at = 8;
  let header = null;
  let palette = null;
  let alphas = null;
  const data = [];
  while (at < d.length) {
    const length = d.readUInt32BE(at);
    const type = d.toString('latin1', at + 4, at + 8);
    const body = d.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12]};
    if (type === 'PLTE') palette = body;
    if (type === 'tRNS') alphas = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const {width, height, depth, colour, interlace} = header;
  if (interlace || !((colour === 6 && depth === 8) || colour === 3)) throw new Error(`${file}: a PNG kind this reader leaves out`);
  const bpp = colour === 6 ? 4 : 1;  // bytes a pixel for the filters (at least one)
  const stride = Math.ceil(width * (colour === 6 ? 32 : depth) / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      rows[y * stride + x] = (line[x] + [0, a, b, (a + b) >> 1, paeth][filter]) & 255;
    }
  }
  if (colour === 6) return {width, height, rgba: rows};
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const bit = x * depth;
      const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
      const o = (y * width + x) * 4;
      palette.copy(rgba, o, index * 3, index * 3 + 3);
      rgba[o + 3] = alphas && index < alphas.length ? alphas[index] : 255;
    }
  }
  return {width, height, rgba};
}

const stages = ['01', '02', '03', '04', '05', '06'];

// The differences between decoded RGBA pixels and the file's as stored: pixels of another alpha, and
// opaque ones of another colour (partly transparent ones may differ by a step in the browser's canvas).
function pngDifferences(name, got, want) {
  if (got.width !== want.width || got.height !== want.height) {
    return `${name}: ${got.width} x ${got.height}, not ${want.width} x ${want.height}`;
  }
  let alpha = 0;
  let colour = 0;
  for (let i = 0; i < want.rgba.length; i += 4) {
    if (got.rgba[i + 3] !== want.rgba[i + 3]) alpha++;
    else if (want.rgba[i + 3] === 255 && got.rgba.compare(want.rgba, i, i + 3, i, i + 3) !== 0) colour++;
  }
  return alpha || colour ? `${name}: ${alpha} pixels of another alpha, ${colour} opaque ones of another colour` : '';
}

// A JPEG's RGB pixels as Pillow decodes it (libjpeg-turbo, as the browser's decoder).
function readJpeg(file) {
  const out = execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
sys.stdout.write("%d %d\\n" % im.size)
sys.stdout.flush()
sys.stdout.buffer.write(im.tobytes())`, file], {maxBuffer: 64 << 20});
  const end = out.indexOf(10);
  const [width, height] = out.subarray(0, end).toString().split(' ').map(Number);
  return {width, height, rgb: out.subarray(end + 1)};
}

// The title's pictures as the title draws them, and what they are.
const titlePictures = [
  'title_back_image.jpg', 'title_image.png', ...stages.map((s) => `${s}/menu.jpg`), 'title_album_icon.png',
  'winsow_size_button.png', 'title_pictures_button.png',
];

export const decodeCases = {
  // The page's decoder against the files as stored, for every stage's foreground (its alpha makes the
  // blocks, so it must be exact, or replays would no longer play the same) and the pieces every stage
  // shares: the same size, the same alpha in every pixel, the same colour in every opaque pixel.
  async decodedpixels(page, server, warnings, {asset}) {
    const pictures = [...stages.map((s) => `${s}/game_front_image.png`), 'boll_image.png', 'panel_image.png',
                      'start_button.png', 'life_image.png', 'paused.png'];
    for (const name of pictures) {
      const got = await page.evaluate(async (path) => {
        const url = Module.tessarineFiles.find((f) => f[0] === path)[1];
        const picture = await Module.tessarine.decodePicture(await (await fetch(url)).arrayBuffer());
        let text = '';
        for (let i = 0; i < picture.rgba.length; i += 0x8000) text += String.fromCharCode(...picture.rgba.subarray(i, i + 0x8000));
        return {width: picture.width, height: picture.height, rgba: btoa(text)};
      }, 'assets/' + name);
      const wrong = pngDifferences(name, {...got, rgba: Buffer.from(got.rgba, 'base64')}, readPng(asset(name)));
      if (wrong) throw new Error(wrong);
    }
  },

  // The title's pictures come to the game decoded by the page, fetched beside the code: every one of
  // them is taken from the page (the locked stages' buttons share one file), the PNGs with the alpha
  // and opaque colours of the files, the JPEGs opaque with the colours Pillow decodes (the same
  // library; a step or two of leeway for another IDCT), each picture its own (no button with another's).
  async decodedtitle(page, server, warnings, {asset, titleShown}) {
    await titleShown(page);
    const paths = titlePictures.map((name) => 'assets/' + name);
    const missing = await page.evaluate((paths) => paths.filter((p) => !window.taken[p]), paths);
    if (missing.length) throw new Error(`the game decoded these itself: ${missing.join(' ')}`);
    for (const name of titlePictures) {
      const got = await page.evaluate((path) => {
        const picture = window.taken[path];
        let text = '';
        for (let i = 0; i < picture.rgba.length; i += 0x8000) text += String.fromCharCode(...picture.rgba.subarray(i, i + 0x8000));
        return {width: picture.width, height: picture.height, rgba: btoa(text)};
      }, 'assets/' + name);
      const rgba = Buffer.from(got.rgba, 'base64');
      if (name.endsWith('.png')) {
        const wrong = pngDifferences(name, {...got, rgba}, readPng(asset(name)));
        if (wrong) throw new Error(wrong);
        continue;
      }
      const want = readJpeg(asset(name));
      if (got.width !== want.width || got.height !== want.height) {
        throw new Error(`${name}: ${got.width} x ${got.height}, not ${want.width} x ${want.height}`);
      }
      let off = 0;
      let clear = 0;
      for (let i = 0, j = 0; j < want.rgb.length; i += 4, j += 3) {
        if (Math.max(...[0, 1, 2].map((c) => Math.abs(rgba[i + c] - want.rgb[j + c]))) > 2) off++;
        if (rgba[i + 3] !== 255) clear++;
      }
      if (off || clear) throw new Error(`${name}: ${off} pixels off by more than 2 in a colour, ${clear} not opaque`);
    }
  },

  // Stage 01 from the title: the game takes its background, foreground and pieces from the page's
  // decoder, and the stage starts.
  async decodedstage(page, server, warnings, {stageButton, startPrompt}) {
    await stageButton(page);
    await page.evaluate(() => {
      const t = Module.tessarine;
      window.taken = [];
      const take = t.takeDecoded;
      t.takeDecoded = (path, at) => { window.taken.push(path); take(path, at); };
    });
    await clickAt(page, 570, 520);
    await startPrompt(page, 30);
    const taken = await page.evaluate(() => window.taken);
    for (const path of ['assets/01/game_back_image.jpg', 'assets/01/game_front_image.png', 'assets/boll_image.png']) {
      if (!taken.includes(path)) throw new Error(`the game decoded ${path} itself (taken from the page: ${taken.join(' ')})`);
    }
  },

  // A browser without OffscreenCanvas, or a page whose policy forbids the decoder's worker: the game
  // decodes the title and the stage itself, and both show as before.
  async nodecoder(page, server, warnings, {asset, expectScreen, startPrompt, stageButton, titleShown}) {
    await titleShown(page);
    await expectScreen(page, 'title picture', ['frame', asset('title_image.png'), 2, 360, 20, 1]);
    await stageButton(page);
    await clickAt(page, 570, 520);
    await startPrompt(page, 30);
  },
};

decodeCases.noworker = decodeCases.nodecoder;

// Cases that need the page changed before it loads.
export const decodePageSetups = {
  nodecoder: (page) => page.evaluateOnNewDocument(() => { delete window.OffscreenCanvas; }),
  noworker: (page) => page.evaluateOnNewDocument(() => {
    window.Worker = function () { throw new DOMException('refused by the page\'s policy', 'SecurityError'); };
  }),
  // The pictures the game takes from the page, copied as it takes them (before its code runs).
  decodedtitle: (page) => page.evaluateOnNewDocument(() => {
    window.taken = {};
    const hook = setInterval(() => {
      const t = window.Module && Module.tessarine;
      if (!t || !t.takeDecoded) return;
      clearInterval(hook);
      const size = t.decodedSize;
      const take = t.takeDecoded;
      const sizes = {};
      t.decodedSize = (path, at) => {
        size(path, at);
        sizes[path] = [HEAP32[at >> 2], HEAP32[(at >> 2) + 1]];
      };
      t.takeDecoded = (path, at) => {
        take(path, at);
        const [width, height] = sizes[path];
        window.taken[path] = {width, height, rgba: HEAPU8.slice(at, at + width * height * 4)};
      };
    }, 1);
  }),
};
