"""Writes pictures that cost a decoder far more work than their pixels: a PNG with many zTXt
chunks that each inflate to almost 8 MB, and a progressive JPEG with hundreds of scans that
hold nothing but end-of-band runs.

Usage: make_work_pictures.py png WIDTH HEIGHT CHUNKS OUT.png
       make_work_pictures.py jpeg WIDTH HEIGHT OUT.jpg [SCANS]

The PNG is an 8-bit RGB gradient; its chunks come before the image data. The JPEG is grey, its
8 x 8 blocks all 0 but their DC: one DC scan, then for each of the 63 AC coefficients a first
scan at the lowest bit (13) and its 13 refinements, 883 scans in all (or the first SCANS of
them), each one run of empty blocks after another. Both are legal files.
"""
import struct
import sys
import zlib


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def write_png(width, height, chunks, path):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes((x * 255 // max(1, width - 1), y * 255 // max(1, height - 1), 128))
    # Just under libpng's default 8 000 000 bytes a chunk may inflate to.
    text = b"Comment\0\0" + zlib.compress(b"\0" * 7900000, 9)
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    out += b"".join(png_chunk(b"zTXt", text) for _ in range(chunks))
    out += png_chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    out += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


class Bits:
    """Entropy-coded bytes: bits from the top, a 0xFF byte followed by 0, the end filled with 1s."""

    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.value = self.value << 1 | (value >> i & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.value)
                if self.value == 0xFF:
                    self.out.append(0)
                self.value = 0
                self.count = 0

    def zeros(self, length):
        # Whole zero bytes at once where the bits are aligned: a DC scan of millions of blocks.
        while length > 0 and self.count != 0:
            self.put(0, 1)
            length -= 1
        self.out += bytes(length // 8)
        self.put(0, length % 8)

    def finish(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.out)


def segment(marker, data):
    return bytes((0xFF, marker)) + struct.pack(">H", len(data) + 2) + data


def eob_runs(blocks):
    """One scan's data: end-of-band runs over all blocks, EOBn codes n = 0..14 as 4-bit codes."""
    bits = Bits()
    while blocks > 0:
        run = min(blocks, 32767)
        n = run.bit_length() - 1
        bits.put(n, 4)
        bits.put(run - (1 << n), n)
        blocks -= run
    return bits.finish()


def write_jpeg(width, height, path, scans=883):
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    out = b"\xff\xd8"
    out += segment(0xDB, b"\x00" + bytes([1] * 64))
    out += segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # DC: one symbol, category 0, code 0. AC: EOB0 .. EOB14 (0x00, 0x10, .. 0xE0), codes of 4 bits.
    dc = b"\x00" + bytes([1] + [0] * 15) + b"\x00"
    ac = b"\x10" + bytes([0, 0, 0, 15] + [0] * 12) + bytes(n << 4 for n in range(15))
    out += segment(0xC4, dc + ac)
    bits = Bits()
    bits.zeros(blocks)
    out += segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + bits.finish()
    empty = eob_runs(blocks)
    bands = [(k, high, low) for k in range(1, 64)
             for high, low in [(0, 13)] + [(a, a - 1) for a in range(13, 0, -1)]]
    for k, high, low in bands[:scans - 1]:
        out += segment(0xDA, bytes((1, 1, 0x00, k, k, high << 4 | low))) + empty
    out += b"\xff\xd9"
    with open(path, "wb") as f:
        f.write(out)


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "png":
        write_png(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif len(sys.argv) in (5, 6) and sys.argv[1] == "jpeg":
        write_jpeg(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], *map(int, sys.argv[5:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
