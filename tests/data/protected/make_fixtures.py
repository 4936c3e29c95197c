#!/usr/bin/env python3
"""Writes the binary fixtures of the protected-file tests from plain.xml.

Written independently of the game code so that the tests check the byte
formats themselves, not only that the reader agrees with itself.
Run from this folder: python3 make_fixtures.py
"""
import struct

plain = open("plain.xml", "rb").read()

# Masked container: mask byte, 32-bit little-endian length, payload XOR mask.
mask = 0xA7
with open("masked.xml", "wb") as f:
    f.write(bytes([mask]) + struct.pack("<I", len(plain)) + bytes(b ^ mask for b in plain))


# Legacy chunked container, every chunk a mode-1 scrambled block.
def scramble(data: bytes) -> bytes:
    return bytes([1]) + struct.pack("<I", len(data)) + bytes((2 * b + 1) % 256 for b in data)


def chunk(data: bytes) -> bytes:
    block = scramble(data)
    return struct.pack("<I", len(block)) + block


pairs = [
    (b"ini/first.xml", b"<first/>"),
    (b"ini/sample.xml", b'<sample answer="42"><item name="a"/><item name="b"/></sample>'),
    (b"ini/third.xml", b"<third/>"),
]
with open("dat/sample.dat", "wb") as f:
    for name, data in pairs:
        f.write(chunk(name) + chunk(data))
