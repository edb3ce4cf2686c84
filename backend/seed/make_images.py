#!/usr/bin/env python3
"""Draws the demo raffle images (small PNGs) into images/. Run it again to regenerate them.

Uses only the standard library (zlib for the PNG stream), so no image tool is needed.
"""
import math
import os
import struct
import zlib

SIZE = 96
HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, pixel):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter: none
        for x in range(SIZE):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8-bit RGB
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def ticket(x, y):
    """A gold ticket with a notched edge on a dark background."""
    bg = mix((40, 30, 70), (90, 40, 110), y / SIZE)
    inside = 14 <= x < 82 and 28 <= y < 68
    notch = math.hypot(x - 14, y - 48) < 8 or math.hypot(x - 82, y - 48) < 8
    if inside and not notch:
        if x in (40, 41) and (y // 4) % 2 == 0:
            return (150, 110, 20)  # perforation
        return mix((250, 210, 80), (230, 160, 30), (x - 14) / 68)
    return bg


def coins(x, y):
    """Three stacked coins on a teal background."""
    bg = mix((10, 90, 100), (20, 140, 130), x / SIZE)
    for cx, cy in ((34, 58), (62, 58), (48, 36)):
        d = math.hypot(x - cx, y - cy)
        if d < 17:
            return (200, 150, 30) if d > 13 else (245, 200, 60)
    return bg


def phone(x, y):
    """A phone outline with a lit screen on a blue background."""
    bg = mix((20, 50, 120), (40, 90, 180), (x + y) / (2 * SIZE))
    if 30 <= x < 66 and 12 <= y < 84:
        if 34 <= x < 62 and 20 <= y < 72:
            return mix((120, 220, 255), (230, 250, 255), (y - 20) / 52)
        if math.hypot(x - 48, y - 78) < 3:
            return (120, 120, 130)
        return (30, 30, 35)
    return bg


if __name__ == "__main__":
    out = os.path.join(HERE, "images")
    os.makedirs(out, exist_ok=True)
    for name, fn in (("gold_ticket.png", ticket), ("coins.png", coins), ("phone.png", phone)):
        png(os.path.join(out, name), fn)
