#!/usr/bin/env python3
"""Writes small BMP and PNG seed files for the image reader fuzz target."""
import struct
import sys
import zlib


def bmp(info_size, width, height, bits, rows, palette=(), extra=b""):
    entry = 3 if info_size == 12 else 4
    offset = 14 + info_size + len(palette) * entry
    out = b"BM" + struct.pack("<IHHI", 0, 0, 0, offset)
    if info_size == 12:
        out += struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        out += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 0, 0, 0, 0)
    for b, g, r in palette:
        out += bytes([b, g, r]) + (b"\0" if entry == 4 else b"")
    for row in rows:
        row = bytes(row)
        out += row + b"\0" * (-len(row) % 4)
    return out + extra


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def compressed_text(length, kind=b"zTXt"):
    """A text chunk of length bytes, deflated: about length / 1000 in the file."""
    head = b"Comment\0\0" if kind == b"zTXt" else b"Comment\0\1\0\0\0"
    return (kind, head + zlib.compress(b"t" * length, 9))


def png(width, height, colour_type, depth, rows, plte=None, trns=None, interlace=0, extra=()):
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace))
    for kind, data in extra:
        out += chunk(kind, data)
    if plte:
        out += chunk(b"PLTE", bytes(plte))
    if trns:
        out += chunk(b"tRNS", bytes(trns))
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    out += chunk(b"IDAT", zlib.compress(raw))
    return out + chunk(b"IEND", b"")


def main(folder):
    seeds = {
        "rgb24.bmp": bmp(40, 3, 2, 24, [[1, 2, 3] * 3, [0, 255, 0] * 3]),
        "argb32.bmp": bmp(40, 2, -2, 32, [[9, 8, 7, 6] * 2] * 2),
        "pal8.bmp": bmp(40, 3, 1, 8, [[0, 1, 2]], palette=[(1, 2, 3), (0, 255, 0), (9, 9, 9)]),
        "core12.bmp": bmp(12, 2, 2, 24, [[5, 6, 7] * 2] * 2),
        "grey8.png": png(3, 2, 0, 8, [[0, 100, 200]] * 2),
        "grey1.png": png(9, 1, 0, 1, [[0xA5, 0x80]]),
        "rgb16.png": png(2, 1, 2, 16, [[1] * 12]),
        "rgba8.png": png(2, 2, 6, 8, [[1, 2, 3, 4] * 2] * 2),
        "pal4trns.png": png(3, 1, 3, 4, [[0x12, 0x00]], plte=[1, 2, 3, 4, 5, 6, 7, 8, 9], trns=[0, 128]),
        "rgbtrns.png": png(1, 1, 2, 8, [[0, 255, 0]], trns=[0, 0, 0, 255, 0, 0]),
        "greyalpha.png": png(1, 1, 4, 8, [[1, 2]]),
        "interlaced.png": png(3, 3, 2, 8, [[1, 2, 3] * 3] * 3, interlace=1),
        # Far from square: 64 x 16384, under 4 KB.
        "tall.png": png(64, 16384, 0, 8, [[7] * 64] * 16384),
        # Chunks beside the picture, within the fuzzer's 4096 bytes: a
        # compressed text of 3,500,000 bytes, compressed international texts,
        # a plain text, a colour profile and a chunk of nobody's.
        "ztxt.png": png(1, 1, 2, 8, [[1, 2, 3]], extra=[compressed_text(3500000)]),
        "itxt.png": png(1, 1, 0, 8, [[9]], extra=[compressed_text(600000, b"iTXt")] * 2),
        "text-iccp.png": png(2, 1, 2, 8, [[1, 2, 3, 4, 5, 6]], extra=[
            (b"tEXt", b"Comment\0" + b"x" * 1000),
            (b"iCCP", b"icc\0\0" + zlib.compress(b"\0" * 1000000, 9)),
            (b"prVt", b"\0" * 500)]),
    }
    for name, data in seeds.items():
        with open(f"{folder}/{name}", "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
