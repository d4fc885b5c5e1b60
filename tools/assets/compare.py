#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Compares the generated files of two asset folders (the committed assets/ and a fresh
remake): every picture, sound, font and the icon must match byte for byte. Prints one line
per file that differs, is missing or is extra, and exits with status 1 if there is any.
Usage: compare.py COMMITTED REMADE
"""

import os
import sys

# What the generator writes, relative to the assets folder.
GENERATED = (("pictures", ".jpg"), ("sounds", ".wav"), ("fonts", ""), ("", ".ico"))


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


def differences(committed, remade):
    """One text per difference, in file name order."""
    ours, fresh = generated_files(committed), generated_files(remade)
    out = []
    for name in sorted(ours | fresh):
        if name not in fresh:
            out.append(f"{name}: committed, but the generator no longer writes it")
        elif name not in ours:
            out.append(f"{name}: written by the generator, but not committed")
        else:
            with open(os.path.join(committed, name), "rb") as f:
                a = f.read()
            with open(os.path.join(remade, name), "rb") as f:
                b = f.read()
            if a != b:
                first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
                out.append(f"{name}: differs ({len(a)} bytes committed, {len(b)} remade, "
                           f"first difference at byte {first})")
    return out


def main():
    committed, remade = sys.argv[1], sys.argv[2]
    found = differences(committed, remade)
    for line in found:
        print(line)
    total = len(generated_files(committed) | generated_files(remade))
    if found:
        print(f"{len(found)} of {total} generated files differ from the committed ones")
        return 1
    print(f"all {total} generated files match the committed ones byte for byte")
    return 0


if __name__ == "__main__":
    sys.exit(main())
