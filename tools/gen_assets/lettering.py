"""The lettering the game sets at run time: a glyph atlas of two DejaVu faces and its table.

assets/lettering.png holds every glyph tightly packed; red is the letter's coverage, green the coverage
of its outline (the letter grown by the stroke), blue 0. The game colours them (gold or pale face, dark
outline, as the banners are lettered). src/screens/lettering_glyphs.inc lists each glyph:
{face, code point, atlas x, y, width, height, offset x, offset y (from the pen on the baseline), advance}.
"""

import os

import numpy as np
from PIL import Image, ImageDraw

from paint import font

# (face number, serif, size in px, outline width, code points). Face 0 sets the headlines (the
# banners' serif), face 1 the lines under them (the banners' sans).
ASCII = list(range(0x20, 0x7F))
BODY = (ASCII + list(range(0xA0, 0x250)) + list(range(0x370, 0x400)) + list(range(0x400, 0x530))
        + list(range(0x2010, 0x2028)) + [0x2030, 0x2039, 0x203A, 0x20AC, 0x2116, 0x2122, 0xFFFD])
FACES = [(0, True, 64, 3, ASCII + [0x2026, 0xFFFD]), (1, False, 34, 2, BODY)]
ATLAS_WIDTH = 1024
PAD = 1  # clear pixels around each glyph in the atlas


def covers(fnt, cp, missing):
    """True when the face has its own glyph for cp (not the box it draws for what it lacks)."""
    if cp == 0x20 or cp == 0xA0:
        return True
    return np.asarray(fnt.getmask(chr(cp))).tobytes() != missing or cp == 0xFFFD


def render(fnt, ch, stroke):
    """(fill, outline) coverage arrays, offset of their top-left from the pen on the baseline, advance."""
    left, top, right, bottom = fnt.getbbox(ch, anchor="ls", stroke_width=stroke)
    w, h = max(1, right - left), max(1, bottom - top)
    masks = []
    for s in (0, stroke):
        im = Image.new("L", (w, h), 0)
        ImageDraw.Draw(im).text((-left, -top), ch, font=fnt, fill=255, anchor="ls", stroke_width=s, stroke_fill=255)
        masks.append(np.asarray(im, dtype=np.uint8))
    return masks[0], masks[1], left, top, round(fnt.getlength(ch))


def build(root, assets):
    glyphs = []
    for face, serif, size, stroke, cps in FACES:
        fnt = font(size, serif=serif)
        missing = np.asarray(fnt.getmask(chr(0x0378))).tobytes()  # an unassigned code point
        for cp in cps:
            if covers(fnt, cp, missing):
                glyphs.append((face, cp) + render(fnt, chr(cp), stroke))
    # Shelf packing, tallest first.
    order = sorted(range(len(glyphs)), key=lambda i: -glyphs[i][3].shape[0])
    x = y = shelf = 0
    place = {}
    for i in order:
        h, w = glyphs[i][3].shape
        if x + w + PAD > ATLAS_WIDTH:
            x, y, shelf = 0, y + shelf + PAD, 0
        place[i] = (x, y)
        x += w + PAD
        shelf = max(shelf, h)
    height = y + shelf
    atlas = np.zeros((height, ATLAS_WIDTH, 4), dtype=np.uint8)
    atlas[..., 3] = 255
    rows = []
    for i, (face, cp, fill, outline, left, top, advance) in enumerate(glyphs):
        px, py = place[i]
        h, w = fill.shape
        atlas[py:py + h, px:px + w, 0] = fill
        atlas[py:py + h, px:px + w, 1] = outline
        rows.append(f"{{{face}, 0x{cp:04X}, {px}, {py}, {w}, {h}, {left}, {top}, {advance}}},")
    with open(os.path.join(root, "src", "screens", "lettering_glyphs.inc"), "w") as f:
        f.write("// Made by tools/gen_assets/lettering.py with assets/lettering.png; do not edit.\n")
        f.write("\n".join(rows) + "\n")
    return atlas
