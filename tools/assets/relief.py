#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The two relief photos: the calculator's back plate (Help, grey) and the cast plaque with
its sticker (Splash, colour). Each is drawn as a height map and masks at the render scale,
rendered as a lit height field in relief.pov, and finished by the photographic step at every
density the render scale gives (Help.jpg, Help@2x.jpg ...).
Usage: relief.py WORKDIR OUTDIR SCALE SEED [back|plaque]...
"""

import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import layout
import photo
import render
from jpeg import save_jpeg

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
HAND = "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf"


class Relief:
    """Height map and masks in design coordinates, drawn at `scale` pixels per design pixel.
    Heights are built up level by level: each layer is a white-on-black drawing, softened by
    its bevel, then added with its height."""

    def __init__(self, w, h, scale):
        self.w, self.h, self.s = w, h, scale
        self.height = np.zeros((h * scale, w * scale))
        self.paint = Image.new("L", (w * scale, h * scale), 0)
        self.outside = Image.new("L", (w * scale, h * scale), 0)
        self.polish = Image.new("L", (w * scale, h * scale), 0)

    def layer(self):
        img = Image.new("L", (self.w * self.s, self.h * self.s), 0)
        return img, ImageDraw.Draw(img)

    def add(self, img, height, bevel, mode="add"):
        """Adds a drawn layer: its white parts rise by `height`, with edges rounded over
        `bevel` design pixels."""
        a = np.asarray(img, dtype=np.float64) / 255
        if bevel > 0:
            a = photo.gaussian(a, bevel * self.s / 2)
            a = np.clip((a - 0.5) * 1.6 + 0.5, 0, 1)
            a = a * a * (3 - 2 * a)  # smooth shoulder
        if mode == "add":
            self.height += height * a
        elif mode == "max":
            self.height = np.maximum(self.height, height * a)
        else:  # "cut": sink
            self.height -= height * a

    def font(self, name, size):
        path = name if os.path.isabs(name) else os.path.join(FONT_DIR, name)
        return ImageFont.truetype(path, int(round(size * self.s)))

    def p(self, *coords):
        return [c * self.s for c in coords]

    def text(self, draw, xy, text, font, anchor="ls", spacing=0.0):
        """Text at design coordinates; spacing adds design pixels between letters."""
        x, y = xy
        if spacing == 0:
            draw.text(self.p(x, y), text, font=font, fill=255, anchor=anchor)
            return
        total = sum(font.getlength(c) for c in text) / self.s + spacing * (len(text) - 1)
        if anchor[0] == "m":
            x -= total / 2
        for c in text:
            draw.text(self.p(x, y), c, font=font, fill=255, anchor="l" + anchor[1])
            x += font.getlength(c) / self.s + spacing

    def noise(self, rng, amount, sizes):
        """Multi-scale surface noise (casting sand, wear) in design pixel sizes."""
        out = np.zeros_like(self.height)
        for size in sizes:
            out += photo.gaussian(rng.standard_normal(self.height.shape), size * self.s) * size
        out /= np.abs(out).max() + 1e-9
        self.height += amount * out

    def save(self, work):
        hmin = self.height.min()
        hmax = self.height.max()
        norm = (self.height - hmin) / (hmax - hmin)
        Image.fromarray(np.round(norm * 65535).astype(np.uint16)).save(
            os.path.join(work, "relief.png"))
        self.paint.save(os.path.join(work, "paint.png"))
        self.outside.save(os.path.join(work, "outside.png"))
        self.polish.save(os.path.join(work, "polish.png"))
        return hmax - hmin


# ---- The back plate -------------------------------------------------------------------------

BACK = (233, 338)
PLATE = (3, 3, 230, 335, 15)  # x0, y0, x1, y1, corner radius
SCREWS = [(13, 13), (220, 13), (13, 325), (220, 325)]
SCREW_ANGLES = [0.35, 1.1, 2.4, 0.8]  # radians; screws are never turned alike
SWITCH_DRAWING = (24, 15, 64, 31)
EXAMPLE_CELLS = [  # formula, keys, keys outlined in black; cells of a 2 x 2 grid
    ("5 + 3 = 8", ["5", "+", "3", "="], []),
    ("20 \u2212 25 = \u22125", ["2", "0", "+", "2", "5", "\u2212", "="], [5, 6]),
    ("1.2 \u00d7 3 = 3.6", ["1", ".", "2", "\u00d7", "3", "="], []),
    ("256 : 8 = 32", ["2", "5", "6", "\u00f7", "8", "="], []),
]
CONSTANT_CELLS = [
    ("3 \u00d7 4 = 12", ["3", "\u00d7", "4", "="]),
    ("8 : 2 = 4", ["8", "\u00f7", "2", "="]),
    ("3 \u00d7 5 = 15", ["5", "="]),
    ("6 : 2 = 3", ["6", "="]),
]
CAP, CAP_PITCH = 12, 14


def key_cap(rel, base, legends_draw, x, y, legend):
    """A small raised key cap with its legend raised a little further."""
    base.rounded_rectangle(rel.p(x, y, x + CAP, y + CAP), radius=2.5 * rel.s, fill=255)
    cx, cy = x + CAP / 2, y + CAP / 2
    if legend == "=":  # the add key: plus above equals
        s = rel.s
        for (x0, y0, x1, y1) in ((-2.4, -4.4, 2.4, -3.5), (-0.45, -6.4, 0.45, -1.5),
                                 (-3.0, 0.6, 3.0, 1.5), (-3.0, 2.8, 3.0, 3.7)):
            legends_draw.rectangle([(cx + x0) * s, (cy + y0) * s, (cx + x1) * s, (cy + y1) * s],
                                   fill=255)
    else:
        f = rel.font("DejaVuSans-Bold.ttf", 8.8)
        legends_draw.text(rel.p(cx, cy + 0.3), legend, font=f, fill=255, anchor="mm")


def back_plate(scale, seed):
    rel = Relief(*BACK, scale)
    rng = np.random.default_rng(seed)
    x0, y0, x1, y1, r = PLATE
    img, d = rel.layer()
    d.rounded_rectangle(rel.p(x0, y0, x1, y1), radius=r * scale, fill=255)
    rel.add(img, 1.0, 2.2)
    out, od = rel.layer()
    od.rounded_rectangle(rel.p(x0 + 0.6, y0 + 0.6, x1 - 0.6, y1 - 0.6), radius=r * scale, fill=255)
    rel.outside = out.point(lambda v: 255 - v).filter(ImageFilter.GaussianBlur(scale * 0.4))

    # Screw heads in counterbores.
    bore, bd = rel.layer()
    head, hd = rel.layer()
    slot, sd = rel.layer()
    for (sx, sy), ang in zip(SCREWS, SCREW_ANGLES):
        bd.ellipse(rel.p(sx - 5, sy - 5, sx + 5, sy + 5), fill=255)
        hd.ellipse(rel.p(sx - 3.8, sy - 3.8, sx + 3.8, sy + 3.8), fill=255)
        for a in (ang, ang + np.pi / 2):
            dx, dy = 3.2 * np.cos(a), 3.2 * np.sin(a)
            sd.line(rel.p(sx - dx, sy - dy, sx + dx, sy + dy), fill=255, width=int(0.9 * scale))
    rel.add(bore, 0.35, 0.6, "cut")
    rel.add(head, 0.55, 2.5)
    rel.add(slot, 0.3, 0.3, "cut")

    raised, rd = rel.layer()   # lettering and cap bodies
    legends, ld = rel.layer()  # legends on the caps
    paint = ImageDraw.Draw(rel.paint)

    # The power switch drawing, top left, crossed out.
    sx0, sy0, sx1, sy1 = SWITCH_DRAWING
    rd.rectangle(rel.p(sx0, sy0 + 4, sx1, sy1), outline=255, width=int(1.3 * scale))
    rd.rectangle(rel.p(sx0 + 3, sy0 + 7, (sx0 + sx1) / 2, sy1 - 3), fill=255)
    small = rel.font("DejaVuSans-Bold.ttf", 4.6)
    rel.text(rd, (sx0 + 1, sy0 + 2.4), "EIN", small)
    rel.text(rd, (sx1 - 10.5, sy0 + 2.4), "AUS", small)
    # Title.
    title = rel.font("DejaVuSans-Bold.ttf", 8.5)
    rel.text(rd, (148, 28), "RECHENBEISPIELE", title, anchor="ms", spacing=0.6)

    formula = rel.font("DejaVuSans-Bold.ttf", 8.6)
    for i, (text, keys, outlined) in enumerate(EXAMPLE_CELLS):
        cx, cy = 14 + (i % 2) * 108, 50 + (i // 2) * 50
        rel.text(rd, (cx, cy + 8), text, formula)
        for k, legend in enumerate(keys):
            kx, ky = cx + k * CAP_PITCH, cy + 15
            key_cap(rel, rd, ld, kx, ky, legend)
            if k in outlined:
                paint.rounded_rectangle(rel.p(kx - 1.6, ky - 1.6, kx + CAP + 1.6, ky + CAP + 1.6),
                                        radius=3.5 * scale, outline=255, width=int(1.15 * scale))
    # A ridge between the sections.
    rd.rectangle(rel.p(14, 150.5, 219, 152), fill=255)

    # Constant calculation.
    heading = rel.font("DejaVuSans-Bold.ttf", 9.5)
    rel.text(rd, (14, 172), "K = KONSTANTE", heading, spacing=0.4)
    paint.line(rel.p(13, 176.5, 103, 176.5), fill=255, width=int(1.4 * scale))
    for i, (text, keys) in enumerate(CONSTANT_CELLS):
        cx, cy = 14 + (i % 2) * 108, 184 + (i // 2) * 42
        rel.text(rd, (cx, cy + 8), text, formula)
        for k, legend in enumerate(keys):
            key_cap(rel, rd, ld, cx + k * CAP_PITCH, cy + 13, legend)

    # Maker, model and origin along the bottom edge.
    brand = rel.font("DejaVuSans-Bold.ttf", 11)
    rel.text(rd, (116.5, 298), "KALVOR   Q 40", brand, anchor="ms", spacing=1.2)
    origin = rel.font("DejaVuSans-Bold.ttf", 6.2)
    rel.text(rd, (116.5, 310), "MADE IN GERMANY", origin, anchor="ms", spacing=0.8)
    serial = rel.font("DejaVuSans.ttf", 5.2)
    rel.text(rd, (116.5, 320), "Nr. 40 071 356", serial, anchor="ms", spacing=0.5)

    rel.add(raised, 0.6, 0.8)
    rel.add(legends, 0.3, 0.4)
    tops = np.maximum(np.asarray(raised), np.asarray(legends)).astype(np.float64) / 255
    tops = photo.gaussian(tops, 0.4 * scale)
    rel.polish = Image.fromarray(np.round(np.clip((tops - 0.3) * 2.5, 0, 1) * 255).astype(np.uint8))
    rel.noise(rng, 0.035, (0.6, 3.0, 12.0))

    # Painted by hand: a big X over the switch and the two notes across the constant section.
    brush = int(3.0 * scale)
    wobble = lambda v: v + rng.normal(0, 0.4)
    paint.line(rel.p(wobble(17), wobble(9), wobble(71), wobble(38)), fill=255, width=brush)
    paint.line(rel.p(wobble(16), wobble(39), wobble(70), wobble(8)), fill=255, width=brush)
    hand = rel.font(HAND, 23)
    for text, (hx, hy), angle in (("Nicht nachgemacht", (118, 206), 9),
                                  ("Not simulated", (126, 247), 8)):
        note = Image.new("L", rel.paint.size, 0)
        nd = ImageDraw.Draw(note)
        nd.text(rel.p(hx, hy), text, font=hand, fill=255, anchor="mm", stroke_width=int(0.6 * scale),
                stroke_fill=255)
        note = note.rotate(angle, center=tuple(rel.p(hx, hy)), resample=Image.BICUBIC)
        rel.paint = Image.fromarray(np.maximum(np.asarray(rel.paint), np.asarray(note)))
    # Paint is thin at its edges and skips on the metal's texture.
    p = np.asarray(rel.paint, dtype=np.float64) / 255
    p = photo.gaussian(p, 0.25 * scale)
    skip = photo.gaussian(rng.standard_normal(p.shape), 0.5 * scale)
    p = np.clip(p * (1.0 + 0.25 * skip), 0, 1)
    rel.paint = Image.fromarray(np.round(p * 255).astype(np.uint8))
    return rel


# ---- The cast plaque with the sticker --------------------------------------------------------

PLAQUE = (217, 231)
EMBLEM = (112, 76, 33)  # centre x, y and outer radius
STICKER = {"x": -14, "y": -18, "w": 112, "h": 64, "angle": -6}


def plaque(scale, seed):
    rel = Relief(*PLAQUE, scale)
    rng = np.random.default_rng(seed)
    img, d = rel.layer()
    d.rounded_rectangle(rel.p(6, 6, 226, 240), radius=12 * scale, fill=255)
    rel.add(img, 0.25, 2.0)
    rim, rd = rel.layer()
    rd.rounded_rectangle(rel.p(10, 10, 222, 236), radius=9 * scale, outline=255, width=int(3 * scale))
    rel.add(rim, 0.8, 1.6)
    out, od = rel.layer()
    od.rounded_rectangle(rel.p(6.5, 6.5, 225.5, 239.5), radius=12 * scale, fill=255)
    rel.outside = out.point(lambda v: 255 - v).filter(ImageFilter.GaussianBlur(scale * 0.4))

    raised, ed = rel.layer()
    cx, cy, r = EMBLEM
    ed.ellipse(rel.p(cx - r, cy - r, cx + r, cy + r), outline=255, width=int(5.5 * scale))
    q = r * 0.62
    ed.rectangle(rel.p(cx - q, cy - q, cx + q, cy + q), outline=255, width=int(5 * scale))
    big = rel.font("DejaVuSans-Bold.ttf", 30)
    rel.text(ed, (cx, 160), "KALVOR", big, anchor="ms", spacing=2.5)
    small = rel.font("DejaVuSans-Bold.ttf", 14.5)
    rel.text(ed, (cx, 190), "RECHENWERKE", small, anchor="ms", spacing=1.6)
    rel.add(raised, 1.0, 1.4)
    tops = photo.gaussian(np.asarray(raised, dtype=np.float64) / 255, 0.5 * scale)
    rel.polish = Image.fromarray(np.round(np.clip((tops - 0.35) * 2.5, 0, 1) * 255).astype(np.uint8))
    # Sand-cast roughness, strongest in the hollows where nothing was polished.
    low = 1 - np.clip(rel.height / max(rel.height.max(), 1e-9), 0, 1)
    n = np.zeros_like(rel.height)
    for size in (0.35, 1.2, 5.0):
        n += photo.gaussian(rng.standard_normal(n.shape), size * scale) * size ** 0.6
    n /= np.abs(n).max()
    rel.height += 0.06 * n * (0.35 + 0.65 * low)
    # The hollows are painted dark; the raised faces are bare, polished metal.
    hollow = np.clip((0.55 - rel.height / rel.height.max()) * 6, 0, 1)
    rel.paint = Image.fromarray(np.round(hollow * 255).astype(np.uint8))
    return rel


def sticker_image(scale):
    w, h = STICKER["w"], STICKER["h"]
    img = Image.new("RGB", (w * scale * 2, h * scale * 2), (246, 214, 32))
    d = ImageDraw.Draw(img)
    s = scale * 2
    big = ImageFont.truetype(os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf"), int(24 * s))
    d.text((w * s - 6 * s, 36 * s), "ORIGINAL", font=big, fill=(12, 12, 12), anchor="rs")
    small = ImageFont.truetype(os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf"), int(7.5 * s))
    d.text((w * s - 6 * s, 50 * s), "www.kalvor.example", font=small, fill=(12, 12, 12), anchor="rs")
    d.rectangle((0, 0, w * s - 1, h * s - 1), outline=(215, 180, 20), width=int(0.8 * s))
    return img


RELIEF_INC = """#declare W = {w}; #declare H = {h}; #declare Depth = {depth:.3f};
#declare LightPos = <{lx}, {ly}, {lz}>; #declare LightPower = {lp}; #declare FillPower = {fp};
#declare AreaSamples = {samples}; #declare RadiosityBrightness = {rad};
#declare MetalColour = rgb <{mc}>; #declare MetalDiffuse = {md}; #declare MetalSpecular = {ms};
#declare MetalRoughness = {mr}; #declare MetalReflection = {mrefl}; #declare MetalGrain = {mg};
#declare MetalBrush = {mb}; #declare PaintColour = rgb <{pc}>; #declare Ground = rgb <{gc}>;
#declare PolishGain = {pg};
#declare HasSticker = {sticker};
#declare StickerX = {sx}; #declare StickerY = {sy}; #declare StickerW = {sw}; #declare StickerH = {sh};
#declare StickerAngle = {sa};
"""


def render_relief(work, rel, scale, depth_per_unit, settings, name):
    span = rel.save(work)
    inc = RELIEF_INC.format(w=rel.w, h=rel.h, depth=span * depth_per_unit,
                            samples=4 if scale < 4 else 6, **settings)
    with open(os.path.join(work, "relief.inc"), "w") as f:
        f.write(inc)
    out = render.povray(work, "relief.pov", name + "_raw.png", rel.w * scale, rel.h * scale)
    return np.asarray(Image.open(out).convert("RGB"), dtype=np.float64) / 255.0


def main():
    work, outdir, scale, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    which = sys.argv[5:] or ["back", "plaque"]
    os.makedirs(outdir, exist_ok=True)
    if "back" in which:
        w = os.path.join(work, "back")
        render.prepare(w, ["relief.pov"], fonts=())
        rel = back_plate(scale, seed)
        raw = render_relief(w, rel, scale, 2.2, dict(
            lx=-280, ly=340, lz=-300, lp=1.35, fp=0.12, rad=0.45, mc="0.42, 0.42, 0.41", pg=1.9,
            md=0.62, ms=0.45, mr=0.03, mrefl=0.10, mg=0.22, mb=14, pc="0.015, 0.015, 0.016",
            gc="0.10, 0.10, 0.10", sticker=0, sx=0, sy=0, sw=1, sh=1, sa=0), "back")
        imgs = photo.finish(raw, scale, seed + 1, dust_count=120, scratch_count=70,
                            grain_amount=0.013)
        for k, img in imgs.items():
            grey = Image.fromarray(img).convert("L")
            grey.save(os.path.join(work, layout.file_name("back", k, ".png")))
            save_jpeg(grey, os.path.join(outdir, layout.file_name("Help", k)), quality=92)
    if "plaque" in which:
        w = os.path.join(work, "plaque")
        render.prepare(w, ["relief.pov"], fonts=())
        sticker_image(scale).save(os.path.join(w, "sticker.png"))
        rel = plaque(scale, seed + 2)
        raw = render_relief(w, rel, scale, 3.0, dict(
            lx=-220, ly=260, lz=-300, lp=1.3, fp=0.15, rad=0.5, mc="0.72, 0.66, 0.55", pg=1.1,
            md=0.55, ms=0.7, mr=0.02, mrefl=0.22, mg=0.3, mb=2, pc="0.035, 0.032, 0.03",
            gc="0.2, 0.16, 0.1", sticker=1, sx=STICKER["x"], sy=STICKER["y"], sw=STICKER["w"],
            sh=STICKER["h"], sa=STICKER["angle"]), "plaque")
        imgs = photo.finish(raw, scale, seed + 3, dust_count=60, scratch_count=25)
        for k, img in imgs.items():
            Image.fromarray(img).save(os.path.join(work, layout.file_name("plaque", k, ".png")))
            save_jpeg(Image.fromarray(img), os.path.join(outdir, layout.file_name("Splash", k)),
                      quality=92)


if __name__ == "__main__":
    main()
