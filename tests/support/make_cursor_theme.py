#!/usr/bin/python3
"""Writes a cursor theme of solid squares, so that a screenshot shows which cursor is up.

  make_cursor_theme.py THEME_DIR NAME=RRGGBB...

Each NAME becomes THEME_DIR/cursors/NAME, an Xcursor file with one 24x24 image of that colour,
its hot spot at the top left.
"""
import os
import struct
import sys

SIDE = 24
IMAGE_TYPE = 0xFFFD0002


def xcursor(colour):
    header = struct.pack("<4sIII", b"Xcur", 16, 0x10000, 1)
    table = struct.pack("<III", IMAGE_TYPE, SIDE, 16 + 12)
    image = struct.pack("<9I", 36, IMAGE_TYPE, SIDE, 1, SIDE, SIDE, 0, 0, 0)
    pixels = struct.pack("<I", 0xFF000000 | colour) * (SIDE * SIDE)
    return header + table + image + pixels


def main(theme_dir, *cursors):
    os.makedirs(os.path.join(theme_dir, "cursors"), exist_ok=True)
    for cursor in cursors:
        name, colour = cursor.split("=")
        with open(os.path.join(theme_dir, "cursors", name), "wb") as f:
            f.write(xcursor(int(colour, 16)))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
