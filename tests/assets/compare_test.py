#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The asset comparison (tools/assets/compare.py) on the committed assets and altered copies:
the tolerant standard lets through what another release's tools change (font timestamps, a
picture encoded again) and still catches a real change (a font table, a picture moved by one
design pixel, the grain of another seed); the exact standard lets nothing through.
Usage: compare_test.py SOURCE_DIR"""

import io
import os
import shutil
import struct
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1
                         else os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools", "assets"))
import compare  # noqa: E402
import photo  # noqa: E402

ASSETS = os.path.join(SOURCE, "assets")


def table_span(data, tag):
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        t, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if t == tag:
            return offset, length
    raise KeyError(tag)


def restamped(data):
    """The font as another build of the same sources writes it: other checksum adjustment,
    created and modified times in the head table (bytes 8-11, 20-27, 28-35), other FFTM
    timestamps."""
    out = bytearray(data)
    head, _ = table_span(data, b"head")
    for lo, hi in ((8, 12), (20, 28), (28, 36)):
        for i in range(head + lo, head + hi):
            out[i] ^= 0x5A
    fftm, length = table_span(data, b"FFTM")
    for i in range(fftm + 4, fftm + length):
        out[i] ^= 0x33
    return bytes(out)


def with_changed_table(data, tag):
    out = bytearray(data)
    offset, length = table_span(data, tag)
    out[offset + length // 2] ^= 0x01
    return bytes(out)


def density(name):
    return int(name.split("@")[1][0]) if "@" in name else 1


def moved_one_design_pixel(pixels, k):
    """The picture moved right and down by one design pixel (its edge row repeated)."""
    return np.pad(pixels, [(k, 0), (k, 0)] + [(0, 0)] * (pixels.ndim - 2), mode="edge")[:pixels.shape[0], :pixels.shape[1]]


def with_other_grain(pixels, k):
    """Grain of another seed laid over the picture, at the strength the photos are made with."""
    rgb = pixels if pixels.ndim == 3 else np.repeat(pixels[..., None], 3, axis=2)
    img = photo.grain(rgb.astype(np.float64) / 255, np.random.default_rng(4711), 0.011, k) * 255
    out = np.clip(np.round(img), 0, 255).astype(np.uint8)
    return out if pixels.ndim == 3 else out.mean(axis=2).round().astype(np.uint8)


def encoded_again(pixels, k):
    """The same pixels with a faint change in a small area (lettering drawn a shade
    differently), then JPEG-encoded again: what another release's FreeType and Pillow do."""
    out = pixels.astype(np.int16)
    h, w = out.shape[:2]
    out[h // 3:h // 3 + 20 * k, w // 4:w // 4 + 120 * k] += 2
    return np.clip(out, 0, 255).astype(np.uint8)


class Folders:
    """A committed and a remade folder holding one generated file each."""

    def __init__(self, name, committed, remade):
        self.root = tempfile.mkdtemp()
        for side, data in (("committed", committed), ("remade", remade)):
            path = os.path.join(self.root, side, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

    def differences(self, tolerant):
        return compare.differences(os.path.join(self.root, "committed"),
                                   os.path.join(self.root, "remade"), tolerant)

    def close(self):
        shutil.rmtree(self.root)


def read(name):
    with open(os.path.join(ASSETS, name), "rb") as f:
        return f.read()


def jpeg(pixels, name):
    """Encoded as the generator encodes that picture (the back plate at quality 92, the face's
    pictures at 95)."""
    buf = io.BytesIO()
    Image.fromarray(pixels).save(buf, "JPEG", quality=92 if name.startswith("Help") else 95)
    return buf.getvalue()


class CompareTest(unittest.TestCase):
    def verdict(self, name, committed, remade):
        folders = Folders(name, committed, remade)
        try:
            return folders.differences(False), folders.differences(True)
        finally:
            folders.close()

    def test_fonts(self):
        fonts = sorted(f for f in os.listdir(os.path.join(ASSETS, "fonts")) if f.endswith(".ttf"))
        self.assertTrue(fonts)
        for font in fonts:
            name = os.path.join("fonts", font)
            data = read(name)
            cases = [  # (what, remade, passes the tolerant standard)
                ("other timestamps", restamped(data), True),
                ("a changed glyf table", with_changed_table(restamped(data), b"glyf"), False),
                ("a changed name table", with_changed_table(data, b"name"), False),
                ("cut short", data[:len(data) // 2], False),
            ]
            for what, remade, passes in cases:
                with self.subTest(font=font, case=what):
                    exact, tolerant = self.verdict(name, data, remade)
                    self.assertEqual(len(exact), 1)
                    self.assertEqual(tolerant == [], passes, tolerant)

    def test_pictures(self):
        for name in ("Help.jpg", "Help@2x.jpg", "Help@3x.jpg", "Faceplate.jpg", "Faceplate@3x.jpg"):
            path = os.path.join("pictures", name)
            data = read(path)
            pixels = np.asarray(Image.open(os.path.join(ASSETS, path)))
            k = density(name)
            cases = [  # (what, remade, passes the tolerant standard)
                ("encoded again with faint lettering changes", jpeg(encoded_again(pixels, k), name), True),
                ("moved by one design pixel", jpeg(moved_one_design_pixel(pixels, k), name), False),
                ("the grain of another seed", jpeg(with_other_grain(pixels, k), name), False),
                ("another size", jpeg(pixels[:-k], name), False),
            ]
            for what, remade, passes in cases:
                with self.subTest(picture=name, case=what):
                    exact, tolerant = self.verdict(path, data, remade)
                    self.assertEqual(len(exact), 1)
                    self.assertEqual(tolerant == [], passes, tolerant)

    def test_other_files_stay_byte_for_byte(self):
        for name in ("sounds/" + sorted(os.listdir(os.path.join(ASSETS, "sounds")))[0], "tastolix.ico"):
            data = read(name)
            changed = bytearray(data)
            changed[-1] ^= 0x01
            with self.subTest(file=name):
                exact, tolerant = self.verdict(name, data, bytes(changed))
                self.assertEqual(len(exact), 1)
                self.assertEqual(len(tolerant), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
