# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes pictures in the catalogue's JPEG form: baseline sequential, Huffman, 8-bit;
colour as YCbCr 4:2:0 (both chroma components halved in each direction), grey as one
component. cjpeg reads PPM/PGM only, so the picture goes through a temporary file."""

import os
import subprocess
import tempfile


def save_jpeg(img, path, quality=92):
    """img: a PIL image in mode RGB or L."""
    grey = img.mode == "L"
    if not grey:
        img = img.convert("RGB")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.pgm" if grey else "in.ppm")
        img.save(src)
        args = ["cjpeg", "-baseline", "-dct", "int", "-optimize", "-quality", str(quality)]
        args += ["-grayscale"] if grey else ["-sample", "2x2,1x1,1x1"]
        with open(path, "wb") as out:
            subprocess.run(args + [src], check=True, stdout=out)
