#!/usr/bin/python3
"""Writes the Windows icon data/windows/tessarine.ico, which the Windows build puts into tessarine.exe.

Run from anywhere: /usr/bin/python3 tools/gen_assets/windows_icon.py
The icon holds the sizes Windows asks for (16 to 256 pixels). Each comes from the game's own icon
data/icons/hicolor/<N>x<N>/apps/org.tessarine.Tessarine.png when that exists; a missing size is
drawn from the gold "T" of the title logo on a dark tile. The output is byte-reproducible.
"""

import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "data", "windows", "tessarine.ico")
SIZES = [16, 24, 32, 48, 64, 128, 256]

# The gold "T" in assets/title_image.png (second frame of the logo), glow included.
LOGO_T_BOX = (1244, 68, 1387, 256)


def hicolor_png(size):
    path = os.path.join(ROOT, "data", "icons", "hicolor", f"{size}x{size}", "apps", "org.tessarine.Tessarine.png")
    if not os.path.exists(path):
        return None
    im = Image.open(path).convert("RGBA")
    return im if im.size == (size, size) else im.resize((size, size), Image.LANCZOS)


def stand_in(size):
    """The gold T centred on a rounded dark-blue tile, drawn at 4 x and scaled down."""
    big = size * 4
    tile = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    radius = big // 6
    ImageDraw.Draw(tile).rounded_rectangle((0, 0, big - 1, big - 1), radius, fill=(24, 32, 64, 255),
                                           outline=(214, 168, 48, 255), width=max(4, big // 32))
    letter = Image.open(os.path.join(ROOT, "assets", "title_image.png")).convert("RGBA").crop(LOGO_T_BOX)
    # The letter without its glow, which the box cuts off at the next letter.
    letter.putalpha(letter.getchannel("A").point(lambda a: 255 if a > 200 else 0))
    scale = big * 0.78 / max(letter.size)
    letter = letter.resize((round(letter.width * scale), round(letter.height * scale)), Image.LANCZOS)
    tile.alpha_composite(letter, ((big - letter.width) // 2, (big - letter.height) // 2))
    return tile.resize((size, size), Image.LANCZOS)


def main():
    images = [hicolor_png(s) or stand_in(s) for s in SIZES]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    # Pillow writes the largest image with the sizes listed, taking each size from append_images.
    images[-1].save(OUT, format="ICO", sizes=[(s, s) for s in SIZES], append_images=images[:-1])
    print(f"wrote {os.path.relpath(OUT, ROOT)}")


if __name__ == "__main__":
    main()
