#!/usr/bin/python3
"""Writes the seed corpora in fuzz/corpus/<target>/: small, valid inputs of every kind each target reads,
from which the fuzzers mutate. Run again after changing it; the files are committed."""
import io
import os
import struct
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def out(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- PNG, written by hand so that every colour type, depth and interlacing is covered.

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    bits = "".join(format(s, "0%db" % depth) for s in samples)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def png(width, height, color, depth, interlace=False, extra=b"", filt=0):
    channels = CHANNELS[color]
    top = (1 << depth) - 1

    def sample(x, y, c):
        return ((x * 7 + y * 13 + c * 5) * 37) % (top + 1)

    def rows(xs, ys):
        raw = b""
        for y in ys:
            samples = [sample(x, y, c) for x in xs for c in range(channels)]
            raw += bytes([filt]) + pack_row(samples, depth)
        return raw

    if interlace:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            xs = list(range(x0, width, dx))
            ys = list(range(y0, height, dy))
            if xs and ys:
                raw += rows(xs, ys)
    else:
        raw = rows(range(width), range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


palette = chunk(b"PLTE", bytes(range(48)))
out("photo", "png_rgb8.png", png(5, 3, 2, 8))
out("photo", "png_rgba8.png", png(4, 4, 6, 8))
out("photo", "png_rgb16.png", png(3, 2, 2, 16))
out("photo", "png_rgba16_interlaced.png", png(9, 9, 6, 16, interlace=True))
out("photo", "png_grey1.png", png(11, 2, 0, 1))
out("photo", "png_grey2_interlaced.png", png(10, 5, 0, 2, interlace=True))
out("photo", "png_grey4.png", png(3, 3, 0, 4))
out("photo", "png_grey16_trns.png", png(2, 2, 0, 16, extra=chunk(b"tRNS", b"\x00\x05")))
out("photo", "png_greyalpha8.png", png(3, 5, 4, 8))
out("photo", "png_palette4_trns.png", png(6, 4, 3, 4, extra=palette + chunk(b"tRNS", b"\x00\x80\xff")))
out("photo", "png_palette8_interlaced.png", png(8, 8, 3, 4, interlace=True, extra=palette))
out("photo", "png_rgb8_trns_paeth.png", png(4, 3, 2, 8, extra=chunk(b"tRNS", b"\x00\x01\x00\x02\x00\x03"), filt=4))
out("photo", "png_wide.png", png(1200, 1, 2, 8))
out("photo", "png_tall.png", png(1, 700, 0, 8))


# ---- JPEG, through Pillow (libjpeg), with and without EXIF orientations in both byte orders.

def picture(width, height, mode="RGB"):
    im = Image.new("RGB", (width, height))
    im.putdata([((x * 9) % 256, (y * 5) % 256, (x + y) % 256) for y in range(height) for x in range(width)])
    return im.convert(mode)


def jpeg(im, **options):
    buf = io.BytesIO()
    im.save(buf, "JPEG", **options)
    return buf.getvalue()


def exif(orientation, big_endian=False):
    if big_endian:
        tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1)
        tiff += struct.pack(">HHII", 0x0112, 3, 1, orientation << 16) + struct.pack(">I", 0)
    else:
        tiff = b"II\x2a\x00" + struct.pack("<I", 8) + struct.pack("<H", 2)
        tiff += struct.pack("<HHII", 0x010F, 2, 4, 0x00414141)  # Make, "AAA"
        tiff += struct.pack("<HHII", 0x0112, 3, 1, orientation) + struct.pack("<I", 0)
    return b"Exif\x00\x00" + tiff


jpegs = {
    "jpeg_rgb420.jpg": jpeg(picture(17, 9), quality=50),
    "jpeg_rgb444.jpg": jpeg(picture(8, 8), quality=90, subsampling=0),
    "jpeg_grey.jpg": jpeg(picture(10, 6, "L"), quality=60),
    "jpeg_progressive.jpg": jpeg(picture(24, 16), quality=50, progressive=True),
    "jpeg_cmyk.jpg": jpeg(picture(9, 7, "CMYK"), quality=60),
    "jpeg_exif6_le.jpg": jpeg(picture(12, 5), quality=40, exif=exif(6)),
    "jpeg_exif3_be.jpg": jpeg(picture(6, 12), quality=40, exif=exif(3, big_endian=True)),
    "jpeg_exif8_le.jpg": jpeg(picture(7, 3), quality=40, exif=exif(8)),
    "jpeg_scaled_down.jpg": jpeg(picture(200, 120), quality=20),
}
for name, data in jpegs.items():
    out("photo", name, data)
    if "scaled" not in name:
        out("jpeg_orientation", name, data)
# The marker walk also meets fill bytes, restart markers and segments before the EXIF one.
out("jpeg_orientation", "fill_and_app0.jpg",
    b"\xff\xd8\xff\xff\xe0\x00\x04\x00\x00\xff\xd0\xff\xe1" + struct.pack(">H", 2 + len(exif(5))) + exif(5) + b"\xff\xd9")


# ---- The save record: one byte with the stage code's length, the code, the record.

for name, code, record in [("clear3", b"03", b"000000"), ("short", b"2", b"1"), ("empty_record", b"06", b""),
                           ("line_end", b"01", b"010101\n"), ("signed", b"+4", b"111011"),
                           ("long_code", b"0000000000000000005", b"2x0a00junk"), ("minus", b"-1", b"000000")]:
    out("save_record", name, bytes([len(code)]) + code + record)


# ---- The settings file.

for name, text in [("game", "volume = 7\nmuted = no\n"),
                   ("comments", "# the sound\n\nvolume=10\r\nmuted = yes\r\n  # indented comment\n"),
                   ("unknown_keys", "colour = blue\nvolume = 3\nvolume = 4\nkey = a = b\n"),
                   ("no_final_newline", "muted =\t yes"), ("bad_line", "volume 7\n")]:
    out("settings", name, text.encode())


# ---- The command line: arguments separated by NUL bytes.

for name, args in [("none", []), ("fullscreen", ["--fullscreen"]), ("windowed_picture", ["--windowed", "--picture", "a.png"]),
                   ("picture_equals", ["--picture=-x.jpg"]), ("help_after", ["--fullscreen", "-h", "stray"]),
                   ("version", ["--version"]), ("end_of_options", ["--", "file"]), ("unknown", ["--colour=red"]),
                   ("picture_missing", ["--picture"])]:
    out("cli", name, b"\x00".join(a.encode() for a in args))


# ---- Replay files (the layout is described in src/stage/replay.cpp).

def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def varint(v):
    b = bytearray()
    while True:
        byte = v & 0x7F
        v >>= 7
        b.append(byte | (0x80 if v else 0))
        if not v:
            return bytes(b)


def replay(stage, runs, interval=0, picture_map=None, version=b"0.2.0", final=0x1234):
    """runs: (ticks, cursor x, flags, stick step); flags as the file stores them."""
    ticks = sum(r[0] for r in runs)
    body = b"TSRP" + struct.pack("<HB", 1, len(version)) + version + struct.pack("<BQ", stage, 0x5EED if picture_map else 0)
    if picture_map is not None:
        body += struct.pack("<BB", len(picture_map[0]), len(picture_map)) + bytes(c for row in picture_map for c in row)
    body += struct.pack("<IQII", ticks, final, interval, len(runs))
    for count, x, flags, step in runs:
        body += varint(count) + varint((x << 1) ^ (x >> 31) & 0xFFFFFFFF) + struct.pack("<Bb", flags, step)
    if interval:
        body += b"".join(struct.pack("<Q", 0xC0FFEE + k) for k in range(ticks // interval))
    return body + struct.pack("<Q", fnv1a64(body))


still = 1 << 3  # no key held
out("replay", "stage01_launch", replay(1, [(30, 960, still | 2, 0), (1, 960, still | 1, 0), (200, 700, still | 2, 0)]))
out("replay", "stage06_keys", replay(6, [(10, 0, 0, 0), (1, 0, 1 | (2 << 3), 0), (120, 0, 2 << 3, 0), (60, 0, 4 | still, -12)],
                                     interval=60))
out("replay", "picture", replay(0, [(5, 1500, still | 2, 0), (1, 1500, still | 1, 0), (300, 400, still | 2, 0)],
                                interval=100, picture_map=[[0, 1, 2, 1], [1, 1, 0, 2], [2, 0, 1, 1]]))
out("replay", "empty", replay(2, []))
