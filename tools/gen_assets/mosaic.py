"""Mosaic rendering: Voronoi tesserae with grout lines, laid over a painted source picture."""

import functools

import numpy as np

GROUT = np.array([38, 32, 30], dtype=np.float32)


@functools.lru_cache(maxsize=16)
def tessellate(w, h, cell, seed, jitter=0.8):
    """Splits a w x h area into jittered-grid Voronoi tiles of about `cell` pixels.

    Returns (labels, edge, centres): the tile index of every pixel, the distance gap between the
    nearest and the second-nearest tile centre (small near a joint), and the centres (n, 2) as x, y.
    """
    rng = np.random.default_rng(seed)
    gw = w // cell + 3
    gh = h // cell + 3
    jx = (rng.random((gh, gw)) - 0.5) * jitter
    jy = (rng.random((gh, gw)) - 0.5) * jitter
    cx = (np.arange(gw)[None, :] - 1 + 0.5 + jx) * cell
    cy = (np.arange(gh)[:, None] - 1 + 0.5 + jy) * cell
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    gx = (xs // cell).astype(np.int32) + 1
    gy = (ys // cell).astype(np.int32) + 1
    best = np.full((h, w), np.inf, dtype=np.float32)
    second = np.full((h, w), np.inf, dtype=np.float32)
    label = np.zeros((h, w), dtype=np.int32)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            ny = gy + dy
            nx = gx + dx
            px = cx[ny, nx].astype(np.float32)
            py = cy[ny, nx].astype(np.float32)
            d = np.sqrt((xs - px) ** 2 + (ys - py) ** 2)
            closer = d < best
            second = np.where(closer, best, np.minimum(second, d))
            label = np.where(closer, ny * gw + nx, label)
            best = np.where(closer, d, best)
    edge = second - best
    # Compact the labels to 0..n-1.
    uniq, inv = np.unique(label, return_inverse=True)
    labels = inv.reshape(h, w).astype(np.int32)
    centres = np.stack([cx.ravel()[uniq], cy.ravel()[uniq]], axis=1)
    return labels, edge, centres


def tile_means(src, labels):
    """Mean colour (n, c) of `src` (h, w, c) over each tile."""
    n = labels.max() + 1
    flat = labels.ravel()
    count = np.bincount(flat, minlength=n).astype(np.float64)
    count[count == 0] = 1
    out = np.empty((n, src.shape[2]), dtype=np.float64)
    for c in range(src.shape[2]):
        out[:, c] = np.bincount(flat, weights=src[..., c].ravel().astype(np.float64), minlength=n) / count
    return out


def mosaic(src, cell=28, seed=1, grout=1.6, grout_color=GROUT, vary=0.07, bevel=0.0, sample="mean"):
    """Turns a painted RGB float picture (h, w, 3), values 0..255, into tesserae.

    Each tile takes its mean colour (or the colour at its centre), varied a little per tile; joints
    narrower than `grout` pixels are filled with the grout colour. `bevel` > 0 lights each tile towards
    its centre, a glassy look for photos (keep 0 for flat-coloured pictures that must compress well).
    """
    h, w = src.shape[:2]
    labels, edge, centres = tessellate(w, h, cell, seed)
    if sample == "mean":
        cols = tile_means(src, labels)
    else:
        cx = np.clip(centres[:, 0].astype(int), 0, w - 1)
        cy = np.clip(centres[:, 1].astype(int), 0, h - 1)
        cols = src[cy, cx].astype(np.float64)
    rng = np.random.default_rng(seed * 7919 + 13)
    cols = cols * (1.0 + (rng.random((len(cols), 1)) - 0.5) * 2 * vary)
    cols += (rng.random(cols.shape) - 0.5) * 2 * vary * 40
    out = cols[labels]
    if bevel > 0:
        shade = np.clip(edge / (cell * 0.5), 0, 1)[..., None]
        out = out * (1 - bevel * 0.5 + bevel * shade)
    joint = (edge < grout)[..., None]
    out = np.where(joint, grout_color, out)
    return np.clip(out, 0, 255).astype(np.float32), labels, edge


def mosaic_alpha(alpha, labels, edge, grout, keep=0.5):
    """Alpha for a mosaic cut from `alpha` (h, w, 0..1): a tile is kept whole when its share of the
    painted alpha exceeds `keep`, so cut-outs follow the tiles' outlines."""
    n = labels.max() + 1
    flat = labels.ravel()
    count = np.bincount(flat, minlength=n).astype(np.float64)
    count[count == 0] = 1
    share = np.bincount(flat, weights=alpha.ravel().astype(np.float64), minlength=n) / count
    return (share > keep)[labels]
