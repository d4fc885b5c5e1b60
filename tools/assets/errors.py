#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The three error pictures: the face photo as it looks after an error (an "E" at the left of
the maroon display, "0." or "99999999." at the right), then distorted around the key field.

ImageMagick's -swirl and -implode work round the centre of the picture and reach half its
smaller side, so the face is first extended by mirroring until the chosen centre is the
picture's centre, distorted, and cut back. Usage: errors.py WORKDIR OUTDIR SEED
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


def italic_text(text, height):
    """Coverage mask of the display text in the program's own bold oblique face."""
    font = ImageFont.truetype(DISPLAY_FONT, 18 * 4)
    w = int(font.getlength(text)) + 40
    img = Image.new("L", (w, height * 4), 0)
    d = ImageDraw.Draw(img)
    d.text((16, height * 2), text, font=font, fill=255, anchor="lm")
    return img.resize((w // 4, height), Image.LANCZOS)


def error_face(face, text):
    """Paints the display as the program shows it after an error, over the face photo."""
    img = Image.fromarray(face).convert("RGB")
    x, y, w, h = layout.DISPLAY
    strip = Image.new("RGB", (w, h), MAROON)
    e = italic_text("E", h)
    strip.paste(Image.new("RGB", e.size, RED), ((41 - e.size[0]) // 2 + 1, 0), e)
    digits = italic_text(text, h)
    blank = 11  # the trailing blank of the display text
    strip.paste(Image.new("RGB", digits.size, RED), (w - blank - digits.size[0] + 14, 0), digits)
    img.paste(strip, (x, y))
    # The strip is part of the photo: give it the photo's softness and light fall-off.
    arr = np.asarray(img, dtype=np.float64) / 255
    soft = photo.gaussian(arr, 0.35)
    arr[y - 1:y + h + 1, x - 1:x + w + 1] = soft[y - 1:y + h + 1, x - 1:x + w + 1]
    return arr


def distort(arr, centre, radius, op, size, work, name, seed):
    """Mirror-pads so that `centre` is the middle and the effect reaches `radius`, runs
    ImageMagick, cuts the face back out and lays fresh grain over the resampled picture."""
    h, w, _ = arr.shape
    cx, cy = centre
    left, top = int(round(radius - cx)), int(round(radius - cy))
    right, bottom = 2 * radius - left - w, 2 * radius - top - h
    if min(left, top, right, bottom) < 0:
        raise ValueError(f"{name}: radius {radius} does not hold the whole face")
    padded = np.pad(arr, ((top, bottom), (left, right), (0, 0)), mode="symmetric")
    src, dst = os.path.join(work, name + "_in.png"), os.path.join(work, name + "_out.png")
    Image.fromarray(np.clip(np.round(padded * 255), 0, 255).astype(np.uint8)).save(src)
    subprocess.run(["convert", src, "-interpolate", "bicubic", *op, dst], check=True)
    out = np.asarray(Image.open(dst).convert("RGB"), dtype=np.float64) / 255
    out = out[top:top + size[1], left:left + size[0]]
    rng = np.random.default_rng(seed)
    out = photo.grain(out, rng, 0.007)
    return np.clip(np.round(out * 255), 0, 255).astype(np.uint8)


def main():
    work, outdir, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
    face = np.asarray(Image.open(os.path.join(work, "face.png")).convert("RGB"))
    for i, (name, (text, centre, radius, op, size)) in enumerate(PICTURES.items()):
        arr = error_face(face, text)
        if size[0] > arr.shape[1] or size[1] > arr.shape[0]:
            arr = np.pad(arr, ((0, size[1] - arr.shape[0]), (0, size[0] - arr.shape[1]), (0, 0)),
                         mode="symmetric")
        if op[0] == "spiral":
            out = photo.grain(spiral(arr, centre, radius, op[1]), np.random.default_rng(seed + 100 + i),
                              0.007)
            img = np.clip(np.round(out * 255), 0, 255).astype(np.uint8)
        else:
            img = distort(arr, centre, radius, op, size, work, name, seed + 100 + i)
        save_jpeg(Image.fromarray(img), os.path.join(outdir, name + ".jpg"), quality=92)


if __name__ == "__main__":
    main()
