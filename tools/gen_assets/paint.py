"""A small painting kit on float RGB numpy canvases (values 0..255), used before tiling into mosaics."""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"


def font(size, serif=True, bold=True):
    name = ("DejaVuSerif" if serif else "DejaVuSans") + ("-Bold" if bold else "") + ".ttf"
    return ImageFont.truetype(FONT_DIR + name, size)


def hexcol(s):
    s = s.lstrip("#")
    return np.array([int(s[i:i + 2], 16) for i in (0, 2, 4)], dtype=np.float32)


class Canvas:
    def __init__(self, w, h, color=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = np.zeros((h, w, 3), dtype=np.float32)
        self.px[:] = np.asarray(color, dtype=np.float32)
        self.ys, self.xs = np.mgrid[0:h, 0:w].astype(np.float32)

    # --- masks -------------------------------------------------------------------------------------
    def mask_draw(self, fn):
        """A 0..1 mask drawn with PIL: fn(ImageDraw) paints white on black."""
        im = Image.new("L", (self.w, self.h), 0)
        fn(ImageDraw.Draw(im))
        return np.asarray(im, dtype=np.float32) / 255.0

    def fill(self, mask, color, alpha=1.0):
        m = (mask * alpha)[..., None]
        col = np.asarray(color, dtype=np.float32)
        if col.ndim == 1:
            col = col[None, None, :]
        self.px = self.px * (1 - m) + col * m

    def _box(self, x0, y0, x1, y1):
        x0 = min(self.w, max(0, int(math.floor(x0)) - 2))
        y0 = min(self.h, max(0, int(math.floor(y0)) - 2))
        x1 = max(x0, min(self.w, int(math.ceil(x1)) + 3))
        y1 = max(y0, min(self.h, int(math.ceil(y1)) + 3))
        return x0, y0, x1, y1

    def fill_box(self, box, mask, color, alpha=1.0):
        """Blends colour through a mask that covers only box = (x0, y0, x1, y1) of the canvas."""
        x0, y0, x1, y1 = box
        if x1 <= x0 or y1 <= y0:
            return
        m = (mask * alpha)[..., None]
        col = np.asarray(color, dtype=np.float32)
        reg = self.px[y0:y1, x0:x1]
        self.px[y0:y1, x0:x1] = reg * (1 - m) + col * m

    def draw_box(self, bounds, fn):
        """Draws with PIL into a mask limited to bounds; fn gets (ImageDraw, dx, dy) offsets to subtract."""
        x0, y0, x1, y1 = self._box(*bounds)
        if x1 <= x0 or y1 <= y0:
            return (x0, y0, x0, y0), None
        im = Image.new("L", (x1 - x0, y1 - y0), 0)
        fn(ImageDraw.Draw(im), x0, y0)
        return (x0, y0, x1, y1), np.asarray(im, dtype=np.float32) / 255.0

    # --- primitives --------------------------------------------------------------------------------
    def vgrad(self, stops, y0=0, y1=None):
        """Vertical gradient through (position 0..1, colour) stops between rows y0 and y1."""
        y1 = self.h if y1 is None else y1
        y0i, y1i = max(0, int(y0)), min(self.h, int(y1))
        t = np.clip((np.arange(y0i, y1i, dtype=np.float32) - y0) / max(1, y1 - y0), 0, 1)
        pos = [p for p, _ in stops]
        cols = np.array([np.asarray(c, dtype=np.float32) for _, c in stops])
        row = np.stack([np.interp(t, pos, cols[:, k]) for k in range(3)], axis=1).astype(np.float32)
        self.px[y0i:y1i] = row[:, None, :]

    def _dist(self, cx, cy, r):
        x0, y0, x1, y1 = self._box(cx - r, cy - r, cx + r, cy + r)
        ys, xs = np.mgrid[y0:y1, x0:x1].astype(np.float32)
        return (x0, y0, x1, y1), np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2)

    def disc(self, cx, cy, r, color, soft=1.5, alpha=1.0):
        box, d = self._dist(cx, cy, r + soft)
        self.fill_box(box, np.clip((r - d) / soft + 0.5, 0, 1), color, alpha)

    def ring(self, cx, cy, r0, r1, color, alpha=1.0):
        box, d = self._dist(cx, cy, r1)
        self.fill_box(box, ((d >= r0) & (d < r1)).astype(np.float32), color, alpha)

    def glow(self, cx, cy, r, color, strength=1.0):
        box, d = self._dist(cx, cy, r * 2.5)
        self.fill_box(box, np.exp(-(d / r) ** 2), color, strength)

    def rays(self, cx, cy, n, color, alpha=0.35, r0=0, phase=0.0):
        a = np.arctan2(self.ys - cy, self.xs - cx)
        d = np.sqrt((self.xs - cx) ** 2 + (self.ys - cy) ** 2)
        m = ((np.sin(a * n + phase) > 0.3) & (d > r0)).astype(np.float32)
        self.fill(m, color, alpha)

    def below_curve(self, fn, color, alpha=1.0):
        """Fills everything below y = fn(x) (fn takes a numpy array of x)."""
        yline = fn(self.xs[0])
        top = max(0, int(np.floor(yline.min())) - 1)
        m = np.clip(self.ys[top:] - yline[None, :] + 0.5, 0, 1)
        self.fill_box((0, top, self.w, self.h), m, color, alpha)
        full = np.zeros((self.h, self.w), dtype=np.float32)
        full[top:] = m
        return full

    def polygon(self, pts, color, alpha=1.0):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        box, m = self.draw_box((min(xs), min(ys), max(xs), max(ys)),
                               lambda d, ox, oy: d.polygon([(float(x) - ox, float(y) - oy) for x, y in pts], fill=255))
        if m is not None:
            self.fill_box(box, m, color, alpha)

    def ellipse(self, box, color, alpha=1.0):
        bx, m = self.draw_box(box, lambda d, ox, oy: d.ellipse([box[0] - ox, box[1] - oy, box[2] - ox, box[3] - oy],
                                                               fill=255))
        if m is not None:
            self.fill_box(bx, m, color, alpha)

    def rect(self, box, color, alpha=1.0):
        x0, y0, x1, y1 = [int(round(v)) for v in box]
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(self.w, x1), min(self.h, y1)
        if x1 <= x0 or y1 <= y0:
            return
        col = np.asarray(color, dtype=np.float32)
        self.px[y0:y1, x0:x1] = self.px[y0:y1, x0:x1] * (1 - alpha) + col * alpha

    def text(self, xy, s, fnt, color, anchor="mm", stroke=0, stroke_color=None, alpha=1.0):
        m = self.mask_draw(lambda d: d.text(xy, s, font=fnt, fill=255, anchor=anchor))
        if stroke:
            ms = self.mask_draw(lambda d: d.text(xy, s, font=fnt, fill=255, anchor=anchor, stroke_width=stroke,
                                                 stroke_fill=255))
            self.fill(ms, stroke_color, alpha)
        self.fill(m, color, alpha)
        return m

    def noise_tint(self, rng, amount=10, scale=160):
        """Low-frequency colour wobble so large areas are not flat."""
        gh, gw = self.h // scale + 2, self.w // scale + 2
        small = rng.normal(0, amount, (gh, gw, 3)).astype(np.float32)
        im = [Image.fromarray(small[..., k]).resize((self.w, self.h), Image.BICUBIC) for k in range(3)]
        self.px = self.px + np.stack([np.asarray(i) for i in im], axis=2)

    def rgb(self):
        return np.clip(self.px, 0, 255)


def lerp(a, b, t):
    return np.asarray(a, dtype=np.float32) * (1 - t) + np.asarray(b, dtype=np.float32) * t


def star_points(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts
