#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Renders the calculator's face and cuts the key pictures and the switch from it.

Writes Faceplate, the sixteen keys and Off as JPEGs at every density the render scale gives
(NAME.jpg at 1x, NAME@2x.jpg, NAME@3x.jpg), each key cut from the face of its own density,
and face.png, face@2x.png ... (the finished face photos, before JPEG) into the work directory
for the error pictures.
Usage: face.py WORKDIR OUTDIR SCALE SEED
"""

import os
import sys

import numpy as np
from PIL import Image

import layout
import photo
import render
from jpeg import save_jpeg

CAP_INSET = 3.0  # the cap's edge lies this far inside its key picture's rectangle
DISPLAY_BEZEL = (10, 41, 223, 79)  # design x0, y0, x1, y1
DISPLAY_WINDOW = (14, 45, 219, 75)
SWITCH = (layout.OFF[0], layout.OFF[1] + 1, layout.OFF[0] + layout.OFF[2],
          layout.OFF[1] + layout.OFF[3] - 1)
DIGITS = {"x0": 43.0, "pitch": 19.5, "y": 52.0, "partial": "0000110"}
BRAND = {"x": 21.0, "model_x": 176.0, "y": 325.0}
COLOURS = {"white": 0, "yellow": 1, "red": 2}
MARGIN = 8  # design pixels rendered around the switch so its post step matches the face's


def layout_inc(scale, slider_right, view=None):
    """POV-Ray declarations for the scene: keys, display, switch, camera."""
    keys = list(layout.KEYS.items())
    cx, cy, w, h = view or (layout.FACE[0] / 2, layout.FACE[1] / 2, *layout.FACE)
    lines = [
        f"#declare NKeys = {len(keys)};",
        "#declare Keys = array[NKeys] {" +
        ", ".join(f"<{r[0]}, {r[1]}, {r[2]}, {r[3]}>" for _, (r, _, _) in keys) + "}",
        "#declare KeyKinds = array[NKeys] {" +
        ", ".join(f'"{legend}"' for _, (_, _, legend) in keys) + "}",
        "#declare KeyColours = array[NKeys] {" +
        ", ".join(str(COLOURS[c]) for _, (_, c, _) in keys) + "}",
        f"#declare CapInset = {CAP_INSET};",
        "#declare DispX0 = {}; #declare DispY0 = {}; #declare DispX1 = {}; #declare DispY1 = {};"
        .format(*DISPLAY_BEZEL),
        "#declare WinX0 = {}; #declare WinY0 = {}; #declare WinX1 = {}; #declare WinY1 = {};"
        .format(*DISPLAY_WINDOW),
        "#declare SwX0 = {}; #declare SwY0 = {}; #declare SwX1 = {}; #declare SwY1 = {};"
        .format(*SWITCH),
        f"#declare SliderRight = {1 if slider_right else 0};",
        f"#declare DigitX0 = {DIGITS['x0']}; #declare DigitPitch = {DIGITS['pitch']};",
        f"#declare DigitY = {DIGITS['y']}; #declare PartialGlyph = \"{DIGITS['partial']}\";",
        f"#declare BrandX = {BRAND['x']}; #declare ModelX = {BRAND['model_x']};",
        f"#declare BrandY = {BRAND['y']};",
        f"#declare CamCX = {cx}; #declare CamCY = {cy}; #declare CamW = {w}; #declare CamH = {h};",
        f"#declare AreaSamples = {4 if scale < 4 else 6};",
        f"#declare Radiosity = {1 if scale >= 2 else 0};",
    ]
    return "\n".join(lines) + "\n"


def render_face(work, scale, slider_right=False, view=None, name="face"):
    with open(os.path.join(work, "layout.inc"), "w") as f:
        f.write(layout_inc(scale, slider_right, view))
    w, h = (view[2], view[3]) if view else layout.FACE
    out = render.povray(work, "face.pov", f"{name}_raw.png", int(w * scale), int(h * scale))
    return np.asarray(Image.open(out).convert("RGB"), dtype=np.float64) / 255.0


def main():
    work, outdir, scale, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    render.prepare(work, ["face.pov"])
    raw = render_face(work, scale)

    # The switch at its other end: the same scene with only the slider moved, rendered for a
    # window around the switch on the same pixel grid, then set into a copy of the face render
    # so that the photographic step treats both alike.
    x, y, w, h = layout.OFF
    vx0, vy0 = x - MARGIN, y - MARGIN
    vw, vh = w + 2 * MARGIN, h + 2 * MARGIN
    part = render_face(work, scale, True, (vx0 + vw / 2, vy0 + vh / 2, vw, vh), "off")
    raw_off = raw.copy()
    raw_off[vy0 * scale:(vy0 + vh) * scale, vx0 * scale:(vx0 + vw) * scale] = part

    faces = photo.finish(raw, scale, seed)
    faces_off = photo.finish(raw_off, scale, seed)
    os.makedirs(outdir, exist_ok=True)
    for k, face in faces.items():
        Image.fromarray(face).save(os.path.join(work, layout.file_name("face", k, ".png")))

        def save(name, img, left, top, width, height):
            save_jpeg(Image.fromarray(img[top * k:(top + height) * k, left * k:(left + width) * k]),
                      os.path.join(outdir, layout.file_name(name, k)), quality=95)

        save("Faceplate", face, 0, 0, *layout.FACE)
        for name, (rect, _, _) in layout.KEYS.items():
            save(name, face, *rect)
        save("Off", faces_off[k], x, y, w, h)


if __name__ == "__main__":
    main()
