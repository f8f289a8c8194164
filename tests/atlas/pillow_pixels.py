"""Checks that Pillow opens a BMP file and decodes it to exactly the given pixels.

Usage: pillow_pixels.py PICTURE.bmp PIXELS.rgb WIDTHxHEIGHT
PIXELS.rgb holds the expected picture as red-first bytes, rows packed, top row first. Exits 0
when they match; otherwise says what differs on standard error and exits 1.
"""
import sys

from PIL import Image


def main():
    picture_path, pixels_path, size = sys.argv[1:]
    width, height = (int(side) for side in size.split("x"))
    with open(pixels_path, "rb") as pixels_file:
        expected = pixels_file.read()
    with Image.open(picture_path) as picture:
        if picture.format != "BMP" or picture.mode != "RGB" or picture.size != (width, height):
            sys.exit(f"Pillow reads {picture.format} {picture.mode} {picture.size}")
        decoded = picture.tobytes()
    if decoded != expected:
        differing = sum(1 for a, b in zip(decoded, expected) if a != b)
        sys.exit(f"{differing} of {len(expected)} bytes differ ({len(decoded)} decoded)")


if __name__ == "__main__":
    main()
