#!/usr/bin/python3
"""Flat stand-in pictures of the catalogue's sizes and formats, for building the window
before the rendered photographs exist. Usage: standin.py OUTDIR"""

import os
import sys

from PIL import Image, ImageDraw

import layout
from jpeg import save_jpeg

CAP = {"white": (235, 233, 225), "yellow": (236, 196, 40), "red": (200, 40, 35)}
LEGEND = {"div": ":", "mult": "x", "sub": "-", "add": "+", "dot": "."}


def face(error_text=None):
    img = Image.new("RGB", layout.FACE, (230, 190, 40))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((1, 1, 231, 336), 14, fill=(175, 178, 182))
    d.rounded_rectangle((5, 5, 227, 332), 11, fill=(58, 64, 70))
    d.rectangle((157, 14, 173, 29), fill=(240, 240, 236))
    d.rectangle((174, 14, 189, 29), fill=(110, 70, 40))
    x, y, w, h = layout.DISPLAY
    d.rectangle((x, y, x + w - 1, y + h - 1), fill=(90, 0, 0))
    d.text((x + 40, y + 6), error_text or "1 2 3 4 5 6 7 8.", fill=(255, 30, 20))
    for name, ((kx, ky, kw, kh), colour, legend) in layout.KEYS.items():
        d.rounded_rectangle((kx, ky, kx + kw - 1, ky + kh - 1), 5, fill=CAP[colour],
                            outline=(30, 30, 30))
        d.text((kx + kw // 2 - 3, ky + kh // 2 - 6), LEGEND.get(legend, legend), fill=(20, 20, 20))
    d.text((60, 318), "KALVOR   Q 40", fill=(250, 250, 250))
    return img


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    f = face()
    save_jpeg(f, os.path.join(out, "Faceplate.jpg"))
    for name, ((x, y, w, h), _, _) in layout.KEYS.items():
        save_jpeg(f.crop((x, y, x + w, y + h)), os.path.join(out, name + ".jpg"))
    x, y, w, h = layout.OFF
    off = f.crop((x, y, x + w, y + h)).transpose(Image.FLIP_LEFT_RIGHT)
    save_jpeg(off, os.path.join(out, "Off.jpg"))
    for name, text in (("Image1", "E                 0."), ("Image2", "E         99999999."),
                       ("Image3", "E                 0.")):
        size = layout.OTHERS[name][:2]
        img = face(text).resize(size).rotate(8 if name != "Image2" else 0)
        save_jpeg(img, os.path.join(out, name + ".jpg"))
    splash = Image.new("RGB", (217, 231), (150, 140, 120))
    d = ImageDraw.Draw(splash)
    d.ellipse((80, 40, 136, 96), outline=(90, 80, 70), width=4)
    d.rectangle((94, 54, 122, 82), outline=(90, 80, 70), width=4)
    d.rectangle((0, 0, 90, 50), fill=(245, 220, 30))
    save_jpeg(splash, os.path.join(out, "Splash.jpg"))
    back = Image.new("L", (233, 338), 150)
    d = ImageDraw.Draw(back)
    d.text((20, 20), "5 + 3 = 8", fill=40)
    save_jpeg(back, os.path.join(out, "Help.jpg"))


if __name__ == "__main__":
    main()
