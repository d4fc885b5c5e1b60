#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The three error pictures: the face photo as it looks after an error (an "E" at the left of
the maroon display, "0." or "99999999." at the right), then distorted around the key field.

ImageMagick's -swirl and -implode work round the centre of the picture and reach half its
smaller side, so the face is first extended by mirroring until the chosen centre is the
picture's centre, distorted, and cut back. The distortion runs once, on the densest face in
the work directory (face@3x.png, else face@2x.png or face.png), and each density up to it is
an area reduction of that one picture with its own grain: the tight spirals would alias
differently if each density were distorted on its own. Usage: errors.py WORKDIR OUTDIR SEED
"""

import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import layout
import photo
from jpeg import save_jpeg

DISPLAY_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf"
MAROON, RED = (128, 0, 0), (255, 0, 0)
KEY_FIELD_CENTRE = (117.5, 203.0)  # middle of the 4x4 keys
BETWEEN_5_AND_6 = (117.0, 176.0)

# name -> (display text, centre, radius, operation, output size). The operation is an
# ImageMagick option, or ("spiral", degrees) for the tight spiral of Image3: ImageMagick's swirl
# always reaches half the picture, which would also wind the E at the top left out of sight.
PICTURES = {
    "Image1": ("0.", KEY_FIELD_CENTRE, 205, ["-swirl", "-150"], (234, 339)),
    "Image2": ("99999999.", BETWEEN_5_AND_6, 178, ["-implode", "-0.95"], (233, 338)),
    "Image3": ("0.", (146.0, 212.0), 190, ("spiral", 760), (233, 338)),
}


def spiral(arr, centre, radius, degrees):
    """Swirl with the ImageMagick law (angle = degrees * (1 - d / radius)^2) but a free radius;
    bilinear resampling, mirrored edges."""
    h, w, _ = arr.shape
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    dx, dy = xx - centre[0], yy - centre[1]
    d = np.hypot(dx, dy)
    a = np.radians(degrees) * np.clip(1 - d / radius, 0, 1) ** 2
    sx = centre[0] + dx * np.cos(a) - dy * np.sin(a)
    sy = centre[1] + dx * np.sin(a) + dy * np.cos(a)
    sx = np.abs(sx)
    sx = np.where(sx > w - 1, 2 * (w - 1) - sx, sx)
    sy = np.abs(sy)
    sy = np.where(sy > h - 1, 2 * (h - 1) - sy, sy)
    x0 = np.clip(np.floor(sx).astype(int), 0, w - 2)
    y0 = np.clip(np.floor(sy).astype(int), 0, h - 2)
    fx, fy = (sx - x0)[..., None], (sy - y0)[..., None]
    return ((arr[y0, x0] * (1 - fx) + arr[y0, x0 + 1] * fx) * (1 - fy) +
            (arr[y0 + 1, x0] * (1 - fx) + arr[y0 + 1, x0 + 1] * fx) * fy)


def italic_text(text, height, k=1):
    """Coverage mask of the display text in the program's own bold oblique face, `height`
    design pixels high at density k; its width in design pixels is the mask's width / k."""
    font = ImageFont.truetype(DISPLAY_FONT, 18 * 4 * k)
    w = (int(font.getlength(text) / k) + 40) * k
    img = Image.new("L", (w, height * 4 * k), 0)
    d = ImageDraw.Draw(img)
    d.text((16 * k, height * 2 * k), text, font=font, fill=255, anchor="lm")
    return img.resize((w // 4, height * k), Image.LANCZOS)


def error_face(face, text, k=1):
    """Paints the display as the program shows it after an error, over the face photo."""
    img = Image.fromarray(face).convert("RGB")
    x, y, w, h = layout.DISPLAY
    strip = Image.new("RGB", (w * k, h * k), MAROON)
    e = italic_text("E", h, k)
    strip.paste(Image.new("RGB", e.size, RED), (((41 - e.size[0] // k) // 2 + 1) * k, 0), e)
    digits = italic_text(text, h, k)
    blank = 11  # the trailing blank of the display text
    strip.paste(Image.new("RGB", digits.size, RED), ((w - blank + 14) * k - digits.size[0], 0),
                digits)
    img.paste(strip, (x * k, y * k))
    # The strip is part of the photo: give it the photo's softness and light fall-off.
    arr = np.asarray(img, dtype=np.float64) / 255
    soft = photo.gaussian(arr, 0.35 * k)
    band = (slice((y - 1) * k, (y + h + 1) * k), slice((x - 1) * k, (x + w + 1) * k))
    arr[band] = soft[band]
    return arr


def distort(arr, centre, radius, op, size, work, name, k=1):
    """Mirror-pads so that `centre` is the middle and the effect reaches `radius`, runs
    ImageMagick and cuts the face back out. `arr` is at density k; centre, radius and size
    are in design pixels."""
    h, w, _ = arr.shape
    cx, cy = centre
    left, top = int(round(radius - cx)) * k, int(round(radius - cy)) * k
    right, bottom = 2 * radius * k - left - w, 2 * radius * k - top - h
    if min(left, top, right, bottom) < 0:
        raise ValueError(f"{name}: radius {radius} does not hold the whole face")
    padded = np.pad(arr, ((top, bottom), (left, right), (0, 0)), mode="symmetric")
    src = os.path.join(work, layout.file_name(name + "_in", k, ".png"))
    dst = os.path.join(work, layout.file_name(name + "_out", k, ".png"))
    Image.fromarray(np.clip(np.round(padded * 255), 0, 255).astype(np.uint8)).save(src)
    subprocess.run(["convert", src, "-interpolate", "catrom", *op, dst], check=True)
    out = np.asarray(Image.open(dst).convert("RGB"), dtype=np.float64) / 255
    return out[top:top + size[1] * k, left:left + size[0] * k]


def main():
    work, outdir, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
    densest = max(k for k in layout.DENSITIES
                  if os.path.exists(os.path.join(work, layout.file_name("face", k, ".png"))))
    face = np.asarray(Image.open(os.path.join(work, layout.file_name("face", densest, ".png")))
                      .convert("RGB"))
    for i, (name, (text, centre, radius, op, size)) in enumerate(PICTURES.items()):
        k = densest
        arr = error_face(face, text, k)
        if size[0] * k > arr.shape[1] or size[1] * k > arr.shape[0]:
            arr = np.pad(arr, ((0, size[1] * k - arr.shape[0]), (0, size[0] * k - arr.shape[1]),
                               (0, 0)), mode="symmetric")
        if op[0] == "spiral":
            centre_k = ((centre[0] + 0.5) * k - 0.5, (centre[1] + 0.5) * k - 0.5)
            out = spiral(arr, centre_k, radius * k, op[1])
        else:
            out = distort(arr, centre, radius, op, size, work, name, k)
        for d in (d for d in layout.DENSITIES if d <= densest):
            grained = photo.grain(photo.resample(out, densest, d), np.random.default_rng(seed + 100 + i),
                                  0.007, d)
            img = np.clip(np.round(grained * 255), 0, 255).astype(np.uint8)
            save_jpeg(Image.fromarray(img), os.path.join(outdir, layout.file_name(name, d)),
                      quality=92)


if __name__ == "__main__":
    main()
