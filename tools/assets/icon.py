#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Draws the 16x16 window icon and writes it as a one-image .ico file of 894 bytes.

The image is 24 bits per pixel with an all-zero (fully opaque) AND mask: a 6-byte
header, one 16-byte directory entry and an 872-byte BITMAPINFOHEADER + XOR + AND image.
Usage: icon.py OUT.ico [OUT.png]
"""

import struct
import sys

# One character a pixel, top row first: a blue frame around a white square with a grey
# shadow on its left and bottom edges, holding a 3x3 keypad of dark blue keys on light
# grey; the bottom-right key is teal with a small blue mark.
PICTURE = [
    "BBBBBBBBBBBBBBBB",
    "BWWWWWWWWWWWWWWB",
    "BSWWWWWWWWWWWWWB",
    "BSLLLLLLLLLLLLWB",
    "BSLKKKLKKKLKKKWB",
    "BSLKKKLKKKLKKKWB",
    "BSLKKKLKKKLKKKWB",
    "BSLLLLLLLLLLLLWB",
    "BSLKKKLKKKLKKKWB",
    "BSLKKKLKKKLKKKWB",
    "BSLKKKLKKKLKKKWB",
    "BSLLLLLLLLLLLLWB",
    "BSLKKKLKKKLTTTWB",
    "BSLKKKLKKKLTMTWB",
    "BSSSSSSSSSSSSSWB",
    "BBBBBBBBBBBBBBBB",
]
COLOURS = {  # RGB
    "B": (0, 0, 255),
    "W": (255, 255, 255),
    "S": (128, 128, 128),
    "L": (192, 192, 192),
    "K": (0, 0, 128),
    "T": (0, 128, 128),
    "M": (0, 0, 255),
}


def ico_bytes():
    size = 16
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 24, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(PICTURE):  # DIB rows run bottom-up
        for ch in row:
            r, g, b = COLOURS[ch]
            xor += bytes((b, g, r))
    mask = bytes(4 * size)  # 16 bits a row, padded to 32: all opaque
    image = header + bytes(xor) + mask
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def main():
    data = ico_bytes()
    assert len(data) == 894, len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(data)
    if len(sys.argv) > 2:  # a preview for looking at it
        from PIL import Image
        img = Image.new("RGB", (16, 16))
        img.putdata([COLOURS[ch] for row in PICTURE for ch in row])
        img.resize((128, 128), Image.NEAREST).save(sys.argv[2])


if __name__ == "__main__":
    main()
