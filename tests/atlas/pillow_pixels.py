"""Checks that Pillow opens a BMP file and decodes it to exactly the given pixels.

Usage: pillow_pixels.py PICTURE.bmp PIXELS.rgb WIDTHxHEIGHT [MODE]
PIXELS.rgb holds the expected picture as red-first bytes, rows packed, top row first. MODE is the
mode Pillow must read the file in, RGB unless given; a palette picture (P) is compared through
its palette. Exits 0 when they match; otherwise says what differs on standard error and exits 1.
"""
import sys

from PIL import Image


def main():
    picture_path, pixels_path, size = sys.argv[1:4]
    mode = sys.argv[4] if len(sys.argv) > 4 else "RGB"
    width, height = (int(side) for side in size.split("x"))
    with open(pixels_path, "rb") as pixels_file:
        expected = pixels_file.read()
    with Image.open(picture_path) as picture:
        if picture.format != "BMP" or picture.mode != mode or picture.size != (width, height):
            sys.exit(f"Pillow reads {picture.format} {picture.mode} {picture.size}")
        decoded = picture.convert("RGB").tobytes()
    if decoded != expected:
        differing = [i for i, (a, b) in enumerate(zip(decoded, expected)) if a != b]
        first = f", the first in row {differing[0] // 3 // width}" if differing else ""
        sys.exit(f"{len(differing)} of {len(expected)} bytes differ ({len(decoded)} decoded){first}")


if __name__ == "__main__":
    main()
