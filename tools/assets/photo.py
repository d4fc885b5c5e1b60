# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The photographic step that turns a clean render into a product shot: bloom on bright
light, exact reduction by the render scale, a little lens softness and colour fringing, a
vignette, a gentle tone curve, dust, and seeded film grain. Only the grain and the dust
depend on the seed; everything else is the same on every run.

The same render is finished at several output densities (1, 2 and 3 pixels per design
pixel). Every effect is laid out in design pixels and every random number is drawn in the
same order at each density, so a denser picture is the same photograph with more detail: its
reduction to 1x comes close to the 1x picture."""

import numpy as np

from layout import DENSITIES


def to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def to_srgb(c):
    c = np.clip(c, 0, None)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * np.power(c, 1 / 2.4) - 0.055)


def gaussian(img, sigma):
    """Separable Gaussian blur of an H x W (x C) array, edges extended."""
    if sigma <= 0:
        return img
    r = max(1, int(3 * sigma + 0.5))
    k = np.exp(-0.5 * (np.arange(-r, r + 1) / sigma) ** 2)
    k /= k.sum()
    out = img
    for axis in (0, 1):
        pad = [(0, 0)] * img.ndim
        pad[axis] = (r, r)
        p = np.pad(out, pad, mode="edge")
        acc = np.zeros_like(out)
        n = out.shape[axis]
        for i, w in enumerate(k):
            acc += w * np.take(p, np.arange(i, i + n), axis=axis)
        out = acc
    return out


def reduce(img, scale):
    """Averages scale x scale blocks: an exact reduction by the render scale."""
    h, w = img.shape[0] // scale, img.shape[1] // scale
    return img[:h * scale, :w * scale].reshape(h, scale, w, scale, -1).mean(axis=(1, 3))


def resample(img, src, dst):
    """Area-averages a picture of `src` pixels per design pixel down to `dst` (dst <= src):
    each output pixel is the mean of the input area it covers, also for ratios like 4 to 3."""
    if src % dst == 0:
        return reduce(img, src // dst)
    out = img
    for axis in (0, 1):
        n_in = img.shape[axis]
        n_out = n_in * dst // src
        edges_out = np.arange(n_out + 1) * (src / dst)
        lo = np.maximum(edges_out[:-1, None], np.arange(n_in)[None, :])
        hi = np.minimum(edges_out[1:, None], np.arange(n_in)[None, :] + 1)
        weights = np.clip(hi - lo, 0, None) * (dst / src)
        out = np.moveaxis(np.tensordot(weights, np.moveaxis(out, axis, 0), axes=1), 0, axis)
    return out


def upsample(field, k):
    """Bilinear enlargement of a 1x field by k, sampled at the denser pixels' centres."""
    if k == 1:
        return field
    out = field
    for axis in (0, 1):
        n = field.shape[axis]
        pos = np.clip((np.arange(n * k) + 0.5) / k - 0.5, 0, n - 1)
        i0 = np.minimum(np.floor(pos).astype(int), max(n - 2, 0))
        f = pos - i0
        a = np.take(out, i0, axis=axis)
        b = np.take(out, np.minimum(i0 + 1, n - 1), axis=axis)
        shape = [1] * out.ndim
        shape[axis] = n * k
        f = f.reshape(shape)
        out = a * (1 - f) + b * f
    return out


def bloom(lin, scale):
    """Light spilling round bright sources: the LED digits and hard highlights."""
    lum = lin @ np.array([0.2126, 0.7152, 0.0722])
    # Saturated red is the LED light; near-white is a highlight. Key caps stay below both.
    red = np.clip(lin[..., 0] - 1.5 * (lin[..., 1] + lin[..., 2]) - 0.25, 0, None)
    hot = np.clip(lum - 0.85, 0, None) * 3
    bright = (red + hot)[..., None] * lin
    glow = 0.7 * gaussian(bright, 1.0 * scale) + 0.45 * gaussian(bright, 3.0 * scale)
    return lin + glow


def fringe(img):
    """Lateral chromatic aberration: red a touch larger, blue a touch smaller, from the centre."""
    h, w, _ = img.shape
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    cy, cx = (h - 1) / 2, (w - 1) / 2
    out = img.copy()
    for ch, k in ((0, 1.0015), (2, 0.9985)):
        sx = cx + (xx - cx) / k
        sy = cy + (yy - cy) / k
        x0 = np.clip(np.floor(sx).astype(int), 0, w - 2)
        y0 = np.clip(np.floor(sy).astype(int), 0, h - 2)
        fx, fy = np.clip(sx - x0, 0, 1), np.clip(sy - y0, 0, 1)
        c = img[..., ch]
        out[..., ch] = ((c[y0, x0] * (1 - fx) + c[y0, x0 + 1] * fx) * (1 - fy) +
                        (c[y0 + 1, x0] * (1 - fx) + c[y0 + 1, x0 + 1] * fx) * fy)
    return out


def vignette(lin, strength=0.22):
    """Lens fall-off towards the corners, and the soft box's light fading to the bottom right."""
    h, w, _ = lin.shape
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    r = np.hypot((xx - (w - 1) / 2) / (w / 2), (yy - (h - 1) / 2) / (h / 2)) / np.sqrt(2)
    slope = 1.08 - 0.16 * (0.4 * xx / w + 0.6 * yy / h)
    return lin * ((1 - strength * r ** 2.2) * slope)[..., None]


def tone(srgb):
    """A soft film curve: lifted blacks, gently rolled-off highlights, a warm cast."""
    x = np.clip(srgb, 0, None)
    x = x / (1 + 0.12 * x)  # roll off
    x = 0.006 + x * (1.06 - 0.006)
    x = x - 0.03 * np.sin(2 * np.pi * np.clip(x, 0, 1))  # a little more contrast
    return x * np.array([1.012, 1.0, 0.975])


def stamp(layer, py, px, k, value, combine):
    """Marks the k x k pixels of a picture at density k that lie under the design point
    (py, px): a line drawn at 1x stays as wide, in design pixels, at every density."""
    h, w = layer.shape
    y0, x0 = int(np.floor(py * k - (k - 1) / 2)), int(np.floor(px * k - (k - 1) / 2))
    if k == 1 and not (0 <= int(py) < h and 0 <= int(px) < w):
        return
    ys, xs = slice(max(0, y0), min(h, y0 + k)), slice(max(0, x0), min(w, x0 + k))
    if k == 1:
        ys, xs = slice(int(py), int(py) + 1), slice(int(px), int(px) + 1)
    layer[ys, xs] = combine(layer[ys, xs], value)


def dust(img, rng, count, k=1):
    """Specks of dust and lint lying on the subject, lit from the front: small soft light dots."""
    h, w, _ = img.shape
    layer = np.zeros((h, w))
    for _ in range(count):
        y, x = rng.uniform(0, h // k), rng.uniform(0, w // k)
        rad = rng.uniform(0.35, 0.9)
        y0, y1 = int(max(0, (y - 3) * k)), int(min(h, (y + 4) * k))
        x0, x1 = int(max(0, (x - 3) * k)), int(min(w, (x + 4) * k))
        yy, xx = (np.mgrid[y0:y1, x0:x1] + 0.5) / k - 0.5 if k > 1 else np.mgrid[y0:y1, x0:x1]
        layer[y0:y1, x0:x1] += rng.uniform(0.05, 0.22) * np.exp(-((yy - y) ** 2 + (xx - x) ** 2) /
                                                                 (2 * rad * rad))
    for _ in range(count // 6):  # short hair-thin fibres
        y, x = rng.uniform(0, h // k), rng.uniform(0, w // k)
        ang, length = rng.uniform(0, np.pi), rng.uniform(3, 9)
        for t in np.linspace(0, length, int(length * 3)):
            bend = 0.6 * np.sin(t / length * np.pi)
            px = x + t * np.cos(ang) - bend * np.sin(ang)
            py = y + t * np.sin(ang) + bend * np.cos(ang)
            stamp(layer, py, px, k, 0.05, np.add)
    layer = np.clip(layer, 0, 0.35)[..., None]
    return img * (1 - layer) + layer * np.array([0.78, 0.76, 0.72])


def scratches(img, rng, count, k=1):
    """Fine hairline scratches catching the light: short, faint, mostly in one direction."""
    h, w, _ = img.shape
    layer = np.zeros((h, w))
    main_angle = rng.uniform(0, np.pi)
    for _ in range(count):
        y, x = rng.uniform(0, h // k), rng.uniform(0, w // k)
        ang = main_angle + rng.normal(0, 0.35)
        length = rng.uniform(4, 22)
        strength = rng.uniform(0.03, 0.10)
        for t in np.linspace(0, length, int(length * 2.5 * k)):
            px, py = x + t * np.cos(ang), y + t * np.sin(ang)
            stamp(layer, py, px, k, strength * max(np.sin(np.pi * t / length), 0) ** 0.5,
                  np.maximum)
    layer = gaussian(layer, 0.3 * k)[..., None]
    return img + layer * (0.85 - img)


def grain(img, rng, amount=0.011, k=1):
    """Film grain: luminance noise strongest in the mid-tones, a little colour noise, clumped.
    At density k the 1x grain is drawn first and enlarged, then finer grain that averages to
    nothing over each design pixel is added, so the reduction keeps the 1x grain."""
    h, w, _ = img.shape
    lum = img.mean(axis=2, keepdims=True)
    weight = 0.45 + 2.2 * lum * (1 - lum)
    mono = gaussian(rng.standard_normal((h // k, w // k)), 0.45)[..., None] * 1.6
    colour = gaussian(rng.standard_normal((h // k, w // k, 3)), 0.6) * 0.5
    noise = upsample(mono + colour, k)
    if k > 1:
        # Put back what the enlargement smoothed away, so the grain reduces to its 1x self.
        noise += np.repeat(np.repeat(mono + colour - reduce(noise, k), k, axis=0), k, axis=1)
        fine = gaussian(rng.standard_normal((h, w)), 0.45)[..., None] * 1.6
        fine = fine - np.repeat(np.repeat(reduce(fine, k), k, axis=0), k, axis=1)
        noise = noise + fine
    return img + amount * weight * noise


def densities(scale):
    """The output densities a render at `scale` pixels per design pixel can give."""
    return [k for k in DENSITIES if k <= scale]


def finish(raw, scale, seed, dust_count=90, scratch_count=40, vignette_strength=0.22,
           grain_amount=0.011):
    """raw: float sRGB render at `scale` times the design size. Returns {k: uint8 RGB at k
    times the design size} for every density of densities(scale)."""
    bloomed = bloom(to_linear(raw), scale)
    out = {}
    for k in densities(scale):
        lin = resample(bloomed, scale, k)
        lin = gaussian(lin, 0.32 * k)  # lens softness
        lin = fringe(lin)
        lin = vignette(lin, vignette_strength)
        img = tone(to_srgb(lin))
        rng = np.random.default_rng(seed)
        img = dust(img, rng, dust_count, k)
        img = scratches(img, rng, scratch_count, k)
        img = grain(img, rng, grain_amount, k)
        out[k] = np.clip(np.round(img * 255), 0, 255).astype(np.uint8)
    return out
