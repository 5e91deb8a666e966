"""The application icon: a stained-glass block breaker in a gold frame, as PNGs for the hicolor theme and an
SVG. One vector drawing (a list of shapes in a 512 x 512 box) is written both ways, so every size shows the
same picture; sizes up to 32 pixels get a plainer drawing with fewer, larger tiles so that they stay legible.

The browser release's icons come from the same drawing: the web app manifest's 192 and 512 pixel icons, a
maskable 512 (the drawing shrunk into the safe circle on the page's own dark background, for launchers that
cut their own shape), the 180 pixel apple-touch-icon (opaque: iOS fills transparency with black) and the
favicon (16, 32 and 48 pixels in one .ico), in data/web/.

Run on its own: /usr/bin/python3 tools/gen_assets/icon.py (generate.py runs it too). Writes only
data/icons/hicolor/ and data/web/, never assets/.
"""

import io
import os

import numpy as np
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
ICON_DIR = os.path.join(ROOT, "data", "icons", "hicolor")
WEB_DIR = os.path.join(ROOT, "data", "web")
WEB_BACKGROUND = (20, 16, 32)  # the page's colour behind the icon where it must be opaque (#141020)
APP_ID = "org.tessarine.Tessarine"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
BOX = 512.0

GROUT = "#261f1e"
JEWELS = ["#2f6fde", "#d83a4a", "#f2b705", "#21a36b", "#8b46c7", "#1fb5c9", "#f07c2a"]
FRAME = ("#b8791a", "#ffd45a")  # outer edge, inner lining
SKY = ["#3b2a6a", "#8b46c7", "#ff7a7a", "#ffb36b"]  # the picture under the tiles, top to bottom


def rgb(hexcol):
    return tuple(int(hexcol[i:i + 2], 16) for i in (1, 3, 5))


def lighten(hexcol, t):
    r, g, b = rgb(hexcol)
    return "#%02x%02x%02x" % tuple(round(c + (255 - c) * t) for c in (r, g, b))


def clip_half_plane(poly, nx, ny, c):
    """Keeps the part of convex polygon `poly` where nx * x + ny * y <= c (Sutherland-Hodgman)."""
    out = []
    for i, (x1, y1) in enumerate(poly):
        x2, y2 = poly[(i + 1) % len(poly)]
        d1 = nx * x1 + ny * y1 - c
        d2 = nx * x2 + ny * y2 - c
        if d1 <= 0:
            out.append((x1, y1))
        if (d1 < 0 < d2) or (d2 < 0 < d1):
            t = d1 / (d1 - d2)
            out.append((x1 + (x2 - x1) * t, y1 + (y2 - y1) * t))
    return out


def voronoi_tiles(region, left, top, right, bottom, cols, rows, jitter, gap, seed):
    """Tesserae over the convex polygon `region` (inside the rectangle): Voronoi cells of a jittered grid,
    each shrunk by half the joint `gap` from its neighbours. Returns (column, row, polygon) per cell."""
    rng = np.random.default_rng(seed)
    cw = (right - left) / cols
    ch = (bottom - top) / rows
    centres = []
    for r in range(rows):
        for c in range(cols):
            jx, jy = (rng.random(2) - 0.5) * jitter
            centres.append((c, r, left + (c + 0.5 + jx) * cw, top + (r + 0.5 + jy) * ch))
    tiles = []
    for c, r, x, y in centres:
        poly = list(region)
        for _, _, ox, oy in centres:
            if (ox, oy) == (x, y):
                continue
            nx, ny = ox - x, oy - y
            length = (nx * nx + ny * ny) ** 0.5
            nx, ny = nx / length, ny / length
            mid = nx * (x + ox) / 2 + ny * (y + oy) / 2
            poly = clip_half_plane(poly, nx, ny, mid - gap / 2)
        if len(poly) >= 3:
            tiles.append((c, r, poly))
    return tiles


def rounded_rect(x0, y0, x1, y1, radius, steps=8):
    """A rounded rectangle as a polygon (so that both writers draw the same outline)."""
    pts = []
    corners = ((x1 - radius, y0 + radius, -90), (x1 - radius, y1 - radius, 0), (x0 + radius, y1 - radius, 90),
               (x0 + radius, y0 + radius, 180))
    for cx, cy, start in corners:
        for i in range(steps + 1):
            a = np.radians(start + 90 * i / steps)
            pts.append((cx + radius * np.cos(a), cy + radius * np.sin(a)))
    return pts


def drawing(small):
    """The icon as shapes in painting order: ("poly", points, colour) and ("circle", cx, cy, r, colour)."""
    shapes = []
    m = 12 if small else 20  # margin around the icon
    ring = 28 if small else 22  # gold frame width
    radius = 70 if small else 90
    shapes.append(("poly", rounded_rect(m, m, BOX - m, BOX - m, radius), FRAME[0]))
    shapes.append(("poly", rounded_rect(m + 8, m + 8, BOX - m - 8, BOX - m - 8, radius - 8), FRAME[1]))
    x0, y0, x1, y1 = m + ring, m + ring, BOX - m - ring, BOX - m - ring
    inner_radius = radius - ring
    # The picture under the tiles: bands of a dusk sky.
    inner = rounded_rect(x0, y0, x1, y1, inner_radius)
    band = (y1 - y0) / len(SKY)
    for i, col in enumerate(SKY):
        top, bottom = y0 + i * band, y0 + (i + 1) * band
        shapes.append(("poly", clip_half_plane(clip_half_plane(inner, 0, -1, -top), 0, 1, bottom), col))
    # The mosaic over the upper part, with a few tiles already broken away: each whole tile first lays its
    # cell in grout, then its glass, so a broken tile leaves the sky with the neighbours' mortar around it.
    if small:
        cols, rows, gap, jitter, broken = 3, 2, 30, 0.25, {(2, 1)}
    else:
        cols, rows, gap, jitter, broken = 5, 4, 12, 0.7, {(1, 3), (2, 3), (4, 3), (2, 2)}
    tiles_bottom = y0 + (y1 - y0) * (0.56 if small else 0.6)
    region = clip_half_plane(inner, 0, 1, tiles_bottom)
    cells = voronoi_tiles(region, x0, y0, x1, tiles_bottom, cols, rows, jitter, 0, seed=2026)
    glass = voronoi_tiles(region, x0, y0, x1, tiles_bottom, cols, rows, jitter, gap, seed=2026)
    shapes += [("poly", poly, GROUT) for c, r, poly in cells if (c, r) not in broken]
    for c, r, poly in glass:
        if (c, r) in broken:
            continue
        # The glass keeps off the frame by half a joint too.
        poly = clip_half_plane(poly, 0, 1, tiles_bottom - gap / 2)
        poly = clip_half_plane(poly, 0, -1, -(y0 + gap / 2))
        poly = clip_half_plane(clip_half_plane(poly, 1, 0, x1 - gap / 2), -1, 0, -(x0 + gap / 2))
        col = JEWELS[(c * 3 + r * 2 + (c * r) % 2) % len(JEWELS)]
        shapes.append(("poly", poly, col))
        if not small:
            # A glint towards the upper left of each piece of glass.
            cx = sum(p[0] for p in poly) / len(poly)
            cy = sum(p[1] for p in poly) / len(poly)
            glint = [(cx + (x - cx) * 0.45 - 8, cy + (y - cy) * 0.45 - 8) for x, y in poly]
            shapes.append(("poly", glint, lighten(col, 0.35)))
    # The ball and the paddle.
    if small:
        shapes.append(("circle", 318, 334, 46, GROUT))
        shapes.append(("circle", 318, 334, 30, "#fff1b0"))
        shapes.append(("poly", rounded_rect(118, 388, 394, 456, 30), GROUT))
        shapes.append(("poly", rounded_rect(136, 404, 376, 440, 16), "#ffd45a"))
    else:
        shapes.append(("circle", 322, 346, 34, GROUT))
        shapes.append(("circle", 322, 346, 26, "#fff1b0"))
        shapes.append(("circle", 314, 338, 9, "#ffffff"))
        shapes.append(("poly", rounded_rect(164, 408, 348, 446, 19), GROUT))
        shapes.append(("poly", rounded_rect(170, 414, 342, 440, 13), "#ffd45a"))
        shapes.append(("poly", rounded_rect(186, 418, 326, 425, 3), "#fff1b0"))
    return shapes


def render_png(size):
    """The drawing at size x size pixels, RGBA, drawn 8 x larger (at least 2048) and scaled down."""
    scale = max(8, 2048 // size)
    big = size * scale
    im = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    k = big / BOX
    for shape in drawing(small=size <= 32):
        if shape[0] == "poly":
            d.polygon([(x * k, y * k) for x, y in shape[1]], fill=rgb(shape[2]) + (255,))
        else:
            _, cx, cy, r, col = shape
            d.ellipse((( cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k), fill=rgb(col) + (255,))
    # Average in premultiplied alpha so that the transparent corners do not darken the frame's edge.
    a = np.asarray(im, dtype=np.float64) / 255.0
    a[..., :3] *= a[..., 3:4]
    a = a.reshape(size, scale, size, scale, 4).mean(axis=(1, 3))
    alpha = a[..., 3:4]
    a[..., :3] = np.where(alpha > 0, a[..., :3] / np.maximum(alpha, 1e-9), 0)
    return Image.fromarray(np.clip(np.rint(a * 255), 0, 255).astype(np.uint8), "RGBA")


def svg_text():
    def pts(poly):
        return " ".join("%.1f,%.1f" % (x, y) for x, y in poly)

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">']
    for shape in drawing(small=False):
        if shape[0] == "poly":
            lines.append('  <polygon points="%s" fill="%s"/>' % (pts(shape[1]), shape[2]))
        else:
            _, cx, cy, r, col = shape
            lines.append('  <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (cx, cy, r, col))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def write_icons():
    """Writes every PNG size and the SVG; returns the paths written."""
    written = []
    for size in SIZES:
        path = os.path.join(ICON_DIR, "%dx%d" % (size, size), "apps", APP_ID + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        buf = io.BytesIO()
        render_png(size).save(buf, "PNG", optimize=True)
        with open(path, "wb") as f:
            f.write(buf.getvalue())
        written.append(path)
    path = os.path.join(ICON_DIR, "scalable", "apps", APP_ID + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(svg_text())
    written.append(path)
    return written


def on_background(im, size, inset):
    """`im` scaled into a size x size opaque square of WEB_BACKGROUND, `inset` of the side left free each way."""
    inner = size - 2 * round(size * inset)
    tile = Image.new("RGBA", (size, size), WEB_BACKGROUND + (255,))
    small = im if im.size == (inner, inner) else im.resize((inner, inner), Image.LANCZOS)
    tile.alpha_composite(small, ((size - inner) // 2, (size - inner) // 2))
    return tile.convert("RGB")


def write_web_icons():
    """Writes the browser release's icons into data/web/; returns the paths written."""
    os.makedirs(WEB_DIR, exist_ok=True)
    big = render_png(512)
    pictures = {
        "icon-192.png": render_png(192),
        "icon-512.png": big,
        # Maskable: whatever the launcher's shape, the circle of 80 % of the side stays whole.
        "icon-maskable-512.png": on_background(big, 512, 0.16),
        "apple-touch-icon.png": on_background(render_png(180), 180, 0.0),
    }
    written = []
    for name, im in pictures.items():
        path = os.path.join(WEB_DIR, name)
        buf = io.BytesIO()
        im.save(buf, "PNG", optimize=True)
        with open(path, "wb") as f:
            f.write(buf.getvalue())
        written.append(path)
    path = os.path.join(WEB_DIR, "favicon.ico")
    sizes = [16, 32, 48]
    frames = [render_png(n) for n in sizes]
    buf = io.BytesIO()
    frames[-1].save(buf, "ICO", sizes=[(n, n) for n in sizes], append_images=frames[:-1])
    with open(path, "wb") as f:
        f.write(buf.getvalue())
    written.append(path)
    return written


if __name__ == "__main__":
    for p in write_icons() + write_web_icons():
        print(os.path.relpath(p, ROOT))
