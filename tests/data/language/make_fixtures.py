#!/usr/bin/env python3
"""Writes the atlas and picture fixtures of the image-manager and loader tests (run from this folder)."""
import os
import struct
import zlib


def png_bytes(width, height, rgba):
    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def plist(frames):
    entries = "".join(
        f"""
        <key>{name}</key>
        <dict>
            <key>frame</key><string>{{{{{x},{y}}},{{{w},{h}}}}}</string>
            <key>offset</key><string>{{0,0}}</string>
            <key>rotated</key><false/>
            <key>sourceSize</key><string>{{{w},{h}}}</string>
        </dict>""" for name, (x, y, w, h) in frames)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>{entries}
    </dict>
</dict>
</plist>
""".encode()


def masked(payload, mask=0x5A):
    return bytes([mask]) + struct.pack("<I", len(payload)) + bytes(b ^ mask for b in payload)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


write("atlases/map1.plist", plist([("map1.jpg", (0, 0, 16, 8)), ("icon.png", (0, 8, 8, 8))]))
write("atlases/map1.png", png_bytes(16, 16, (90, 160, 60, 255)))
write("atlases/title.plist", plist([("button.png", (0, 0, 8, 8)), ("icon.png", (8, 0, 4, 4))]))
write("atlases/title.png", png_bytes(16, 8, (200, 70, 60, 255)))
# Shipped protected only: no plain secret.plist or secret.png exists.
write("generated/atlases/secret.plist", masked(plist([("gem.png", (0, 0, 4, 4))])))
write("generated/atlases/secret.png", masked(png_bytes(8, 4, (240, 190, 80, 255))))
# A file in the protected folder that is no container: the plain atlas is used.
write("atlases/odd.plist", plist([("odd.png", (0, 0, 2, 2))]))
write("atlases/odd.png", png_bytes(2, 2, (10, 10, 10, 255)))
write("generated/atlases/odd.plist", b"not masked")
write("images/progbar1.png", png_bytes(20, 4, (92, 97, 107, 255)))
write("images/progbar2.png", png_bytes(20, 4, (242, 193, 78, 255)))
