#!/usr/bin/env python3
"""Draws the program icon (a ring of segments around a centre disc) as PNG and ICO.

Run from the repository root: python3 scripts/make_icons.py
Writes resources/app_icon.png (256 px) and resources/app_icon.ico (16-256 px, PNG entries).
"""
import math
import struct
import zlib

SEGMENTS = 6
GAP_DEG = 7.0
COLORS = [(0x25, 0x63, 0xEB), (0x0E, 0xA5, 0xE9), (0x10, 0xB9, 0x81),
          (0xF5, 0x9E, 0x0B), (0xEF, 0x44, 0x44), (0x8B, 0x5C, 0xF6)]
CENTER = (0x11, 0x11, 0x11)


def sample(x, y):
    """Colour with alpha at a point of the unit square [0,1)^2."""
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    if r <= 0.17:
        return CENTER + (255,)
    if 0.24 <= r <= 0.48:
        angle = (math.degrees(math.atan2(dx, -dy)) + 360.0) % 360.0  # clockwise from up
        span = 360.0 / SEGMENTS
        offset = (angle + span / 2) % span
        if GAP_DEG / 2 <= offset <= span - GAP_DEG / 2:
            index = int(((angle + span / 2) % 360.0) // span)
            return COLORS[index] + (255,)
    return (0, 0, 0, 0)


def render(size, supersample=4):
    rows = []
    n = supersample
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    c = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] > 0:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                              round(alpha)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def png(size):
    rows = render(size)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico(sizes):
    images = [png(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        dim = 0 if s >= 256 else s
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    with open("resources/app_icon.png", "wb") as f:
        f.write(png(256))
    with open("resources/app_icon.ico", "wb") as f:
        f.write(ico([16, 24, 32, 48, 64, 256]))
