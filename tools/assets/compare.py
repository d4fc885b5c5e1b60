#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Compares the generated files of two asset folders (the committed assets/ and a fresh
remake). Prints one line per file that differs, is missing or is extra, and exits with status 1
if there is any.

Two standards:
  exact     every picture, sound, font and the icon byte for byte. For the tools the committed
            files were made with (the recipe's release).
  tolerant  for other releases, whose fonts, FreeType and Pillow are newer: a font must have
            the same tables, byte for byte, apart from its timestamps (the head table's
            checkSumAdjustment, created and modified fields, FontForge's FFTM table); a picture must
            have the same size and lie within PICTURE_TOLERANCE of the committed one; every
            other file (sounds, icon, licence text) byte for byte.
Usage: compare.py COMMITTED REMADE [--tolerant]
"""

import io
import os
import struct
import sys

# What the generator writes, relative to the assets folder.
GENERATED = (("pictures", ".jpg"), ("sounds", ".wav"), ("fonts", ""), ("", ".ico"))

# A remade picture may differ from the committed one by this much, in levels of 0 to 255 over
# all pixels and channels: a mean absolute difference, and a share of pixels that differ by
# more than a few levels. Another release's text rendering moves the lettering's edges by
# about half a level on average; a picture moved by one design pixel or made with another
# seed changes nearly every pixel of the grain and differs by far more.
PICTURE_TOLERANCE = {"mean": 1.0, "far_levels": 8, "far_share": 0.02}

# Tables that only record when and by what a font file was written.
FONT_TIMESTAMP_TABLES = {b"FFTM"}
# Byte ranges of the head table that hold timestamps: checkSumAdjustment (depends on every
# byte of the file, so on the timestamps too), created and modified. A font rebuilt from the
# same sources by another release differs in these only.
HEAD_TIMESTAMPS = ((8, 12), (20, 36))


def generated_files(root):
    found = set()
    for folder, suffix in GENERATED:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in os.listdir(path):
            full = os.path.join(path, name)
            if os.path.isfile(full) and name.endswith(suffix):
                found.add(os.path.join(folder, name) if folder else name)
    return found


def font_tables(data):
    """sfnt version and {tag: bytes} of a TrueType/OpenType file."""
    if len(data) < 12:
        raise ValueError("too short for a font")
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if offset + length > len(data):
            raise ValueError(f"table {tag!r} runs past the end of the file")
        tables[tag] = data[offset:offset + length]
    return data[:4], tables


def font_difference(a, b):
    """None when the fonts are alike but for their timestamps, else what differs."""
    try:
        (va, ta), (vb, tb) = font_tables(a), font_tables(b)
    except (ValueError, struct.error) as e:
        return f"not a readable font ({e})"
    if va != vb:
        return "another sfnt version"
    ta = {k: v for k, v in ta.items() if k not in FONT_TIMESTAMP_TABLES}
    tb = {k: v for k, v in tb.items() if k not in FONT_TIMESTAMP_TABLES}
    if ta.keys() != tb.keys():
        return "tables " + ", ".join(sorted(t.decode("latin-1") for t in ta.keys() ^ tb.keys())) \
            + " in one file only"
    for tag in sorted(ta):
        x, y = ta[tag], tb[tag]
        if tag == b"head" and len(x) == len(y):
            for lo, hi in HEAD_TIMESTAMPS:
                x, y = x[:lo] + bytes(hi - lo) + x[hi:], y[:lo] + bytes(hi - lo) + y[hi:]
        if x != y:
            return f"table {tag.decode('latin-1')} differs"
    return None


def picture_difference(a, b):
    """(None or what exceeds the tolerance, figures text) for two encoded pictures."""
    import numpy as np
    from PIL import Image
    pa, pb = Image.open(io.BytesIO(a)), Image.open(io.BytesIO(b))
    if pa.size != pb.size or pa.mode != pb.mode:
        return f"{pb.size[0]}x{pb.size[1]} {pb.mode}, committed {pa.size[0]}x{pa.size[1]} {pa.mode}", ""
    xa = np.asarray(pa, dtype=np.int16)
    xb = np.asarray(pb, dtype=np.int16)
    d = np.abs(xa - xb)
    mean = float(d.mean())
    per_pixel = d.max(axis=2) if d.ndim == 3 else d
    far = float((per_pixel > PICTURE_TOLERANCE["far_levels"]).mean())
    figures = (f"mean difference {mean:.2f} levels, {100 * far:.2f} % of the pixels off by more "
               f"than {PICTURE_TOLERANCE['far_levels']}")
    if mean > PICTURE_TOLERANCE["mean"] or far > PICTURE_TOLERANCE["far_share"]:
        return figures, figures
    return None, figures


def differences(committed, remade, tolerant=False, notes=None):
    """One text per difference, in file name order. With `tolerant`, files that are alike
    within the tolerant standard but not byte for byte add a line to `notes`."""
    ours, fresh = generated_files(committed), generated_files(remade)
    out = []
    for name in sorted(ours | fresh):
        if name not in fresh:
            out.append(f"{name}: committed, but the generator no longer writes it")
            continue
        if name not in ours:
            out.append(f"{name}: written by the generator, but not committed")
            continue
        with open(os.path.join(committed, name), "rb") as f:
            a = f.read()
        with open(os.path.join(remade, name), "rb") as f:
            b = f.read()
        if a == b:
            continue
        if tolerant and name.startswith("fonts" + os.sep) and name.endswith(".ttf"):
            why = font_difference(a, b)
            if why is None:
                if notes is not None:
                    notes.append(f"{name}: alike but for its timestamp tables")
                continue
            out.append(f"{name}: differs ({why})")
            continue
        if tolerant and name.endswith(".jpg"):
            why, figures = picture_difference(a, b)
            if why is None:
                if notes is not None:
                    notes.append(f"{name}: within the tolerance ({figures})")
                continue
            out.append(f"{name}: differs beyond the tolerance ({why})")
            continue
        first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        out.append(f"{name}: differs ({len(a)} bytes committed, {len(b)} remade, "
                   f"first difference at byte {first})")
    return out


def main():
    args = [a for a in sys.argv[1:] if a != "--tolerant"]
    tolerant = len(args) != len(sys.argv) - 1
    if len(args) != 2:
        print("usage: compare.py COMMITTED REMADE [--tolerant]", file=sys.stderr)
        return 2
    committed, remade = args
    if tolerant:
        print("standard: tolerant (fonts without their timestamp tables; pictures within a mean "
              f"difference of {PICTURE_TOLERANCE['mean']} levels with at most "
              f"{100 * PICTURE_TOLERANCE['far_share']:g} % of the pixels off by more than "
              f"{PICTURE_TOLERANCE['far_levels']}; everything else byte for byte)")
    else:
        print("standard: byte for byte")
    notes = []
    found = differences(committed, remade, tolerant, notes)
    for line in notes:
        print("note: " + line)
    for line in found:
        print(line)
    total = len(generated_files(committed) | generated_files(remade))
    if found:
        print(f"{len(found)} of {total} generated files differ from the committed ones")
        return 1
    if notes:
        print(f"all {total} generated files match the committed ones: {total - len(notes)} byte "
              f"for byte, {len(notes)} within the tolerant standard")
    else:
        print(f"all {total} generated files match the committed ones byte for byte")
    return 0


if __name__ == "__main__":
    sys.exit(main())
