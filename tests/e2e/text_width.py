#!/usr/bin/env python3
"""Prints the width in pixels of the first line of dark text below the app bar in a screenshot of
the counter's window (the label above the count), for checks that text grew or shrank.
   text_width.py WINDOW.png"""
import subprocess
import sys

# Below the app bar, which is 64 logical pixels high at scale 1; text is darker than this.
TOP = 80
DARK = 100


def gray_pixels(png):
    pgm = subprocess.run(["convert", png, "-colorspace", "gray", "-depth", "8", "pgm:-"],
                         check=True, capture_output=True).stdout
    magic, size, depth, pixels = pgm.split(b"\n", 3)
    assert magic == b"P5" and depth == b"255", "convert wrote no 8-bit PGM"
    width, height = map(int, size.split())
    return width, height, pixels


def first_line_width(width, height, pixels):
    left, right, inside = width, -1, False
    for y in range(TOP, height):
        row = pixels[y * width:(y + 1) * width]
        dark = [x for x, value in enumerate(row) if value < DARK]
        if dark:
            inside = True
            left, right = min(left, dark[0]), max(right, dark[-1])
        elif inside:
            return right - left + 1
    sys.exit(f"no dark text below the app bar in {sys.argv[1]}")


print(first_line_width(*gray_pixels(sys.argv[1])))
