#!/usr/bin/env python3
"""Pillow's PNG files of the atlases bench_png encodes: the template at 2048x1024 and the xplanet
Earth resampled into 8192x4096, both drawn by make_atlas, saved with compress_level=6 and
optimize=False. Prints the median time and the size of each, for the ratios against bench_png.

Usage: /usr/bin/python3 bench/peers/pillow_png.py MAKE_ATLAS [ROUNDS]
"""
import io
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

EARTH = "/usr/share/xplanet/images/earth.jpg"


def main():
    make_atlas = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with tempfile.TemporaryDirectory() as folder:
        atlases = {
            "template": [make_atlas, os.path.join(folder, "template.bmp")],
            "earth8192": [make_atlas, "--from", EARTH, "--size", "8192x4096",
                          os.path.join(folder, "earth8192.bmp")],
        }
        for name, command in atlases.items():
            subprocess.run(command, check=True)
            picture = Image.open(command[-1]).convert("RGB")
            picture.load()
            times = []
            size = 0
            for _ in range(rounds):
                out = io.BytesIO()
                start = time.perf_counter()
                picture.save(out, "PNG", optimize=False, compress_level=6)
                times.append(time.perf_counter() - start)
                size = out.tell()
            print(f"pillow {name}: {statistics.median(times) * 1000:.0f} ms, {size} bytes")


if __name__ == "__main__":
    main()
