# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs POV-Ray on a scene in a work directory. POV-Ray reads and writes only below its
working directory (its I/O security setting), so the scene, its includes and the fonts it
needs are copied there first."""

import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = "/usr/share/fonts/truetype/dejavu"


def prepare(work, files=(), fonts=("DejaVuSans.ttf", "DejaVuSans-Bold.ttf")):
    os.makedirs(work, exist_ok=True)
    for f in files:
        shutil.copy(os.path.join(HERE, f), work)
    for f in fonts:
        src = f if os.path.isabs(f) else os.path.join(FONTS, f)
        shutil.copy(src, work)


def povray(work, scene, out, width, height, quality="draft", extra=()):
    """Renders scene (a file in work) to the PNG out (in work), width x height pixels."""
    # The photographic step averages scale x scale pixels, so anti-aliasing inside POV-Ray
    # adds little at 4x; "high" only refines strong edges.
    aa = {"draft": ["-A"], "high": ["+A0.3", "+AM1", "+R1"]}[quality]
    # One render thread: with several, radiosity samples are gathered in whatever order the
    # threads reach them and the picture changes from run to run. tools/assets/make runs the
    # face and the reliefs side by side instead.
    args = ["povray", f"+I{scene}", f"+O{out}", f"+W{width}", f"+H{height}", "+FN8", "-D", "-V",
            "+Q9", "-GA", "+WT1", *aa, *extra]
    result = subprocess.run(args, cwd=work, capture_output=True, text=True)
    if result.returncode != 0 or not os.path.exists(os.path.join(work, out)):
        raise RuntimeError(f"povray failed on {scene}:\n{result.stderr[-3000:]}")
    return os.path.join(work, out)
