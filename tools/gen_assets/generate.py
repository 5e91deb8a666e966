#!/usr/bin/python3
"""Generates every picture and sound of Tessarine into assets/, and docs/contact_sheet.png.

Run from anywhere: /usr/bin/python3 tools/gen_assets/generate.py [--only pictures|sounds|picture-stage] [--jobs N]
Everything is seeded, so two runs give byte-identical files.
"""

import argparse
import math
import os
import subprocess
import struct
import sys
import tempfile
import time
import wave
import zlib
from multiprocessing import Pool

import numpy as np
from PIL import Image, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import icon  # noqa: E402
import music  # noqa: E402
import scenes  # noqa: E402
import ui  # noqa: E402
from mosaic import mosaic, mosaic_alpha  # noqa: E402
import lettering  # noqa: E402
from paint import Canvas, font, hexcol as H, star_points  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
W, HGT = 1920, 1080
JPEG_QUALITY = 80
INSET = (989, 86, 1389, 486)

STAGE_CODES = ["01", "02", "03", "04", "05", "06"]
STAGE_NAMES = {"01": "Dawn Garden", "02": "Coral Sea", "03": "Moonlit Peaks", "04": "City of Lights",
               "05": "Autumn Wood", "06": "Star Rose"}


# --- file writers -----------------------------------------------------------------------------------


def out_path(rel):
    p = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    return p


def save_jpeg(rel, rgb):
    im = Image.fromarray(np.clip(np.rint(rgb), 0, 255).astype(np.uint8), "RGB")
    if im.width >= 1920:
        # Softens the grout joints by half a pixel: they look like set stone rather than drawn lines, and the
        # full-screen pictures come out about a sixth smaller.
        im = im.filter(ImageFilter.GaussianBlur(0.5))
    im.save(out_path(rel), "JPEG", quality=JPEG_QUALITY, optimize=True, progressive=False, subsampling=2)


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def save_rgba(rel, arr):
    """8-bit RGBA PNG with every row unfiltered: flat-coloured tiles still deflate well, and inflating
    without a per-row filter to undo is much faster for the game than Pillow's adaptive filtering."""
    px = np.clip(np.rint(arr), 0, 255).astype(np.uint8)
    h, w = px.shape[:2]
    rows = np.concatenate([np.zeros((h, 1), dtype=np.uint8), px.reshape(h, w * 4)], axis=1)
    png = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += _chunk(b"IDAT", zlib.compress(rows.tobytes(), 9)) + _chunk(b"IEND", b"")
    with open(out_path(rel), "wb") as f:
        f.write(png)


def save_palette(rel, arr, colors, bits):
    """Palette PNG with alpha through tRNS; alpha is made binary (0 or 255) before quantising."""
    a = np.clip(np.rint(arr), 0, 255).astype(np.uint8)
    alpha = a[..., 3] >= 128
    rgb = a[..., :3].copy()
    im = Image.fromarray(rgb, "RGB").quantize(colors - 1, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    idx = np.asarray(im, dtype=np.uint8) + 1
    idx[~alpha] = 0
    pal = [0, 0, 0] + im.getpalette()[: 3 * (colors - 1)]
    pal += [0] * (3 * colors - len(pal))
    out = Image.fromarray(idx, "P")
    out.putpalette(pal)
    out.save(out_path(rel), "PNG", bits=bits, transparency=0, compress_level=9)


# --- shared picture helpers ---------------------------------------------------------------------------


def jewel_mosaic(canvas, seed, cell=22, bevel=0.35):
    rgb, _, _ = mosaic(canvas.rgb(), cell=cell, seed=seed, grout=1.7, vary=0.05, bevel=bevel)
    return rgb


def add_rgba(base_rgb, layer):
    a = layer[..., 3:4] / 255.0
    return base_rgb * (1 - a) + layer[..., :3] * a


def paste_rgba(base_rgb, layer, x, y):
    h, w = layer.shape[:2]
    region = base_rgb[y:y + h, x:x + w]
    base_rgb[y:y + h, x:x + w] = add_rgba(region, layer)
    return base_rgb


def banner(w, h, text, sub, rng, face, text_col, size, sub_size=44):
    p = ui.plaque(w, h, rng, face=face, tile=14, gap=3, radius=36)
    t = ui.centered_text(w, h, text, size, text_col, stroke=4, dy=-28 if sub else 0)
    glow = ui.glow_layer(ui.text_mask(w, h, text, size, xy=(w / 2, h / 2 - (28 if sub else 0))), 14, H("#fff3b0"),
                         0.5)
    p = ui.over(p, glow)
    p = ui.over(p, t)
    if sub:
        p = ui.over(p, ui.centered_text(w, h, sub, sub_size, H("#f4ead0"), serif=False, stroke=2, dy=62))
    return p


# --- stage definitions ------------------------------------------------------------------------------


def fg_scene(code, rng):
    if code == "01":
        return scenes.flower_field(rng, sky=("#5fb8f0", "#c8ecff"), sun=(420, 200), sunflowers=6)
    if code == "02":
        return scenes.underwater(rng, fish=16)
    if code == "03":
        return scenes.mountains(rng, lake=False, stars=160)
    if code == "04":
        return scenes.city_night(rng, fireworks=4)
    if code == "05":
        return scenes.autumn(rng)
    return scenes.galaxy(rng, planets=4)


def bg_scene(code, rng, bird_frame=None):
    if code == "01":
        c = scenes.seaside(rng, birds=3)
        if bird_frame is not None:
            paint_inset_extra(c, bird_frame)
        return c
    if code == "02":
        return scenes.rose_window(rng, palette=("#0f4c81", "#1fb5c9", "#f2f2e0", "#2f8f6f", "#7bd3ea", "#f2b705"),
                                  petals=16, bg=("#062033", "#0b3b5c"))
    if code == "03":
        return scenes.autumn(rng, sky=("#ffe6a8", "#ffb36b", "#d06a8a"))
    if code == "04":
        return scenes.flower_field(rng, rainbow=True, sunflowers=5)
    if code == "05":
        return scenes.underwater(rng, water=("#1aa3a3", "#0b5e7a", "#05304a"), fish=20)
    return scenes.rose_window(rng, palette=("#f2b705", "#c8202f", "#1d3a8a", "#f6e7c1", "#7b2d8e", "#e86a17"),
                              petals=20, rings=11, bg=("#120a20", "#2a1240"))


def reward_scenes(code, rng):
    """The stage's reward pictures; stages 02 to 06 have two (the third repeats the second)."""
    if code == "01":
        return [scenes.seaside(rng, sky=("#e8f6ff", "#9fd4ff", "#3f86d6"), sea=("#1f8fc0", "#0b4a7a"),
                               sun=(1500, 160), lighthouse=False, birds=6),
                scenes.mountains(rng, sky=("#2a1f5a", "#e07aa0", "#ffd0a0"), moon=(500, 300), stars=60),
                scenes.rose_window(rng)]
    if code == "02":
        return [scenes.underwater(rng, water=("#3ab0d8", "#0c6a9a", "#063a5a"), fish=24),
                scenes.seaside(rng, sky=("#ffd08a", "#ff8a6a", "#402a6a"), sun=(960, 500), lighthouse=False,
                               boat=True, birds=8)]
    if code == "03":
        return [scenes.mountains(rng, sky=("#5aa0e8", "#a8d8ff", "#ffffff"),
                                 layers=("#6f8fb0", "#4f6f8f", "#2f4f5f", "#1f3f2f"), moon=(300, 180), stars=0),
                scenes.galaxy(rng, arms=("#6be3ff", "#a8ffcf", "#ffffff"), planets=2)]
    if code == "04":
        return [scenes.city_night(rng, sky=("#020310", "#101a4a", "#2a5a8a"), fireworks=9, moon=False),
                scenes.rose_window(rng, palette=("#ff5a6e", "#ffd34e", "#6effa8", "#6ec8ff", "#d68bff", "#1a1838"),
                                   petals=14)]
    if code == "05":
        return [scenes.autumn(rng, sky=("#fff0c0", "#ffc46b", "#6a8ad0"), leaves=("#ff6a1e", "#ffd216", "#d03a2a",
                                                                                   "#6fa31e")),
                scenes.flower_field(rng, sky=("#ffb0c8", "#ffe4ec"), hills=("#9ad07a", "#6fb05a", "#3f8a4a"),
                                    petals=("#ffffff", "#ff8ab0", "#ffd0e0", "#c8a0ff"), sunflowers=0)]
    return [scenes.galaxy(rng, base=("#020208", "#200830"), arms=("#ffd34e", "#ff6b6b", "#b46bff"), planets=4),
            scenes.city_night(rng, sky=("#0a0420", "#3a1a5a", "#ff8a6a"), fireworks=12)]


def paint_inset_extra(c, frame):
    """A dark swallow crossing the sun in the first stage's inset: wings up and to the left in frame 0,
    wings down and further right in frame 1, with the sun flaring."""
    x0, y0 = INSET[0], INSET[1]
    sx, sy = 1300, 420
    if frame == 1:
        c.glow(sx, sy, 190, H("#fff6c8"), 0.7)
        c.rays(sx, sy, 10, H("#fff0b0"), 0.3, r0=130, phase=0.3)
    bx, by = x0 + (170 if frame == 0 else 230), y0 + (190 if frame == 0 else 175)
    s = 1.6
    if frame == 0:
        wing = [(-135, -120), (-60, -52), (0, -8), (60, -52), (135, -120), (100, -40), (45, 22), (0, 30),
                (-45, 22), (-100, -40)]
    else:
        wing = [(-135, 110), (-95, 30), (-45, -4), (0, -6), (45, -4), (95, 30), (135, 110), (60, 60), (0, 32),
                (-60, 60)]
    c.polygon([(bx + x * s, by + y * s) for x, y in wing], H("#2a1f3d"))
    c.ellipse((bx - 34 * s, by - 6 * s, bx + 40 * s, by + 30 * s), H("#2a1f3d"))
    c.ellipse((bx - 20 * s, by + 8 * s, bx + 26 * s, by + 28 * s), H("#f4e6d8"))
    c.disc(bx + 46 * s, by + 4 * s, 17 * s, H("#2a1f3d"))
    c.polygon([(bx + 58 * s, by - 2 * s), (bx + 84 * s, by + 6 * s), (bx + 58 * s, by + 12 * s)], H("#f0a030"))
    c.polygon([(bx - 30 * s, by + 6 * s), (bx - 90 * s, by - 14 * s), (bx - 70 * s, by + 12 * s),
               (bx - 92 * s, by + 34 * s)], H("#2a1f3d"))
    c.disc(bx + 50 * s, by, 4 * s, H("#ffffff"))


def fg_alpha(code, rng):
    """The painted opacity of a stage foreground (1 = picture, 0 = see-through) and the crumb cells."""
    xs = np.arange(W, dtype=np.float32)
    ys = np.arange(HGT, dtype=np.float32)[:, None]
    # The picture stops about a third of the screen above the paddle, so a returning ball can be reached.
    base = {"01": 730, "02": 705, "03": 735, "04": 715, "05": 725, "06": 700}[code]
    ph = int(code) * 1.7
    edge = base + 38 * np.sin(xs * 0.006 + ph) + 20 * np.sin(xs * 0.017 + ph * 2)
    a = (ys < edge[None, :]).astype(np.float32)
    X, Y = np.meshgrid(xs, ys[:, 0])

    def hole_circle(cx, cy, r):
        return np.sqrt((X - cx) ** 2 + (Y - cy) ** 2) < r

    def hole_diamond(cx, cy, r):
        return np.abs(X - cx) + np.abs(Y - cy) < r

    def hole_star(cx, cy, r):
        ang = np.arctan2(Y - cy, X - cx)
        d = np.sqrt((X - cx) ** 2 + (Y - cy) ** 2)
        return d < r * (0.62 + 0.38 * np.cos(5 * (ang + math.pi / 2)))

    holes = {
        "01": [hole_circle(1189, 286, 312), hole_diamond(360, 520, 130)],
        "02": [hole_circle(420, 320, 170), hole_star(1460, 420, 230)],
        "03": [hole_diamond(960, 380, 220), hole_circle(330, 240, 120), hole_circle(1620, 260, 120)],
        "04": [hole_star(560, 360, 200), hole_star(1360, 360, 200)],
        "05": [hole_circle(960, 420, 250)],
        "06": [hole_star(960, 400, 300), hole_circle(260, 200, 110), hole_circle(1660, 200, 110)],
    }[code]
    for h in holes:
        a[h] = 0
    return a


FRAME_GILT = {"01": (226, 186, 92), "02": (120, 220, 230), "03": (200, 210, 240), "04": (240, 200, 90),
              "05": (230, 150, 60), "06": (220, 190, 255)}


def make_foreground(code, rng):
    c = fg_scene(code, rng)
    seed = 100 + int(code)
    rgb, labels, edge = mosaic(c.rgb(), cell=34, seed=seed, grout=2.2, vary=0.06, bevel=0.0,
                               grout_color=np.array([28, 24, 22], dtype=np.float32))
    painted = fg_alpha(code, rng)
    opaque = mosaic_alpha(painted, labels, edge, 2.2, keep=0.5)
    # A frame of lead and gilt along every cut edge, so each opening reads as a window in the panel.
    rgb = np.rint(rgb)
    near = ui.blur((~opaque).astype(np.float32), 7)
    gilt = opaque & (near > 0.015)
    lead = opaque & (near > 0.09)
    rgb[gilt] = np.array(FRAME_GILT[code], dtype=np.float32)
    rgb[lead] = np.array([34, 26, 22], dtype=np.float32)
    alpha = np.where(opaque, 255, 0).astype(np.float32)
    if code == "01":
        x0, y0, x1, y1 = INSET
        alpha[y0:y1, x0:x1] = 0
    # Loose chips: single small tesserae in see-through cells next to the picture; a cell holding a few
    # of them is "image parts" rather than a block.
    chip_rng = np.random.default_rng(500 + int(code))
    placed = 0
    order = [(r, cc) for r in range(17) for cc in range(30)]
    chip_rng.shuffle(order)
    for r, cc in order:
        y0, x0 = r * 64, cc * 64
        cell = alpha[y0:min(y0 + 64, HGT), x0:x0 + 64]
        if cell.max() > 0:
            continue
        # Needs an opaque neighbour so the chips look like they fell from the picture.
        ny0, ny1 = max(0, y0 - 64), min(HGT, y0 + 128)
        nx0, nx1 = max(0, x0 - 64), min(W, x0 + 128)
        if alpha[ny0:ny1, nx0:nx1].mean() < 0.25 * 255:
            continue
        if code == "01" and not (x0 + 64 <= INSET[0] or x0 >= INSET[2] or y0 >= INSET[3]):
            continue
        for k in range(int(chip_rng.integers(1, 4))):
            s = int(chip_rng.integers(9, 14))
            cy = y0 + int(chip_rng.integers(2, min(64, HGT - y0) - s - 2))
            cx = x0 + int(chip_rng.integers(2, 64 - s - 2))
            col = rgb[min(HGT - 1, max(0, y0 - 20)), x0 + 32] * (0.9 + 0.2 * chip_rng.random())
            rgb[cy:cy + s, cx:cx + s] = col
            alpha[cy:cy + s, cx:cx + s] = 255
        placed += 1
        if placed >= 14:
            break
    # Transparent pixels carry black, which keeps the file small.
    rgb[alpha == 0] = 0
    return np.concatenate([rgb, alpha[..., None]], axis=2), c


# --- stage pictures -------------------------------------------------------------------------------------


def stage_button_base(rgb_src, rng):
    """340x340 medallion made from a picture: tiled in big tesserae with a dark frame."""
    im = Image.fromarray(np.clip(rgb_src, 0, 255).astype(np.uint8)).resize((340, 340), Image.LANCZOS)
    src = np.asarray(im, dtype=np.float32)
    out, _, _ = mosaic(src, cell=20, seed=7, grout=1.5, vary=0.05, bevel=0.3)
    return out


def square_crop(rgb, cx=960, cy=540, size=1080):
    x0 = max(0, min(W - size, cx - size // 2))
    y0 = max(0, min(HGT - size, cy - size // 2))
    return rgb[y0:y0 + size, x0:x0 + size]


def frame_ring(img, colors, rng, tile=14, gap=2, width=1):
    h, w = img.shape[:2]
    m = np.zeros((h, w), dtype=np.float32)
    m[:tile * width, :] = 1
    m[-tile * width:, :] = 1
    m[:, :tile * width] = 1
    m[:, -tile * width:] = 1
    under = np.ones((h, w, 4), dtype=np.float32)
    under[..., :3] = H("#1a1410")
    under[..., 3] = m * 255
    img = add_rgba(img, under)
    return add_rgba(img, ui.tile_letters(m, tile, gap, colors, rng, threshold=0.5))


def button_frames(picture_rgb, label, sub, rng, cleared_picture=None):
    """The four looks of a stage button: normal, hover, cleared, cleared + hover."""
    base = stage_button_base(picture_rgb, rng)
    dim = base * 0.55 + np.array([20, 16, 40], dtype=np.float32) * 0.45
    frames = []
    for state in range(4):
        cleared = state >= 2
        hover = state % 2 == 1
        if cleared:
            src = stage_button_base(cleared_picture if cleared_picture is not None else picture_rgb, rng)
            img = src * 0.85 + 30
        else:
            img = dim.copy()
        if hover:
            img = img * 1.18 + 18
        ring_cols = ui.GOLD if (cleared or hover) else ui.STONE
        img = frame_ring(img, ring_cols, np.random.default_rng(3 + state), tile=17)
        # Medallion disc with the number.
        disc = ui.rgba(340, 340)
        yy, xx = np.mgrid[0:340, 0:340]
        d = np.sqrt((xx - 170) ** 2 + (yy - 160) ** 2)
        disc[..., :3] = H("#140f2a") if not cleared else H("#3a2408")
        disc[..., 3] = np.clip(112 - d, 0, 1) * (200 if not cleared else 215)
        img = add_rgba(img, disc)
        ring = ((d > 104) & (d < 116)).astype(np.float32)
        img = add_rgba(img, ui.tile_letters(ring, 8, 2, ui.GOLD if (cleared or hover) else ui.STONE,
                                            np.random.default_rng(9), threshold=0.3))
        size = 150 if len(label) <= 2 else 62
        num = ui.centered_text(340, 340, label, size, ui.vertical_gold(340, 340) if (cleared or hover) else
                               H("#e8e4f0"), stroke=5, dy=-12)
        img = add_rgba(img, num)
        if sub:
            img = add_rgba(img, ui.centered_text(340, 340, sub, 30, H("#f4ead0"), serif=False, stroke=3, dy=78))
        if cleared:
            rib = ui.plaque(260, 70, np.random.default_rng(11), face=("#c8202f", "#7a1020"), tile=8, gap=2,
                            radius=14)
            rib = ui.over(rib, ui.centered_text(260, 70, "CLEAR", 38, ui.vertical_gold(70, 260), stroke=3))
            img = paste_rgba(img, rib, 40, 258)
            for sx in (52, 288):
                st = ui.rgba(60, 60)
                sm = Canvas(60, 60)
                m = sm.mask_draw(lambda dd: dd.polygon(star_points(30, 30, 28, 12), fill=255))
                st[..., :3] = H("#ffd45a")
                st[..., 3] = m * 255
                img = paste_rgba(img, st, sx - 30, 24)
        frames.append(np.clip(img, 0, 255))
    return np.concatenate(frames, axis=1)


def album_frames(preview_rgb, label, rng):
    """The four looks of an album thumbnail: locked, (unused), cleared, cleared + hover."""
    frames = []
    stone = Canvas(340, 340)
    stone.vgrad([(0, H("#3a3550")), (1, H("#1c1a2a"))])
    locked, _, _ = mosaic(stone.rgb(), cell=24, seed=21, grout=2, vary=0.1, bevel=0.3)
    for state in range(4):
        if state < 2:
            img = locked * (1.0 if state == 0 else 1.08)
            img = frame_ring(img, ui.STONE, np.random.default_rng(30 + state), tile=17)
            # Padlock.
            lock = ui.rgba(340, 340)
            c = Canvas(340, 340)
            body = c.mask_draw(lambda d: d.rounded_rectangle((110, 160, 230, 260), 14, fill=255))
            shackle = c.mask_draw(lambda d: d.arc((130, 90, 210, 200), 180, 360, fill=255, width=18))
            shackle2 = c.mask_draw(lambda d: (d.rectangle((130, 145, 148, 170), fill=255),
                                              d.rectangle((192, 145, 210, 170), fill=255)))
            m = np.clip(body + shackle + shackle2, 0, 1)
            lock[..., :3] = H("#b8b0c8")
            lock[..., 3] = m * 255
            img = add_rgba(img, lock)
            hole = ui.rgba(340, 340)
            hole[..., :3] = H("#2a2438")
            hole[..., 3] = c.mask_draw(lambda d: d.ellipse((158, 195, 182, 219), fill=255)) * 255
            img = add_rgba(img, hole)
            img = add_rgba(img, ui.centered_text(340, 340, "LOCKED", 30, H("#d8d0e8"), serif=False, stroke=3,
                                                 dy=125))
        else:
            im = Image.fromarray(np.clip(preview_rgb, 0, 255).astype(np.uint8)).resize((340, 340), Image.LANCZOS)
            img = np.asarray(im, dtype=np.float32).copy()
            if state == 3:
                img = img * 1.15 + 16
            img = frame_ring(img, ui.GOLD, np.random.default_rng(40 + state), tile=17)
            tag = ui.plaque(220, 60, np.random.default_rng(44), face=("#2b2350", "#151030"), tile=8, gap=2,
                            radius=12, face_alpha=0.9)
            tag = ui.over(tag, ui.centered_text(220, 60, label, 30, ui.vertical_gold(60, 220), stroke=3))
            img = paste_rgba(img, tag, 60, 258)
            if state == 3:
                img = add_rgba(img, ui.centered_text(340, 340, "VIEW", 56, H("#ffffff"), serif=False, stroke=4,
                                                     dy=-10))
        frames.append(np.clip(img, 0, 255))
    return np.concatenate(frames, axis=1)


def collage(pictures):
    """Four pictures in a 2x2 grid, each a centred square crop, for the shared buttons of stages 02-05."""
    tiles = []
    for p in pictures:
        im = Image.fromarray(np.clip(square_crop(p), 0, 255).astype(np.uint8)).resize((170, 170), Image.LANCZOS)
        tiles.append(np.asarray(im, dtype=np.float32))
    top = np.concatenate(tiles[:2], axis=1)
    bottom = np.concatenate(tiles[2:], axis=1)
    return np.concatenate([top, bottom], axis=0)


def win_picture(code, bg_rgb, rng):
    glow = Canvas(W, HGT)
    glow.glow(960, 450, 520, H("#fff4c8"), 1.0)
    g = glow.px[..., :1] / 255.0
    img = bg_rgb * (1 - 0.35 * g) + H("#fff4c8") * 0.35 * g
    b = banner(1200, 300, "STAGE CLEAR!", f"Stage {code} \u2014 {STAGE_NAMES[code]}: the picture is yours",
               np.random.default_rng(60 + int(code)), ("#7a1020", "#3a0810"), ui.vertical_gold(300, 1200), 120,
               sub_size=38)
    img = paste_rgba(img, b, 360, 300)
    c = Canvas(W, HGT)
    srng = np.random.default_rng(70 + int(code))
    stars = np.zeros((HGT, W), dtype=np.float32)
    for _ in range(18):
        x, y = srng.uniform(120, 1800), srng.uniform(80, 860)
        if 300 < x < 1620 and 240 < y < 660:
            continue
        r = srng.uniform(20, 46)
        stars = np.maximum(stars, c.mask_draw(lambda d: d.polygon(star_points(x, y, r, r * 0.45), fill=255)))
    layer = ui.rgba(W, HGT)
    layer[..., :3] = H("#ffe066")
    layer[..., 3] = stars * 255
    img = add_rgba(img, ui.glow_layer(stars, 10, H("#fff6c8"), 0.6))
    img = add_rgba(img, layer)
    return np.clip(img, 0, 255)


def lose_picture(code, fg_rgba, rng):
    rgb = fg_rgba[..., :3]
    a = fg_rgba[..., 3:4] / 255.0
    night = Canvas(W, HGT)
    night.vgrad([(0, H("#0a0c1a")), (1, H("#1a1030"))])
    img = rgb * a + night.rgb() * (1 - a)
    grey = img.mean(axis=2, keepdims=True)
    img = (img * 0.35 + grey * 0.65) * 0.45 + np.array([10, 12, 30], dtype=np.float32)
    # Scattered fallen tiles along the bottom.
    frng = np.random.default_rng(80 + int(code))
    for _ in range(70):
        s = int(frng.integers(14, 30))
        x, y = int(frng.integers(460, W - 40)), int(frng.integers(960, HGT - s))
        img[y:y + s, x:x + s] = np.asarray(ui.JEWELS[int(frng.integers(len(ui.JEWELS)))]) * 0.5
    b = banner(1100, 300, "GAME OVER", f"Stage {code} \u2014 {STAGE_NAMES[code]}: try again from the title",
               np.random.default_rng(90 + int(code)), ("#1a1a3a", "#08081a"), H("#c8d0f0"), 130, sub_size=36)
    img = paste_rgba(img, b, 410, 330)
    return np.clip(img, 0, 255)


def anime_sheet(rng):
    frames = []
    for f in (0, 1):
        c = bg_scene("01", np.random.default_rng(1001), bird_frame=f)
        rgb = jewel_mosaic(c, 1101)
        x0, y0, x1, y1 = INSET
        frames.append(rgb[y0:y1, x0:x1])
    return np.concatenate(frames, axis=1)


def stage_pictures(code):
    """Every picture of one stage folder except the shared buttons; returns thumbnails for later use."""
    n = int(code)
    fg, fg_canvas = make_foreground(code, np.random.default_rng(1000 + n))
    save_rgba(f"{code}/game_front_image.png", fg)
    bg_rgb = jewel_mosaic(bg_scene(code, np.random.default_rng(1000 + n)), 1100 + n)
    save_jpeg(f"{code}/game_back_image.jpg", bg_rgb)
    rewards = [jewel_mosaic(s, 1200 + 10 * n + i, cell=20) for i, s in
               enumerate(reward_scenes(code, np.random.default_rng(2000 + n)))]
    save_jpeg(f"{code}/game_image1.jpg", rewards[0])
    save_jpeg(f"{code}/game_image2.jpg", rewards[1])
    save_jpeg(f"{code}/game_image3.jpg", rewards[2] if len(rewards) > 2 else rewards[1])
    save_jpeg(f"{code}/win_back_image.jpg", win_picture(code, bg_rgb, None))
    save_jpeg(f"{code}/lose_back_image.jpg", lose_picture(code, fg, None))
    if code == "01":
        save_jpeg("01/game_anime_image.jpg", anime_sheet(None))
    fg_rgb = fg_canvas.rgb()
    if code in ("01", "06"):
        label = {"01": "1", "06": "6"}[code]
        sub = {"01": STAGE_NAMES["01"], "06": "Final stage"}[code]
        save_jpeg(f"{code}/menu.jpg", button_frames(square_crop(fg_rgb), label, sub, np.random.default_rng(n),
                                                    cleared_picture=square_crop(bg_rgb)))
        save_jpeg(f"{code}/album.jpg", album_frames(square_crop(rewards[0]), f"Stage {code}",
                                                    np.random.default_rng(n)))
    small = lambda a: np.asarray(Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)).resize((480, 270),
                                                                                               Image.LANCZOS))
    return code, small(fg_rgb), small(bg_rgb), small(rewards[0])


def shared_buttons(thumbs):
    """menu.jpg and album.jpg of stage 02, which stages 03 to 05 repeat byte for byte."""
    fgs = [thumbs[c][0].astype(np.float32) for c in ("02", "03", "04", "05")]
    bgs = [thumbs[c][1].astype(np.float32) for c in ("02", "03", "04", "05")]
    rws = [thumbs[c][2].astype(np.float32) for c in ("02", "03", "04", "05")]

    def col(pics):
        tiles = []
        for p in pics:
            im = Image.fromarray(np.clip(p[:, 105:375], 0, 255).astype(np.uint8)).resize((170, 170), Image.LANCZOS)
            tiles.append(np.asarray(im, dtype=np.float32))
        return np.concatenate([np.concatenate(tiles[:2], axis=1), np.concatenate(tiles[2:], axis=1)], axis=0)

    menu = button_frames(col(fgs), "STAGE", "Stages 2\u20135", np.random.default_rng(2), cleared_picture=col(bgs))
    album = album_frames(col(rws), "Stages 2\u20135", np.random.default_rng(2))
    for c in ("02", "03", "04", "05"):
        save_jpeg(f"{c}/menu.jpg", menu)
        save_jpeg(f"{c}/album.jpg", album)


# --- root pictures ----------------------------------------------------------------------------------


def title_frames():
    w, h = 1200, 320
    xy = (w / 2, h / 2 + 4)
    f0 = ui.lettering(w, h, "Tessarine", 204, ui.STONE, np.random.default_rng(5), tile=11, gap=2,
                      base=H("#4a4e5a"), outline=H("#0c0a14"), stroke=7, xy=xy,
                      glow=(10, H("#000000"), 0.6))
    gold_jewel = lambda tx, ty, r: ui.JEWELS[int(r.integers(len(ui.JEWELS)))] if r.random() < 0.18 else \
        ui.GOLD[int(r.integers(3))]
    f1 = ui.lettering(w, h, "Tessarine", 204, gold_jewel, np.random.default_rng(5), tile=11, gap=2,
                      base=H("#8a5a10"), outline=H("#1a0c04"), stroke=7, xy=xy, glow=(14, H("#ffe9a0"), 0.55))
    return np.concatenate([f0, f1], axis=1)


def album_title():
    w, h = 800, 207
    p = ui.plaque(w, h, np.random.default_rng(12), face=("#3a1f4a", "#1a0c2a"), tile=12, gap=2, radius=30)
    gold = lambda tx, ty, r: ui.GOLD[int(r.integers(3))]
    p = ui.over(p, ui.lettering(w, h, "Album", 116, gold, np.random.default_rng(13), tile=8, gap=2,
                                base=H("#8a5a10"), stroke=5, xy=(w / 2, h / 2 - 16), glow=(12, H("#ffd45a"), 0.5)))
    p = ui.over(p, ui.centered_text(w, h, "pictures you have set free", 30, H("#f0e6ff"), serif=False, stroke=2,
                                    dy=62))
    return p


def album_icon():
    frames = []
    for hover in (0, 1):
        w, h = 220, 160
        p = ui.plaque(w, h, np.random.default_rng(14), face=("#3b2a6a", "#1c1236") if not hover else
                      ("#6a4ab0", "#34206a"), border=ui.GOLD if hover else ui.STONE, tile=10, gap=2, radius=20)
        # A small framed picture: 3x3 coloured tiles.
        pic = ui.rgba(w, h)
        for i in range(4):
            for j in range(3):
                col = ui.JEWELS[(i * 3 + j * 2) % len(ui.JEWELS)]
                pic[30 + j * 18:30 + j * 18 + 16, 66 + i * 22:66 + i * 22 + 20, :3] = col * (1.15 if hover else 0.95)
                pic[30 + j * 18:30 + j * 18 + 16, 66 + i * 22:66 + i * 22 + 20, 3] = 255
        p = ui.over(p, pic)
        p = ui.over(p, ui.centered_text(w, h, "ALBUM", 40, ui.vertical_gold(h, w) if hover else H("#ece6f6"),
                                        stroke=3, dy=40))
        frames.append(p)
    return np.concatenate(frames, axis=1)


def window_button():
    frames = []
    for state in range(4):
        w, h = 160, 64
        full = state >= 2
        hover = state % 2 == 1
        p = ui.plaque(w, h, np.random.default_rng(15), face=("#2b2350", "#151030") if not hover else
                      ("#544090", "#2a1f55"), border=ui.GOLD if hover else ui.STONE, tile=6, gap=1, radius=12,
                      inset=2)
        c = Canvas(w, h)
        # Corner arrows: pointing out when windowed (go fullscreen), in when fullscreen (go back).
        cx, cy, s = 34, 32, 14
        arrows = []
        for sx in (-1, 1):
            for sy in (-1, 1):
                tip = (cx + sx * s, cy + sy * s) if not full else (cx + sx * 4, cy + sy * 4)
                ox, oy = tip
                dx, dy = -sx * 8 if not full else sx * 8, -sy * 8 if not full else sy * 8
                arrows.append([(ox, oy), (ox + dx, oy), (ox, oy + dy)])
        m = c.mask_draw(lambda d: [d.polygon(a, fill=255) for a in arrows])
        m = np.maximum(m, c.mask_draw(lambda d: d.rectangle((cx - 6, cy - 6, cx + 6, cy + 6), outline=255, width=2)))
        icon = ui.rgba(w, h)
        icon[..., :3] = H("#ffd45a") if hover else H("#e8e4f0")
        icon[..., 3] = m * 255
        p = ui.over(p, icon)
        label = "FULL" if not full else "WINDOW"
        p = ui.over(p, ui.centered_text(w, h, label, 15 if full else 22, H("#ffd45a") if hover else H("#e8e4f0"),
                                        serif=False, stroke=2, dx=24 if full else 26))
        frames.append(p)
    return np.concatenate(frames, axis=1)


def return_button():
    frames = []
    for hover in (0, 1):
        w, h = 400, 84
        p = ui.plaque(w, h, np.random.default_rng(16), face=("#2b2350", "#151030") if not hover else
                      ("#6a4ab0", "#34206a"), border=ui.GOLD if hover else ui.STONE, tile=8, gap=2, radius=16,
                      inset=2)
        p = ui.over(p, ui.centered_text(w, h, "\u25c0  Back to Title", 34, ui.vertical_gold(h, w) if hover else
                                        H("#ece6f6"), serif=True, stroke=3))
        frames.append(p)
    return np.concatenate(frames, axis=1)


def stage_plaque(seed, title, size, hint):
    """A plaque in the middle of a stage: a glowing gold title over a line of hint."""
    w, h = 840, 226
    p = ui.plaque(w, h, np.random.default_rng(seed), face=("#2b2350", "#120c28"), tile=14, gap=3, radius=40,
                  face_alpha=0.88)
    mask = ui.text_mask(w, h, title, size, serif=True, xy=(w / 2, h / 2 - 18))
    p = ui.over(p, ui.glow_layer(mask, 12, H("#ffe9a0"), 0.45))
    p = ui.over(p, ui.centered_text(w, h, title, size, ui.vertical_gold(h, w), stroke=4, dy=-18))
    p = ui.over(p, ui.centered_text(w, h, hint, 30, H("#e8e0ff"), serif=False, stroke=2, dy=62))
    return p


def start_prompt():
    return stage_plaque(17, "Click to Start", 96, "move the mouse to steer the paddle")


def start_touch_prompt():
    """The start prompt as a touch screen shows it."""
    return stage_plaque(17, "Tap to Start", 96, "drag anywhere to steer the paddle")


def paused_banner():
    return stage_plaque(20, "Paused", 104, "click or press P to play on")


def paused_touch_banner():
    """The paused banner as a touch screen shows it."""
    return stage_plaque(20, "Paused", 104, "tap to play on")


def pause_button():
    """The stage's pause button on a touch screen: two gold bars on a small plaque."""
    w, h = 96, 96
    p = ui.plaque(w, h, np.random.default_rng(28), face=("#2b2350", "#151030"), border=ui.STONE, tile=6, gap=1,
                  radius=18, inset=2, face_alpha=0.88)
    bars = ui.rgba(w, h)
    gold = ui.vertical_gold(h, w)
    for x0 in (33, 53):
        bars[28:68, x0:x0 + 11, :3] = gold[28:68, x0:x0 + 11]
        bars[28:68, x0:x0 + 11, 3] = 255
    outline = ui.rgba(w, h)
    outline[..., :3] = H("#1a1008")
    for x0 in (33, 53):
        outline[26:70, x0 - 2:x0 + 13, 3] = 255
    return ui.over(ui.over(p, outline), bars)


def pieces():
    rng = np.random.default_rng(18)
    ball = ui.marble(44, H("#2f7fe0"), H("#c8ecff"), H("#0a2a6a"))
    sup = ui.marble(44, H("#f04a1a"), H("#ffe27a"), H("#7a1a08"), star=True)
    save_palette("boll_image.png", np.concatenate([ball, sup], axis=1), 16, 4)
    normal = ui.paddle(240, 32, [H("#1fb5c9"), H("#2f6fde"), H("#21a36b"), H("#7bd3ea")], rng)
    hit = ui.paddle(240, 32, [H("#fff1b0"), H("#ffd45a"), H("#ffffff"), H("#ffe27a")], np.random.default_rng(19),
                    glow=True)
    save_palette("panel_image.png", np.concatenate([normal, hit], axis=0), 16, 4)
    life = ui.marble(60, H("#d83a4a"), H("#ffd0d8"), H("#5a0a18"))
    heart = Canvas(60, 60)
    m = heart.mask_draw(lambda d: (d.ellipse((17, 20, 31, 34), fill=255), d.ellipse((29, 20, 43, 34), fill=255),
                                   d.polygon([(18, 30), (42, 30), (30, 45)], fill=255)))
    life[..., :3] = life[..., :3] * (1 - m[..., None]) + H("#fff4f0") * m[..., None]
    save_palette("life_image.png", life, 64, 8)


def pictures_button():
    """The title's button to the player's own pictures, beside the stage buttons: normal and hover."""
    frames = []
    for hover in (0, 1):
        w, h = 360, 104
        p = ui.plaque(w, h, np.random.default_rng(21), face=("#2b2350", "#151030") if not hover else
                      ("#6a4ab0", "#34206a"), border=ui.GOLD if hover else ui.STONE, tile=6, gap=1, radius=16,
                      inset=2)
        p = ui.over(p, ui.centered_text(w, h, "Your pictures", 34, ui.vertical_gold(h, w) if hover else
                                        H("#ece6f6"), serif=True, stroke=3, dy=-14))
        p = ui.over(p, ui.centered_text(w, h, "play your own photos", 21, H("#fff1b0") if hover else H("#cfc4e6"),
                                        serif=False, stroke=2, dy=24))
        frames.append(p)
    return np.concatenate(frames, axis=1)


def pictures_title():
    w, h = 800, 150
    p = ui.plaque(w, h, np.random.default_rng(23), face=("#3a1f4a", "#1a0c2a"), tile=12, gap=2, radius=30)
    gold = lambda tx, ty, r: ui.GOLD[int(r.integers(3))]
    p = ui.over(p, ui.lettering(w, h, "Your pictures", 84, gold, np.random.default_rng(24), tile=7, gap=2,
                                base=H("#8a5a10"), stroke=4, xy=(w / 2, h / 2 - 12), glow=(10, H("#ffd45a"), 0.5)))
    p = ui.over(p, ui.centered_text(w, h, "photos you have played", 26, H("#f0e6ff"), serif=False, stroke=2, dy=48))
    return p


def pictures_add_tile():
    """The first tile of "Your pictures": normal and hover, the thumbnails' size."""
    frames = []
    for hover in (0, 1):
        w, h = 384, 216
        p = ui.plaque(w, h, np.random.default_rng(25), face=("#2b2350", "#151030") if not hover else
                      ("#6a4ab0", "#34206a"), border=ui.GOLD if hover else ui.STONE, tile=8, gap=2, radius=18,
                      inset=2)
        c = Canvas(w, h)
        m = c.mask_draw(lambda d: (d.rectangle((w / 2 - 7, 38, w / 2 + 7, 110), fill=255),
                                   d.rectangle((w / 2 - 36, 67, w / 2 + 36, 81), fill=255)))
        plus = ui.rgba(w, h)
        plus[..., :3] = H("#ffd45a") if hover else H("#e8e4f0")
        plus[..., 3] = m * 255
        p = ui.over(p, plus)
        p = ui.over(p, ui.centered_text(w, h, "Add a picture", 36, ui.vertical_gold(h, w) if hover else
                                        H("#ece6f6"), serif=True, stroke=3, dy=50))
        frames.append(p)
    return np.concatenate(frames, axis=1)


def pictures_small_buttons():
    """Page buttons (previous, next) and the tile marks (remove, view), each normal and hover: 8 frames."""
    frames = []
    for label in ("\u25c0", "\u25b6", "\u2715", "\u25a3"):
        for hover in (0, 1):
            w, h = 84, 84
            p = ui.plaque(w, h, np.random.default_rng(26), face=("#2b2350", "#151030") if not hover else
                          ("#6a4ab0", "#34206a"), border=ui.GOLD if hover else ui.STONE, tile=6, gap=1, radius=16,
                          inset=2)
            p = ui.over(p, ui.centered_text(w, h, label, 40, H("#ffd45a") if hover else H("#ece6f6"), serif=False,
                                            stroke=2))
            frames.append(p)
    return np.concatenate(frames, axis=1)


def pictures_cleared_mark():
    """The mark on a cleared picture's tile."""
    w, h = 150, 44
    p = ui.plaque(w, h, np.random.default_rng(27), face=("#7a1020", "#3a0810"), border=ui.GOLD, tile=5, gap=1,
                  radius=12, inset=2)
    return ui.over(p, ui.centered_text(w, h, "CLEARED", 24, ui.vertical_gold(h, w), serif=True, stroke=2))


def picture_clear_banner():
    """The banner over the player's own picture once its glass is broken away."""
    return banner(1000, 230, "STAGE CLEAR!", "the picture is yours", np.random.default_rng(22),
                  ("#7a1020", "#3a0810"), ui.vertical_gold(230, 1000), 110, sub_size=36)


def picture_stage_pictures():
    save_rgba("title_pictures_button.png", pictures_button())
    save_rgba("pictures_title_image.png", pictures_title())
    save_rgba("pictures_add_tile.png", pictures_add_tile())
    save_rgba("pictures_buttons.png", pictures_small_buttons())
    save_rgba("pictures_cleared_mark.png", pictures_cleared_mark())
    save_rgba("picture_clear_banner.png", picture_clear_banner())
    save_rgba("lettering.png", lettering.build(ROOT, ASSETS))
    return "picture-stage"


def root_pictures():
    rng = np.random.default_rng(3)
    c = scenes.rose_window(rng, palette=("#1d3a8a", "#7b2d8e", "#c8202f", "#1f8a5a", "#f2b705", "#2a5ab0"),
                           cx=960, cy=560, rings=12, petals=16, bg=("#0c0818", "#1c1030"), rmax=900)
    glow = Canvas(W, HGT)
    glow.glow(960, 170, 520, H("#ffffff"), 1.0)
    c.px = c.px * (0.26 + 0.22 * glow.px[..., :1] / 255.0) + np.array([6, 4, 16], dtype=np.float32)
    save_jpeg("title_back_image.jpg", jewel_mosaic(c, 11, cell=24))
    a = scenes.mountains(np.random.default_rng(4), sky=("#1a1030", "#5a3a7a", "#e0a0b0"), moon=(1600, 200),
                         stars=120, lake=True)
    a.px = a.px * 0.7 + 10
    save_jpeg("album_back_image.jpg", jewel_mosaic(a, 12, cell=24))
    save_rgba("title_image.png", title_frames())
    save_rgba("album_title_image.png", album_title())
    save_rgba("title_album_icon.png", album_icon())
    save_rgba("winsow_size_button.png", window_button())
    save_rgba("return_menu_button.png", return_button())
    save_rgba("start_button.png", start_prompt())
    save_rgba("paused.png", paused_banner())
    save_rgba("start_touch.png", start_touch_prompt())
    save_rgba("paused_touch.png", paused_touch_banner())
    save_rgba("pause_button.png", pause_button())
    pieces()
    picture_stage_pictures()
    return "root"


# --- sounds -------------------------------------------------------------------------------------------


def write_mp3(rel, stereo, title):
    pcm = np.clip(np.rint(stereo * 32767), -32768, 32767).astype("<i2")
    with tempfile.TemporaryDirectory() as td:
        wav = os.path.join(td, "in.wav")
        with wave.open(wav, "wb") as wf:
            wf.setnchannels(2)
            wf.setsampwidth(2)
            wf.setframerate(music.SR)
            wf.writeframes(pcm.tobytes())
        subprocess.run(["lame", "--quiet", "-m", "j", "-b", str(BITRATE), "-q", "2", "--noreplaygain",
                        "--id3v2-only", "--tt", title, "--ta", "Tessarine", "--tl", "Tessarine",
                        wav, out_path(rel)], check=True)


BITRATE = 112

# Root notes (MIDI) and modes per stage; one mood each.
SONGS = {
    "title": dict(bpm=126, root=50, scale=music.MAJOR, prog=[0, 4, 5, 3, 0, 4, 3, 4], lead="bell", loop=True,
                  sections=[("i", 8), ("A", 16), ("B", 16), ("A", 16), ("o", 8)], warmth=1.2,
                  feat={"i": {"pad": 1, "arp": 0.8}, "A": {"pad": 1, "arp": 1, "bass": 1, "lead": 1, "drums": 0.6,
                                                            "pattern": "soft"},
                        "B": {"pad": 1, "arp": 1, "bass": 1, "lead": 1, "drums": 0.8, "pattern": "four"},
                        "o": {"pad": 1, "arp": 0.8, "bass": 0.8}}),
    "album": dict(bpm=75, root=53, scale=music.MAJOR, prog=[0, 5, 3, 4, 0, 2, 3, 4], lead="bell", loop=True,
                  sections=[("i", 4), ("A", 8), ("B", 8), ("A", 8), ("o", 4)], arp_step=1.0, warmth=2.0, lead_bright=0.5,
                  arp_order=[0, 1, 2, 3], bass_pat=[(0, 2, 0), (2, 2, 2)],
                  feat={"i": {"pad": 1}, "A": {"pad": 1, "lead": 0.8, "arp": 0.8, "bass": 0.7},
                        "B": {"pad": 1, "lead": 0.8, "arp": 1, "bass": 0.8, "drums": 0.4, "pattern": "soft"},
                        "o": {"pad": 1, "arp": 0.7}}),
}
OCTAVES = [(0, 0.5, 0), (0.5, 0.5, 3), (1, 0.5, 0), (1.5, 0.5, 3), (2, 0.5, 0), (2.5, 0.5, 3), (3, 0.5, 2),
           (3.5, 0.5, 3)]
STAGE_SONGS = {
    # Every piece is a whole number of 8-bar cycles, so its last bar is the turnaround into its first.
    "01": dict(bpm=132, root=52, scale=music.MAJOR, prog=[0, 3, 4, 0, 5, 3, 1, 4], drums="four",
               bars=(8, 16, 16, 16, 16), bass_pat=OCTAVES),
    "02": dict(bpm=140, root=50, scale=music.DORIAN, prog=[0, 0, 6, 3, 0, 0, 6, 4], drums="break",
               bars=(8, 16, 16, 24, 16)),
    "03": dict(bpm=126, root=45, scale=music.MINOR, prog=[0, 5, 2, 6, 0, 5, 3, 4], drums="rock",
               bars=(8, 16, 16, 16, 8), bass_pat=[(0, 0.75, 0), (0.75, 0.75, 0), (1.5, 0.5, 3), (2, 0.75, 0),
                                                  (2.75, 0.75, 2), (3.5, 0.5, 1)]),
    "04": dict(bpm=150, root=55, scale=music.MIXO, prog=[0, 6, 3, 0, 0, 6, 4, 4], drums="four",
               bars=(8, 16, 24, 24, 16), bass_pat=OCTAVES),
    "05": dict(bpm=136, root=48, scale=music.MINOR, prog=[5, 6, 0, 0, 5, 6, 4, 4], drums="gallop",
               bars=(8, 16, 16, 24, 8)),
    "06": dict(bpm=160, root=46, scale=music.MINOR, prog=[0, 5, 6, 4, 0, 5, 3, 4], drums="gallop",
               bars=(8, 16, 24, 24, 16), bass_pat=[(0, 0.5, 0), (0.5, 0.5, 0), (1, 0.5, 3), (1.5, 0.5, 0),
                                                   (2, 0.5, 0), (2.5, 0.5, 2), (3, 0.5, 3), (3.5, 0.5, 1)]),
}


def stage_song(code):
    s = STAGE_SONGS[code]
    i, a, b, a2, c = s["bars"]
    spec = dict(bpm=s["bpm"], root=s["root"], scale=s["scale"], prog=s["prog"], drums=s["drums"], loop=True,
                lead="lead" if code not in ("02", "05") else "pluck", swing=0.15 if code == "02" else 0.0,
                drive=1.5 if code in ("03", "06") else 1.0, arp_step=0.25 if code in ("04", "06") else 0.5,
                sections=[("i", i), ("A", a), ("B", b), ("A2", a2), ("C", c)], motif_of={"A2": "A"},
                bass_pat=s.get("bass_pat", [(0, 1.5, 0), (1.5, 0.5, 0), (2, 1, 2), (3, 1, 1)]),
                feat={"i": {"pad": 1, "arp": 1.3, "bass": 0.6, "drums": 0.7, "pattern": "half"},
                      "A": {"pad": 0.7, "arp": 0.8, "bass": 1, "lead": 1, "drums": 1},
                      "B": {"pad": 1, "arp": 1, "bass": 1, "lead": 0.9, "drums": 0.9, "pattern": "half"},
                      "A2": {"pad": 0.7, "arp": 1, "bass": 1, "lead": 1, "drums": 1},
                      "C": {"pad": 1, "arp": 1.1, "bass": 1, "lead": 0.75, "drums": 1.1}})
    return spec


def sound_job(job):
    kind, arg = job
    if kind == "song":
        if arg in SONGS:
            pcm = music.compose(SONGS[arg], seed=len(arg) * 31 + ord(arg[0]))
            write_mp3(f"{arg}_bgm.mp3", music.finish(pcm, -18.0), f"Tessarine - {arg.capitalize()}")
        else:
            pcm = music.compose(stage_song(arg), seed=int(arg) * 101)
            write_mp3(f"{arg}/game_bgm.mp3", music.finish(pcm, -17.0), f"Tessarine - Stage {arg}")
    elif kind == "win":
        s = STAGE_SONGS[arg]
        pcm = music.jingle(True, s["root"] + (12 if s["root"] < 50 else 0), music.MAJOR, 128 + int(arg) * 6,
                           int(arg), 4.2 + 0.2 * int(arg), inst="lead" if int(arg) % 2 else "bell")
        write_mp3(f"{arg}/game_win_bgm.mp3", music.finish(pcm, -17.0), f"Tessarine - Stage {arg} clear")
    elif kind == "lose":
        s = STAGE_SONGS[arg]
        pcm = music.jingle(False, s["root"] + (12 if s["root"] < 50 else 0), music.MINOR, 84 + int(arg) * 3,
                           int(arg) + 50, 4.6 + 0.15 * int(arg))
        write_mp3(f"{arg}/game_lose_bgm.mp3", music.finish(pcm, -19.0), f"Tessarine - Stage {arg} over")
    elif kind == "se":
        fn, secs, title = {"select": (music.se_select, 1.88, "Select"), "panel": (music.se_panel, 1.88, "Bounce"),
                           "block": (music.se_block, 1.8, "Break")}[arg]
        name = {"select": "button_select_se.mp3", "panel": "game_panel_se.mp3", "block": "game_block_se.mp3"}[arg]
        write_mp3(name, music.finish_effect(fn(secs)), f"Tessarine - {title}")
    return job


def picture_job(job):
    if job == "root":
        return root_pictures()
    return stage_pictures(job)


# --- contact sheet ------------------------------------------------------------------------------------


def contact_sheet():
    files = []
    for dp, _, fns in os.walk(ASSETS):
        for fn in fns:
            if fn.endswith((".png", ".jpg")):
                files.append(os.path.relpath(os.path.join(dp, fn), ASSETS))
    files.sort()
    cw, ch, cols = 260, 176, 8
    rows = math.ceil(len(files) / cols)
    sheet = Image.new("RGB", (cols * cw, rows * ch + 60), (30, 26, 40))
    from PIL import ImageDraw
    d = ImageDraw.Draw(sheet)
    d.text((10, 14), f"Tessarine assets: {len(files)} pictures (generated by tools/gen_assets/generate.py)",
           font=font(26, serif=False), fill=(240, 230, 200))
    for i, rel in enumerate(files):
        im = Image.open(os.path.join(ASSETS, rel)).convert("RGBA")
        im.thumbnail((cw - 16, ch - 40), Image.LANCZOS)
        x = (i % cols) * cw + (cw - im.width) // 2
        y = 60 + (i // cols) * ch + 6
        bgc = Image.new("RGBA", im.size, (70, 70, 80, 255))
        cd = ImageDraw.Draw(bgc)
        for yy in range(0, im.height, 8):
            for xx in range(0, im.width, 8):
                if (xx // 8 + yy // 8) % 2:
                    cd.rectangle((xx, yy, xx + 7, yy + 7), fill=(100, 100, 110, 255))
        sheet.paste(Image.alpha_composite(bgc, im).convert("RGB"), (x, y))
        d.text(((i % cols) * cw + 8, 60 + (i // cols) * ch + ch - 30), rel, font=font(15, serif=False),
               fill=(220, 214, 230))
    os.makedirs(os.path.join(ROOT, "docs"), exist_ok=True)
    sheet = sheet.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    sheet.save(os.path.join(ROOT, "docs", "contact_sheet.png"), optimize=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--only", choices=["pictures", "sounds", "picture-stage"])
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    t0 = time.time()
    if args.only == "picture-stage":  # the two pictures of the player's own stage, alone
        picture_stage_pictures()
        return
    with Pool(args.jobs) as pool:
        if args.only != "sounds":
            res = pool.map(picture_job, ["root"] + STAGE_CODES, chunksize=1)
            thumbs = {r[0]: r[1:] for r in res if isinstance(r, tuple)}
            shared_buttons(thumbs)
            print(f"pictures done in {time.time() - t0:.1f} s", flush=True)
        if args.only != "pictures":
            jobs = [("song", s) for s in ("06", "04", "02", "05", "01", "03", "title", "album")]
            jobs += [(k, c) for c in STAGE_CODES for k in ("win", "lose")]
            jobs += [("se", s) for s in ("select", "panel", "block")]
            pool.map(sound_job, jobs, chunksize=1)
            print(f"sounds done in {time.time() - t0:.1f} s", flush=True)
    if args.only != "sounds":
        contact_sheet()
        icon.write_icons()  # data/icons/: installed with the game, not embedded in it
        icon.write_web_icons()  # data/web/: the browser release's app icons and favicon
    total = 0
    for dp, _, fns in os.walk(ASSETS):
        for fn in fns:
            total += os.path.getsize(os.path.join(dp, fn))
    print(f"assets: {total / 1e6:.1f} MB, {time.time() - t0:.1f} s", flush=True)


if __name__ == "__main__":
    main()
