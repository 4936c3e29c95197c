#!/usr/bin/env python3
"""Writes the small fixtures of the node tests (run from this folder)."""
import struct
import zlib


def png(path, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


RED, GREEN, BLUE, CLEAR = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (0, 0, 0, 0)


# Atlas page. "rot.png" is a 10x20 picture stored turned a quarter clockwise in
# the region (4, 4, 20, 10); the picture's top-left pixel (red) therefore sits at
# the region's top-right, (23, 4). "plain.png" is a green 16x16 square at (32, 0).
def atlas_pixel(x, y):
    if (x, y) == (23, 4):
        return RED
    if 4 <= x < 24 and 4 <= y < 14:
        return BLUE
    if 32 <= x < 48 and 0 <= y < 16:
        return GREEN
    return CLEAR


png("atlas.png", 64, 64, atlas_pixel)
# A 32x16 picture with a red left half, for flips and plain sprites.
png("pic.png", 32, 16, lambda x, y: RED if x < 16 else BLUE)
# A 30x30 frame for nine-slice: 10-pixel green border around a blue centre.
png("nine.png", 30, 30, lambda x, y: BLUE if 10 <= x < 20 and 10 <= y < 20 else GREEN)
png("font.png", 32, 32, lambda x, y: (255, 255, 255, 255))
