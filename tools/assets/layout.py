# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The picture catalogue: every picture's component name, pixel size and, for the key
pictures and the switch, the rectangle of the face it is cut from (left, top, w, h)."""

FACE = (233, 338)

# Key pictures: name -> (left, top, width, height) on the face, and what the cap shows.
KEYS = {
    "T7": ((17, 103, 39, 40), "white", "7"),
    "T8": ((71, 103, 39, 40), "white", "8"),
    "T9": ((125, 103, 39, 40), "white", "9"),
    "Tdiv": ((178, 102, 39, 41), "yellow", "div"),
    "T4": ((17, 156, 40, 40), "white", "4"),
    "T5": ((71, 156, 39, 40), "white", "5"),
    "T6": ((124, 156, 40, 40), "white", "6"),
    "Tmult": ((178, 157, 39, 39), "yellow", "mult"),
    "T1": ((17, 210, 39, 41), "white", "1"),
    "T2": ((71, 210, 40, 41), "white", "2"),
    "T3": ((124, 210, 40, 40), "white", "3"),
    "Tsub": ((178, 210, 40, 40), "yellow", "sub"),
    "T0": ((17, 265, 40, 39), "white", "0"),
    "Tdot": ((71, 264, 40, 40), "white", "dot"),
    "Tclear": ((124, 264, 41, 40), "red", "C"),
    "Tadd": ((178, 264, 40, 40), "yellow", "add"),
}

OFF = (157, 14, 33, 16)
DISPLAY = (16, 48, 201, 24)  # the maroon strip the labels cover: x 16..216, y 48..71

# Pictures that are not cut from the face: name -> (width, height, grey?)
OTHERS = {
    "Faceplate": (233, 338, False),
    "Splash": (217, 231, False),
    "Image1": (234, 339, False),
    "Image2": (233, 338, False),
    "Image3": (233, 338, False),
    "Help": (233, 338, True),
}


def all_pictures():
    """name -> (width, height, grey) for all 23 pictures."""
    out = dict(OTHERS)
    for name, (rect, _, _) in KEYS.items():
        out[name] = (rect[2], rect[3], False)
    out["Off"] = (OFF[2], OFF[3], False)
    return out


# Densities written besides 1x: the same pictures at 2 and 3 pixels per design pixel.
DENSITIES = (1, 2, 3)


def file_name(name, k, ext=".jpg"):
    """The file of picture `name` at density k: "T7.jpg", "T7@2x.jpg"."""
    return f"{name}{ext}" if k == 1 else f"{name}@{k}x{ext}"
