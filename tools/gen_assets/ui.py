"""Buttons, lettering, plaques and game pieces in the tessera style (RGBA float arrays, 0..255)."""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

from paint import font, hexcol as H

GOLD = [H("#fff1b0"), H("#ffd45a"), H("#e0a526"), H("#b8791a")]
JEWELS = [H("#2f6fde"), H("#d83a4a"), H("#f2b705"), H("#21a36b"), H("#8b46c7"), H("#1fb5c9"), H("#f07c2a")]
STONE = [H("#8a8f99"), H("#6d7380"), H("#a4a7ad"), H("#5b6170")]


def rgba(w, h):
    return np.zeros((h, w, 4), dtype=np.float32)


def text_mask(w, h, s, size, serif=True, xy=None, anchor="mm", stroke=0):
    im = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(im)
    d.text(xy or (w / 2, h / 2), s, font=font(size, serif), fill=255, anchor=anchor, stroke_width=stroke,
           stroke_fill=255)
    return np.asarray(im, dtype=np.float32) / 255.0


def blur(mask, r):
    im = Image.fromarray((np.clip(mask, 0, 1) * 255).astype(np.uint8))
    return np.asarray(im.filter(ImageFilter.GaussianBlur(r)), dtype=np.float32) / 255.0


def tile_letters(mask, tile, gap, colors, rng, shade=True, threshold=0.45, offset=(0, 0)):
    """Lays square tesserae over every grid cell the mask covers. Returns RGBA (h, w, 4)."""
    h, w = mask.shape
    out = rgba(w, h)
    ox, oy = offset
    for ty in range(oy, h, tile):
        for tx in range(ox, w, tile):
            cell = mask[ty:ty + tile, tx:tx + tile]
            if cell.size == 0 or cell.mean() < threshold:
                continue
            col = colors[int(rng.integers(len(colors)))] if not callable(colors) else colors(tx, ty, rng)
            col = np.asarray(col, dtype=np.float32) * (0.9 + 0.2 * rng.random())
            x1, y1 = min(w, tx + tile - gap), min(h, ty + tile - gap)
            out[ty:y1, tx:x1, :3] = col
            out[ty:y1, tx:x1, 3] = 255
            if shade and (y1 - ty) > 4:
                out[ty:ty + 2, tx:x1, :3] = np.minimum(255, col * 1.25)
                out[y1 - 2:y1, tx:x1, :3] = col * 0.7
    return out


def over(dst, src):
    """Alpha-composites src over dst (both RGBA float, straight alpha)."""
    sa = src[..., 3:4] / 255.0
    da = dst[..., 3:4] / 255.0
    oa = sa + da * (1 - sa)
    safe = np.where(oa > 0, oa, 1)
    rgb = (src[..., :3] * sa + dst[..., :3] * da * (1 - sa)) / safe
    return np.concatenate([rgb, oa * 255], axis=2)


def glow_layer(mask, radius, color, strength=1.0):
    g = np.clip(blur(mask, radius) * 2.2 * strength, 0, 1)
    out = rgba(mask.shape[1], mask.shape[0])
    out[..., :3] = color
    out[..., 3] = g * 255
    return out


def rounded_mask(w, h, box, r):
    im = Image.new("L", (w, h), 0)
    ImageDraw.Draw(im).rounded_rectangle([float(v) for v in box], radius=r, fill=255)
    return np.asarray(im, dtype=np.float32) / 255.0


def plaque(w, h, rng, face=("#2b2350", "#151030"), border=GOLD, tile=10, gap=2, inset=4, radius=22, face_alpha=1.0):
    """A rounded plaque: a gradient face framed by a ring of small square tesserae."""
    out = rgba(w, h)
    outer = rounded_mask(w, h, (inset, inset, w - 1 - inset, h - 1 - inset), radius)
    inner = rounded_mask(w, h, (inset + tile + 2, inset + tile + 2, w - 1 - inset - tile - 2,
                                h - 1 - inset - tile - 2), max(2, radius - tile))
    t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
    out[..., :3] = H(face[0]) * (1 - t) + H(face[1]) * t
    out[..., 3] = inner * 255 * face_alpha
    ring = np.clip(outer - inner, 0, 1)
    frame = rgba(w, h)
    frame[..., :3] = H("#1a1410")
    frame[..., 3] = ring * 255
    out = over(out, frame)
    tiles = tile_letters(ring, tile, gap, border, rng, threshold=0.5, offset=(inset % tile, inset % tile))
    return over(out, tiles)


def centered_text(w, h, s, size, color, serif=True, stroke=3, stroke_color=H("#1a1008"), dy=0, dx=0):
    m = text_mask(w, h, s, size, serif, xy=(w / 2 + dx, h / 2 + dy))
    ms = text_mask(w, h, s, size, serif, xy=(w / 2 + dx, h / 2 + dy), stroke=stroke) if stroke else m
    out = rgba(w, h)
    out[..., :3] = stroke_color
    out[..., 3] = ms * 255
    top = rgba(w, h)
    col = np.asarray(color, dtype=np.float32)
    if col.ndim == 1:
        top[..., :3] = col
    else:
        top[..., :3] = col
    top[..., 3] = m * 255
    return over(out, top)


def vertical_gold(h, w):
    t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
    return (H("#fff4c2") * (1 - t) + H("#e09a1e") * t) * np.ones((1, w, 1), dtype=np.float32)


def marble(size, base, light, dark, star=False, rng=None, scale=4):
    """A glossy glass marble (RGBA) drawn at `scale` times and reduced for smooth edges."""
    S = size * scale
    ys, xs = np.mgrid[0:S, 0:S].astype(np.float32)
    c = S / 2 - 0.5
    r = S / 2 - scale * 1.5
    d = np.sqrt((xs - c) ** 2 + (ys - c) ** 2)
    inside = np.clip((r - d) / scale + 0.5, 0, 1)
    lx, ly = c - r * 0.35, c - r * 0.4
    dl = np.sqrt((xs - lx) ** 2 + (ys - ly) ** 2) / (r * 1.6)
    t = np.clip(dl, 0, 1)[..., None]
    col = light * (1 - t) + base * t
    rim = np.clip((d - r * 0.75) / (r * 0.25), 0, 1)[..., None]
    col = col * (1 - rim * 0.6) + dark * rim * 0.6
    if star:
        im = Image.new("L", (S, S), 0)
        pts = []
        for i in range(10):
            rr = r * (0.62 if i % 2 == 0 else 0.27)
            a = -math.pi / 2 + i * math.pi / 5
            pts.append((c + rr * math.cos(a), c + rr * math.sin(a)))
        ImageDraw.Draw(im).polygon(pts, fill=255)
        sm = (np.asarray(im, dtype=np.float32) / 255.0)[..., None]
        col = col * (1 - sm) + H("#fff6c8") * sm
    spec = np.exp(-(((xs - (c - r * 0.38)) ** 2 + (ys - (c - r * 0.42)) ** 2) / (r * 0.16) ** 2))[..., None]
    col = col * (1 - spec) + 255 * spec
    out = np.concatenate([col, inside[..., None] * 255], axis=2).astype(np.float32)
    im = Image.fromarray(np.clip(out, 0, 255).astype(np.uint8), "RGBA").resize((size, size), Image.LANCZOS)
    return np.asarray(im, dtype=np.float32)


def paddle(w, h, colors, rng, glow=False):
    out = rgba(w, h)
    body = rounded_mask(w, h, (1, 3, w - 2, h - 4), (h - 6) // 2)
    base = rgba(w, h)
    base[..., :3] = H("#1c1a2a") if not glow else H("#fff3c0")
    base[..., 3] = body * 255
    out = over(out, base)
    inner = rounded_mask(w, h, (5, 6, w - 6, h - 7), (h - 12) // 2)
    tiles = tile_letters(inner, 13, 2, colors, rng, threshold=0.5, offset=(5, 6))
    out = over(out, tiles)
    return out


def lettering(w, h, s, size, colors, rng, tile=10, gap=2, base=H("#c89a3a"), outline=H("#1a1008"), stroke=6,
              xy=None, serif=True, glow=None):
    """Readable tessera lettering: a solid letter shape with a dark outline, covered by small square tiles
    whose joints show the letter's base colour."""
    m = text_mask(w, h, s, size, serif, xy=xy)
    ms = text_mask(w, h, s, size, serif, xy=xy, stroke=stroke)
    out = rgba(w, h)
    if glow is not None:
        out = over(out, glow_layer(ms, glow[0], glow[1], glow[2]))
    edge = rgba(w, h)
    edge[..., :3] = outline
    edge[..., 3] = ms * 255
    out = over(out, edge)
    fill = rgba(w, h)
    fill[..., :3] = base
    fill[..., 3] = m * 255
    out = over(out, fill)
    tiles = tile_letters(m, tile, gap, colors, rng, threshold=0.3)
    tiles[..., 3] *= m
    return over(out, tiles)
