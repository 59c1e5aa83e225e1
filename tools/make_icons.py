#!/usr/bin/env python3
"""Draws the program's icon: a voltage divider (two resistors in series with the
output tapped between them) on a rounded blue tile.

Writes data/Graphics/Ohmbridge.ico (16, 24, 32, 48 and 256 pixels, 32-bit with
alpha) for the main window, and data/Graphics/Ohmbridge.png (64 pixels) for
desktop entries. Only the standard library is used (zlib and struct).

    python3 tools/make_icons.py [output folder]
"""
import os
import struct
import sys
import zlib

SUPERSAMPLE = 4  # samples per pixel side, for smooth edges

TILE_TOP = (0x3A, 0x78, 0xB8)
TILE_BOTTOM = (0x16, 0x3C, 0x6A)
WIRE = (0xF4, 0xF4, 0xF0)
RESISTOR = (0xF2, 0xA9, 0x3B)


def inside_rounded_rect(x, y, x1, y1, x2, y2, r):
    if x < x1 or x > x2 or y < y1 or y > y2:
        return False
    cx = min(max(x, x1 + r), x2 - r)
    cy = min(max(y, y1 + r), y2 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_rect(x, y, x1, y1, x2, y2):
    return x1 <= x <= x2 and y1 <= y <= y2


def inside_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def shade(t):
    return tuple(round(a + (b - a) * t) for a, b in zip(TILE_TOP, TILE_BOTTOM))


def sample(x, y, size):
    """Colour (r, g, b, a) of the drawing at (x, y) in units of the icon's side."""
    # Lines get thicker relative to the side as the icon gets smaller, so that a
    # 16-pixel icon still shows every part.
    line = max(0.045, 1.3 / size)
    half = line / 2
    colour = None
    if inside_rounded_rect(x, y, 0.02, 0.02, 0.98, 0.98, 0.18):
        colour = shade(y)
    if colour is None:
        return (0, 0, 0, 0)
    # The wire from the top rail to the bottom rail, and the output tap.
    if inside_rect(x, y, 0.36 - half, 0.08, 0.36 + half, 0.92):
        colour = WIRE
    if inside_rect(x, y, 0.36, 0.5 - half, 0.80, 0.5 + half):
        colour = WIRE
    if inside_rect(x, y, 0.12, 0.08, 0.60, 0.08 + line) or inside_rect(x, y, 0.12, 0.92 - line, 0.60, 0.92):
        colour = WIRE
    # Two resistors as boxes with a light outline.
    for top, bottom in ((0.17, 0.41), (0.59, 0.83)):
        if inside_rect(x, y, 0.36 - 0.15, top, 0.36 + 0.15, bottom):
            inner = inside_rect(x, y, 0.36 - 0.15 + line, top + line, 0.36 + 0.15 - line, bottom - line)
            colour = RESISTOR if inner else WIRE
    # Junction dot and the output terminal.
    if inside_circle(x, y, 0.36, 0.5, line * 1.1):
        colour = WIRE
    if inside_circle(x, y, 0.80, 0.5, 0.085):
        colour = RESISTOR if inside_circle(x, y, 0.80, 0.5, 0.085 - line * 0.9) else WIRE
    return colour + (255,)


def render(size):
    """Rows top first, each pixel (r, g, b, a), averaged over the samples."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size, size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha),))
        rows.append(row)
    return rows


def png_bytes(rows):
    size_y, size_x = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size_x, size_y, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib_bytes(rows):
    """A 32-bit icon image: header, colour rows bottom-up (B, G, R, A), AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def ico_bytes(images):
    """images: list of (size, data); 256-pixel entries are stored as PNG."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return out + entries + blobs


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "Graphics")
    os.makedirs(folder, exist_ok=True)
    images = []
    for size in (16, 24, 32, 48):
        images.append((size, dib_bytes(render(size))))
    images.append((256, png_bytes(render(256))))
    with open(os.path.join(folder, "Ohmbridge.ico"), "wb") as f:
        f.write(ico_bytes(images))
    with open(os.path.join(folder, "Ohmbridge.png"), "wb") as f:
        f.write(png_bytes(render(64)))


if __name__ == "__main__":
    main()
