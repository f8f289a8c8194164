"""Decodes a picture with Pillow, as a second decoder beside the project's.

Usage: pillow_rgb.py PICTURE OUT.rgb
Writes the picture as red-first bytes, rows packed, top row first, to OUT.rgb and prints
WIDTHxHEIGHT. Exits 1 with Pillow's reason when it cannot decode the picture.
"""
import sys

from PIL import Image


def main():
    picture_path, out_path = sys.argv[1:]
    try:
        with Image.open(picture_path) as picture:
            rgb = picture.convert("RGB")
            data = rgb.tobytes()
            size = rgb.size
    except Exception as error:  # Pillow's reason, whatever its kind
        sys.exit(f"Pillow cannot decode {picture_path}: {error}")
    with open(out_path, "wb") as out:
        out.write(data)
    print(f"{size[0]}x{size[1]}")


if __name__ == "__main__":
    main()
