"""Writes a test picture with Pillow in one of the forms users' files come in.

Usage: pillow_write.py FORM OUT
FORM is one of: rgb_png, palette_png, palette_trns_png, grey_png, grey1_png, grey_alpha_png,
rgba_png, rgb16_png, rgb_jpeg, grey_jpeg, progressive_jpeg, jpeg444. The picture is 67x33,
odd sizes so that rows do not fall on whole words, with detail in every channel.
"""
import struct
import sys
import zlib

from PIL import Image


def base():
    picture = Image.new("RGB", (67, 33))
    picture.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 29) % 256, (x * y) % 256)
                     for y in range(33) for x in range(67)])
    return picture


def main():
    form, out = sys.argv[1:]
    picture = base()
    if form == "rgb_png":
        picture.save(out, "PNG")
    elif form == "palette_png":
        picture.quantize(200).save(out, "PNG")
    elif form == "palette_trns_png":
        picture.quantize(200).save(out, "PNG", transparency=3)
    elif form == "grey_png":
        picture.convert("L").save(out, "PNG")
    elif form == "grey1_png":
        picture.convert("1").save(out, "PNG")
    elif form == "grey_alpha_png":
        grey = picture.convert("L")
        Image.merge("LA", (grey, picture.getchannel("B"))).save(out, "PNG")
    elif form == "rgba_png":
        picture.putalpha(picture.getchannel("G"))
        picture.save(out, "PNG")
    elif form == "rgb16_png":
        # 48 bits a pixel through raw 16-bit samples, the high byte each 8-bit value.
        raw = bytearray()
        for r, g, b in picture.getdata():
            raw += bytes([r, 255 - r, g, g, b, 7])
        rows = b"".join(b"\x00" + bytes(raw[y * 67 * 6:(y + 1) * 67 * 6]) for y in range(33))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
        with open(out, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 67, 33, 16, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    elif form == "rgb_jpeg":
        picture.save(out, "JPEG", quality=90)
    elif form == "grey_jpeg":
        picture.convert("L").save(out, "JPEG", quality=90)
    elif form == "progressive_jpeg":
        picture.save(out, "JPEG", quality=90, progressive=True)
    elif form == "jpeg444":
        picture.save(out, "JPEG", quality=90, subsampling=0)
    else:
        sys.exit(f"unknown form {form}")


if __name__ == "__main__":
    main()
