# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Cases on a scaled screen: the program started with the scaling given by run.py --scaling
(by default QT_SCALE_FACTOR=2; "--zoom 2" asks the program itself). The keys are clicked
where they are drawn, and the key field on screen must carry clearly more fine detail than
the 1x face enlarged to the same size."""

import os
import subprocess
import tempfile

import harness as h
from harness import Session, check, log
from registry import case

# The key field in design pixels: all sixteen keys and the slate between them.
KEY_FIELD = (12, 98, 210, 210)


def scaling_of(text):
    """(factor, program options, environment) of a --scaling value."""
    if text.startswith("-"):
        argv = text.split()
        factor = float(argv[-1])
        return factor, argv, {}
    name, _, value = text.partition("=")
    check(name and value, "--scaling %r is neither VAR=value nor program options" % text)
    return float(value), [], {name: value}


def grey(image):
    rgb = image.rgb
    return [0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2] for i in range(0, len(rgb), 3)]


def detail(image):
    """High-frequency detail: the mean absolute 4-neighbour Laplacian of the grey picture."""
    g, w, hgt = grey(image), image.w, image.h
    total = 0.0
    for y in range(1, hgt - 1):
        row = y * w
        for x in range(1, w - 1):
            i = row + x
            total += abs(4 * g[i] - g[i - 1] - g[i + 1] - g[i - w] - g[i + w])
    return total / ((w - 2) * (hgt - 2))


def stretched(image, factor, filter_name):
    """`image` enlarged by ImageMagick with one of its filters (Catrom: bicubic)."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.png")
        image.save_png(src)
        out = subprocess.run(["convert", src, "-filter", filter_name, "-resize",
                              "%dx%d!" % (round(image.w * factor), round(image.h * factor)),
                              "-depth", "8", "ppm:-"], capture_output=True, timeout=30)
        check(out.returncode == 0, "convert failed: %s" % out.stderr.decode())
        return h.parse_ppm(out.stdout)


@case("scaled_keys_sharp")
def scaled_keys_sharp(args):
    """Scaled by 2 (run.py --scaling): the window is twice the design size, keys clicked where
    they are drawn compute, and the key field is sharper than the 1x face enlarged."""
    factor, argv, env = scaling_of(args.scaling)
    # A screen large enough for the window at its designed place, three times enlarged.
    with Session(args.binary, args.artifacts, "scaled", screen=(1920, 1440)) as s:
        s.scale = factor
        s.start_program(args=argv, **env)

        def click(legends):
            for ch in legends:
                x, y, w, hgt = h.KEYS[h.LEGEND_KEYS[ch]]
                s.move_to(round((x + w / 2) * factor), round((y + hgt / 2) * factor), "click", 1)
        for legends, expected in (("CC7+5+", "12,"), ("CC1+2*3+", "9,")):
            click(legends)
            got = s.copy_display()
            check(got == expected, "%s clicked at the drawn keys gave %r, expected %r"
                  % (legends, got, expected))
        s.move_abs(5, 5)
        click("CC")
        s.move_abs(5, 5)

        x, y, w, hgt = KEY_FIELD
        shown = s.grab_client((round(x * factor), round(y * factor), round(w * factor),
                               round(hgt * factor)))
        s.save(shown, "key_field_on_screen.png")
        face = h.asset_picture("Faceplate")
        for key, (kx, ky, kw, kh) in h.KEYS.items():
            face = face.paste(h.asset_picture(key), kx, ky)
        one = face.crop(x, y, w, hgt)
        bicubic = stretched(one, factor, "Catrom")
        bilinear = stretched(one, factor, "Triangle")
        s.save(bicubic, "key_field_1x_bicubic.png")
        figures = {"screen": detail(shown), "1x bicubic": detail(bicubic),
                   "1x bilinear": detail(bilinear)}
        log("detail over the key field at %s: %s" % (
            args.scaling, ", ".join("%s %.2f" % kv for kv in figures.items())))
        check(figures["screen"] > 1.5 * figures["1x bicubic"],
              "the key field on screen has detail %.2f, not clearly above the 1x face enlarged "
              "bicubically (%.2f)" % (figures["screen"], figures["1x bicubic"]))
