#!/usr/bin/python3
"""Compares a screenshot of the game window with the game's own pictures.

The window shows the 1920 x 1080 logical screen scaled uniformly and centred; every check scales the
asset the same way and compares mean colours over the asset's opaque pixels, so the drawing filter and
JPEG noise do not matter.

  screen_check.py frame SHOT ASSET FRAMES X Y EXPECTED
      the sprite cut from ASSET into FRAMES columns, drawn at logical (X, Y), shows frame EXPECTED
  screen_check.py picture SHOT ASSET [X Y]
      ASSET is drawn whole at logical (X, Y) (default 0, 0), judged on its opaque pixels
  screen_check.py region SHOT ASSET X Y W H
      the part (X, Y, W, H) of the full-screen picture ASSET is on screen there, where nothing covers it
  screen_check.py best SHOT EXPECTED ASSET...
      of the full-screen pictures ASSET..., the one numbered EXPECTED (from 0) is on screen
Exit status 0 when the check holds; the measured differences are printed.
"""
import sys

import numpy as np
from PIL import Image

# Mean absolute difference per channel (0..255) under which two regions count as the same picture.
LIMIT = 18.0


def window_scale(shot):
    w, h = shot.size
    s = min(w / 1920, h / 1080)
    return s, (w - 1920 * s) / 2, (h - 1080 * s) / 2


def difference(shot, picture, lx, ly):
    """Mean colour difference between `picture` drawn at logical (lx, ly) and the screenshot."""
    s, mx, my = window_scale(shot)
    w = max(1, round(picture.width * s))
    h = max(1, round(picture.height * s))
    scaled = np.asarray(picture.convert("RGBA").resize((w, h), Image.BILINEAR), dtype=np.float64)
    left = round(mx + lx * s)
    top = round(my + ly * s)
    region = np.asarray(shot.convert("RGB"), dtype=np.float64)[top:top + h, left:left + w]
    scaled = scaled[:region.shape[0], :region.shape[1]]
    # Opaque pixels away from the edges, where scaling mixes in what lies around.
    mask = scaled[:, :, 3] >= 255
    mask[:2, :] = mask[-2:, :] = False
    mask[:, :2] = mask[:, -2:] = False
    # Mean colours of 4 x 4 blocks that are opaque throughout: fine detail (mosaic seams, JPEG noise)
    # drawn with another filter averages out.
    b = 4
    h4, w4 = (region.shape[0] // b) * b, (region.shape[1] // b) * b
    if h4 == 0 or w4 == 0:
        return 255.0

    def blocks(a):
        a = a[:h4, :w4]
        return a.reshape(h4 // b, b, w4 // b, b, *a.shape[2:]).mean(axis=(1, 3))

    solid = blocks(mask.astype(np.float64)) >= 1.0
    if solid.sum() < 4:
        return 255.0
    return float(np.abs(blocks(region)[solid] - blocks(scaled[:, :, :3])[solid]).mean())


def main(argv):
    kind, shot_path, asset = argv[1], argv[2], argv[3]
    shot = Image.open(shot_path)
    if kind == "best":
        expected = int(argv[3])
        diffs = [difference(shot, Image.open(a), 0, 0) for a in argv[4:]]
        print("picture diffs:", " ".join(f"{d:.1f}" for d in diffs))
        best = min(range(len(diffs)), key=lambda i: diffs[i])
        return 0 if best == expected and diffs[expected] < LIMIT else 1
    picture = Image.open(asset)
    if kind == "frame":
        frames, lx, ly, expected = (int(v) for v in argv[4:8])
        fw = picture.width // frames
        diffs = [difference(shot, picture.crop((i * fw, 0, (i + 1) * fw, picture.height)), lx, ly)
                 for i in range(frames)]
        print("frame diffs:", " ".join(f"{d:.1f}" for d in diffs))
        best = min(range(frames), key=lambda i: diffs[i])
        return 0 if best == expected and diffs[expected] < LIMIT else 1
    if kind == "picture":
        lx, ly = (int(v) for v in argv[4:6]) if len(argv) > 4 else (0, 0)
        d = difference(shot, picture, lx, ly)
        print(f"picture diff: {d:.1f}")
        return 0 if d < LIMIT else 1
    if kind == "region":
        lx, ly, w, h = (int(v) for v in argv[4:8])
        d = difference(shot, picture.crop((lx, ly, lx + w, ly + h)), lx, ly)
        print(f"region diff: {d:.1f}")
        return 0 if d < LIMIT else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
