#!/usr/bin/env python3
"""Writes the small PNG fixtures of the resource tests (run from this folder)."""
import struct
import zlib


def png(path, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)
    return data


# Atlas page: opaque red left half, transparent right half, one green marker pixel at (5, 3).
atlas = png("atlas.png", 64, 64,
            lambda x, y: (0, 255, 0, 255) if (x, y) == (5, 3) else ((255, 0, 0, 255) if x < 32 else (0, 0, 0, 0)))
png("other.png", 16, 16, lambda x, y: (0, 0, 255, 255))
png("font.png", 32, 32, lambda x, y: (255, 255, 255, 255 if (x + y) % 2 else 0))
with open("truncated.png", "wb") as f:
    f.write(atlas[: len(atlas) // 2])
