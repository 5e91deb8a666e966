"""Painted scenes (before tiling): landscapes, sea, night city, garden, reef, sky, rose windows."""

import math

import numpy as np

from paint import Canvas, hexcol as H, lerp, star_points

W, HH = 1920, 1080


def _waves(x, y0, amp, f, ph):
    return y0 + amp * np.sin(x * f + ph) + amp * 0.4 * np.sin(x * f * 2.3 + ph * 1.7)


def seaside(rng, sky=("#ffb36b", "#ff7a7a", "#5b4b9a"), sea=("#2d6fa3", "#123a66"), sun=(1300, 420), boat=True,
            lighthouse=True, birds=0):
    c = Canvas(W, HH)
    c.vgrad([(0, H(sky[2])), (0.6, H(sky[1])), (1, H(sky[0]))], 0, 560)
    c.glow(sun[0], sun[1], 420, H("#ffe3a0"), 0.55)
    c.rays(sun[0], sun[1], 14, H("#ffd27f"), 0.12, r0=140)
    c.disc(sun[0], sun[1], 120, H("#fff1c4"))
    for i in range(5):
        cx = rng.uniform(100, 1800)
        cy = rng.uniform(80, 330)
        for k in range(4):
            c.disc(cx + k * 55 - 80, cy + rng.uniform(-18, 18), rng.uniform(40, 70), H("#fff0e8"), alpha=0.55)
    c.rect((0, 560, W, HH), H(sea[0]))
    c.vgrad([(0, H(sea[0])), (1, H(sea[1]))], 560, HH)
    # Glitter of the sun on the water.
    for i in range(40):
        y = 570 + i * 12
        half = 40 + i * 5
        c.rect((sun[0] - half + rng.uniform(-30, 30), y, sun[0] + half + rng.uniform(-30, 30), y + 5),
               H("#ffe6a8"), alpha=0.45)
    for k in range(6):
        y0 = 620 + k * 80
        c.below_curve(lambda x, y0=y0, k=k: _waves(x, y0, 10 + k * 3, 0.008 + k * 0.002, k * 1.3),
                      lerp(H(sea[0]), H(sea[1]), k / 6), alpha=0.5)
    if lighthouse:
        c.polygon([(260, 300), (330, 300), (360, 640), (230, 640)], H("#f4efe6"))
        for y in (360, 460, 560):
            c.polygon([(260 - (y - 300) * 0.1, y), (330 + (y - 300) * 0.1, y), (334 + (y - 300) * 0.1, y + 40),
                       (256 - (y - 300) * 0.1, y + 40)], H("#d63a3a"))
        c.rect((250, 250, 340, 300), H("#394a5a"))
        c.disc(295, 275, 26, H("#fff6b0"))
        c.polygon([(240, 250), (350, 250), (295, 200)], H("#d63a3a"))
        c.polygon([(120, 640), (480, 640), (420, 600), (190, 610)], H("#4a4038"))
    if boat:
        bx, by = 1500, 760
        c.polygon([(bx - 150, by), (bx + 150, by), (bx + 110, by + 50), (bx - 110, by + 50)], H("#6b3b24"))
        c.polygon([(bx, by - 10), (bx, by - 260), (bx + 130, by - 20)], H("#fff8ec"))
        c.polygon([(bx - 10, by - 10), (bx - 10, by - 220), (bx - 120, by - 20)], H("#ffd9a0"))
    for i in range(birds):
        x, y = rng.uniform(600, 1700), rng.uniform(100, 300)
        c.polygon([(x - 40, y), (x, y + 14), (x + 40, y), (x, y + 6)], H("#3b2d4a"))
    c.noise_tint(rng, 6)
    return c


def mountains(rng, sky=("#0f1b3d", "#3a4f8a", "#c9a0c8"), layers=("#4d5b8f", "#36426e", "#232b4d", "#141a30"),
              moon=(1450, 240), stars=200, lake=True, trees=True):
    c = Canvas(W, HH)
    c.vgrad([(0, H(sky[0])), (0.65, H(sky[1])), (1, H(sky[2]))], 0, 700)
    for _ in range(stars):
        x, y = rng.uniform(0, W), rng.uniform(0, 560)
        c.disc(x, y, rng.uniform(1.5, 4), H("#fffbe0"), alpha=rng.uniform(0.5, 1))
    c.glow(moon[0], moon[1], 260, H("#f6f0d0"), 0.35)
    c.disc(moon[0], moon[1], 90, H("#fdf7dc"))
    c.disc(moon[0] + 40, moon[1] - 25, 78, lerp(H(sky[0]), H(sky[1]), 0.3))
    ridge_base = [420, 520, 610, 700]
    for k, col in enumerate(layers):
        amp = 140 - k * 25
        ph = rng.uniform(0, 6)
        f = 0.004 + k * 0.0015

        def fn(x, k=k, amp=amp, ph=ph, f=f):
            return ridge_base[k] - amp * np.abs(np.sin(x * f + ph)) - amp * 0.35 * np.abs(np.sin(x * f * 3.1 + ph))

        m = c.below_curve(fn, H(col))
        if k == 0:
            # Snow caps on the far range.
            yline = fn(c.xs[0])
            snow = ((c.ys < yline[None, :] + 60) & (m > 0.5)).astype(np.float32)
            c.fill(snow, H("#e8ecff"), 0.8)
    if lake:
        c.vgrad([(0, lerp(H(sky[1]), H(layers[3]), 0.5)), (1, H(layers[3]))], 760, HH)
        c.disc(moon[0], 760 + (760 - moon[1]) * 0.3, 60, H("#e8e4c8"), alpha=0.35)
        for i in range(12):
            y = 790 + i * 24
            c.rect((moon[0] - 100 + rng.uniform(-40, 40), y, moon[0] + 100 + rng.uniform(-40, 40), y + 4),
                   H("#f4ecc0"), alpha=0.3)
    if trees:
        for i in range(26):
            x = rng.uniform(-40, W + 40)
            base = rng.uniform(720, 800)
            hgt = rng.uniform(160, 320)
            for t in range(3):
                top = base - hgt + t * hgt * 0.28
                wd = hgt * (0.22 + t * 0.08)
                c.polygon([(x, top), (x + wd, top + hgt * 0.42), (x - wd, top + hgt * 0.42)], H("#0d1f1a"))
    c.noise_tint(rng, 5)
    return c


def city_night(rng, sky=("#07061a", "#231a4a", "#6a3a7a"), fireworks=5, moon=True):
    c = Canvas(W, HH)
    c.vgrad([(0, H(sky[0])), (0.7, H(sky[1])), (1, H(sky[2]))], 0, HH)
    for _ in range(160):
        c.disc(rng.uniform(0, W), rng.uniform(0, 600), rng.uniform(1.5, 3.5), H("#fff8d8"), alpha=0.8)
    if moon:
        c.disc(260, 180, 80, H("#fff4cc"))
    fw_cols = ["#ff5a6e", "#ffd34e", "#6effa8", "#6ec8ff", "#d68bff", "#ff9b4e"]
    for i in range(fireworks):
        fx, fy = rng.uniform(300, 1700), rng.uniform(120, 420)
        col = H(fw_cols[i % len(fw_cols)])
        c.glow(fx, fy, 180, col, 0.25)
        n = 22
        for k in range(n):
            a = k * 2 * math.pi / n
            for s in range(1, 7):
                r = s * 26
                c.disc(fx + r * math.cos(a), fy + r * math.sin(a), 7 - s * 0.6, col, alpha=1 - s * 0.1)
    # Skyline: three rows of towers, nearer ones darker, lit windows.
    for row, (base, col, hmin, hmax) in enumerate([(760, "#2a2550", 200, 420), (860, "#1a1838", 180, 380),
                                                   (980, "#0e0c22", 120, 300)]):
        x = -20
        while x < W:
            bw = rng.uniform(70, 160)
            bh = rng.uniform(hmin, hmax)
            c.rect((x, base - bh, x + bw - 6, HH), H(col))
            if rng.random() < 0.3:
                c.polygon([(x, base - bh), (x + bw - 6, base - bh), (x + bw / 2 - 3, base - bh - 60)], H(col))
            for wy in np.arange(base - bh + 20, HH - 20, 34):
                for wx in np.arange(x + 12, x + bw - 24, 28):
                    if rng.random() < 0.45:
                        c.rect((wx, wy, wx + 14, wy + 18), H(["#ffd86b", "#ffe9a6", "#ffb35c"][rng.integers(3)]),
                               alpha=0.9 - row * 0.15)
            x += bw
    c.noise_tint(rng, 5)
    return c


def _flower(c, x, y, r, petal, centre, n=8):
    for k in range(n):
        a = k * 2 * math.pi / n
        c.disc(x + r * 0.7 * math.cos(a), y + r * 0.7 * math.sin(a), r * 0.45, H(petal))
    c.disc(x, y, r * 0.42, H(centre))


def flower_field(rng, sky=("#8fd3ff", "#d6f1ff"), hills=("#7cc06a", "#4f9a4f", "#2f7a3f"), sun=(1600, 180),
                 sunflowers=7, petals=("#ffd23e", "#ff8a3d", "#ff5d8f", "#ffffff", "#b58cff"), rainbow=False):
    c = Canvas(W, HH)
    c.vgrad([(0, H(sky[0])), (1, H(sky[1]))], 0, 640)
    c.glow(sun[0], sun[1], 300, H("#fff5c0"), 0.5)
    c.disc(sun[0], sun[1], 100, H("#fff09a"))
    c.rays(sun[0], sun[1], 18, H("#fff3b0"), 0.18, r0=120)
    if rainbow:
        cols = ["#ff4d4d", "#ff9f40", "#ffe14d", "#5ed45e", "#4da6ff", "#7a5cff"]
        for i, col in enumerate(cols):
            c.ring(900, 820, 620 - i * 34, 654 - i * 34, H(col), alpha=0.7)
    for _ in range(6):
        cx, cy = rng.uniform(0, W), rng.uniform(60, 300)
        for k in range(4):
            c.disc(cx + k * 60, cy + rng.uniform(-20, 20), rng.uniform(45, 75), H("#ffffff"), alpha=0.8)
    for k, col in enumerate(hills):
        y0 = 560 + k * 120
        ph = rng.uniform(0, 6)
        c.below_curve(lambda x, y0=y0, ph=ph: y0 + 50 * np.sin(x * 0.003 + ph), H(col))
    for _ in range(260):
        x, y = rng.uniform(0, W), rng.uniform(700, HH)
        r = 10 + (y - 700) * 0.05
        _flower(c, x, y, r, petals[rng.integers(len(petals))], "#7a4a1a", n=6)
    for i in range(sunflowers):
        x = 150 + i * (W - 300) / max(1, sunflowers - 1) + rng.uniform(-50, 50)
        top = rng.uniform(380, 520)
        c.rect((x - 8, top, x + 8, HH), H("#3f7f2a"))
        c.ellipse((x - 70, top + 160, x, top + 200), H("#4f9a3a"))
        c.ellipse((x, top + 240, x + 70, top + 280), H("#4f9a3a"))
        _flower(c, x, top, 95, "#ffc61a", "#6b3a12", n=14)
        c.disc(x, top, 30, H("#4a2a0e"))
    c.noise_tint(rng, 6)
    return c


def underwater(rng, water=("#0b6e99", "#05385c", "#021a33"), fish=14, light=True):
    c = Canvas(W, HH)
    c.vgrad([(0, H(water[0])), (0.55, H(water[1])), (1, H(water[2]))], 0, HH)
    if light:
        for i in range(7):
            x = 200 + i * 260 + rng.uniform(-40, 40)
            c.polygon([(x, 0), (x + 90, 0), (x + 300, HH), (x + 120, HH)], H("#9ee6ff"), alpha=0.12)
    # Sand and coral.
    c.below_curve(lambda x: 930 + 30 * np.sin(x * 0.004), H("#c9b27a"))
    coral = ["#ff6b6b", "#ff9f5a", "#f25fa8", "#ffd166", "#b07cff"]
    for i in range(18):
        x = rng.uniform(0, W)
        col = H(coral[rng.integers(len(coral))])
        base = 960
        for k in range(5):
            a = -math.pi / 2 + (k - 2) * 0.35
            ln = rng.uniform(90, 200)
            for s in range(12):
                t = s / 11
                c.disc(x + math.cos(a) * ln * t, base + math.sin(a) * ln * t, 14 - 6 * t, col)
    for i in range(10):
        x = rng.uniform(0, W)
        pts = []
        for s in range(14):
            pts.append((x + 20 * math.sin(s * 0.8), 980 - s * 28))
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.polygon([(x0 - 8, y0), (x0 + 8, y0), (x1 + 8, y1), (x1 - 8, y1)], H("#2f8f4f"))
    fcols = [("#ffb13b", "#ffffff"), ("#3bd4ff", "#1a4aff"), ("#ff5d8f", "#ffe0ea"), ("#ffe14d", "#2b2b2b"),
             ("#7dff9b", "#1f6f4a")]
    for i in range(fish):
        x, y = rng.uniform(100, 1800), rng.uniform(120, 800)
        s = rng.uniform(0.6, 1.4)
        d = 1 if rng.random() < 0.5 else -1
        body, stripe = fcols[rng.integers(len(fcols))]
        c.ellipse((x - 70 * s, y - 35 * s, x + 70 * s, y + 35 * s), H(body))
        c.polygon([(x - d * 60 * s, y), (x - d * 120 * s, y - 40 * s), (x - d * 120 * s, y + 40 * s)], H(body))
        c.rect((x - 10 * s, y - 32 * s, x + 8 * s, y + 32 * s), H(stripe), alpha=0.8)
        c.disc(x + d * 40 * s, y - 8 * s, 8 * s, H("#101010"))
    for _ in range(40):
        c.disc(rng.uniform(0, W), rng.uniform(0, 900), rng.uniform(5, 16), H("#cff4ff"), alpha=0.45)
    c.noise_tint(rng, 5)
    return c


def galaxy(rng, base=("#05030f", "#1b0f3a"), arms=("#8a6bff", "#ff7ad9", "#6be3ff"), planets=3):
    c = Canvas(W, HH)
    c.vgrad([(0, H(base[0])), (1, H(base[1]))], 0, HH)
    cx, cy = 1050, 500
    a = np.arctan2(c.ys - cy, (c.xs - cx) * 0.6)
    d = np.sqrt(((c.xs - cx) * 0.6) ** 2 + (c.ys - cy) ** 2)
    for k, col in enumerate(arms):
        spiral = np.sin(2 * a - np.log(d + 1) * 4.5 + k * 2.1)
        m = np.clip(spiral, 0, 1) ** 3 * np.exp(-(d / 520) ** 2)
        c.fill(m, H(col), 0.8)
    c.glow(cx, cy, 120, H("#fff1d6"), 0.9)
    for _ in range(500):
        c.disc(rng.uniform(0, W), rng.uniform(0, HH), rng.uniform(1.2, 3.5), H("#ffffff"), alpha=rng.uniform(0.4, 1))
    pcols = [("#ff9b5e", "#ffd9a8"), ("#5ec8ff", "#d6f3ff"), ("#b6ff7a", "#e8ffd0"), ("#ff6b9a", "#ffd0e0")]
    for i in range(planets):
        px, py = [(300, 800), (1650, 260), (1700, 850), (250, 250)][i]
        r = [140, 90, 60, 50][i]
        c1, c2 = pcols[i % len(pcols)]
        c.disc(px, py, r, H(c1))
        c.disc(px - r * 0.3, py - r * 0.3, r * 0.55, H(c2), alpha=0.5)
        if i == 0:
            c.ellipse((px - r * 1.9, py - r * 0.35, px + r * 1.9, py + r * 0.35), H("#f6e3c0"), alpha=0.5)
    c.noise_tint(rng, 4)
    return c


def rose_window(rng, palette=("#1d3a8a", "#c8202f", "#f2b705", "#1f8a5a", "#7b2d8e", "#e8e0c8"), cx=960, cy=540,
                rings=9, petals=12, bg=("#2a1a12", "#4a2e1c"), rmax=620):
    """A cathedral rose window: rings of petals, each ring in two alternating colours, lead between them."""
    c = Canvas(W, HH)
    c.vgrad([(0, H(bg[0])), (1, H(bg[1]))], 0, HH)
    a = np.arctan2(c.ys - cy, c.xs - cx)
    d = np.sqrt((c.xs - cx) ** 2 + (c.ys - cy) ** 2)
    pal = np.array([H(p) for p in palette])
    ring_w = rmax / rings
    ring = np.floor(d / ring_w).astype(int)
    # Petal count doubles every third ring, like the tracery of a real window.
    count = petals * (2 ** (ring // 3))
    sector = (a + math.pi) / (2 * math.pi) * count
    petal = np.floor(sector).astype(int)
    frac = sector - petal
    # Petal shape: a pointed arch in each sector, background colour between petals.
    local = (d - ring * ring_w) / ring_w
    inside_petal = np.abs(frac - 0.5) * 2 < (1.0 - local * 0.55)
    idx_a = (ring * 2) % len(pal)
    idx_b = (ring * 2 + 1 + (petal % 2)) % len(pal)
    col = np.where(inside_petal[..., None], pal[idx_a], pal[idx_b])
    shade = (0.8 + 0.35 * (1 - np.abs(frac - 0.5) * 2))[..., None]
    col = col * shade
    outline = (d + 18 * np.cos(a * petals)) < rmax
    c.fill(outline.astype(np.float32), col)
    lead = ((np.abs(local - 0.0) < 0.04) | (np.abs(frac - 0.0) < 0.02 * (1 + ring // 3))) & outline
    c.fill(lead.astype(np.float32), H("#1a120c"), 0.85)
    c.ring(cx, cy, rmax - 6, rmax + 22, H("#2a1c12"))
    c.ring(cx, cy, rmax + 22, rmax + 34, H("#d8b060"))
    c.disc(cx, cy, ring_w * 0.9, H("#f6d365"))
    c.disc(cx, cy, ring_w * 0.45, H("#c8202f"))
    c.noise_tint(rng, 6)
    return c


def autumn(rng, sky=("#ffcf8a", "#f59a6b", "#8a5a9a"), leaves=("#e8541e", "#f2a516", "#c22f2f", "#8fa31e")):
    c = Canvas(W, HH)
    c.vgrad([(0, H(sky[2])), (0.5, H(sky[1])), (1, H(sky[0]))], 0, 760)
    c.disc(960, 640, 150, H("#fff0c0"), alpha=0.9)
    c.below_curve(lambda x: 740 + 40 * np.sin(x * 0.002 + 1), H("#7a5a2a"))
    c.below_curve(lambda x: 820 + 30 * np.sin(x * 0.003 + 2), H("#5a3f1f"))
    for i in range(9):
        x = 100 + i * 215 + rng.uniform(-40, 40)
        top = rng.uniform(220, 380)
        c.polygon([(x - 18, HH), (x - 10, top + 150), (x + 10, top + 150), (x + 18, HH)], H("#3a2414"))
        for _ in range(26):
            c.disc(x + rng.normal(0, 95), top + rng.normal(60, 70), rng.uniform(40, 80),
                   H(leaves[rng.integers(len(leaves))]))
    for _ in range(120):
        c.disc(rng.uniform(0, W), rng.uniform(0, HH), rng.uniform(6, 12), H(leaves[rng.integers(len(leaves))]))
    c.noise_tint(rng, 6)
    return c


def star_banner(c, x, y, r, color):
    c.polygon(star_points(x, y, r, r * 0.45), color)
