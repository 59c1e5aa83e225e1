#!/usr/bin/env python3
"""Draws the program's icon: a voltage divider (two resistors in series with the
output tapped between them) on a rounded blue tile.

Writes data/Graphics/Ohmbridge.ico (16, 24, 32, 48 and 256 pixels, 32-bit with
alpha) for the main window, data/Graphics/Ohmbridge.png (64 pixels) for the
desktop entries the program writes itself, and packaging/icons/ (PNG at 16 to
256 pixels and a scalable SVG of the same drawing) for the icon theme of an
installed program. Only the standard library is used (zlib and struct).

    python3 tools/make_icons.py [output folder] [icon theme folder]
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


def shapes(line):
    """The drawing in paint order, in units of the icon's side: (kind, geometry, colour).
    Both the pixel icons and the scalable one are made from this list."""
    half = line / 2
    out = [("rrect", (0.02, 0.02, 0.98, 0.98, 0.18), "tile"),
           # The wire from the top rail to the bottom rail, the output tap and the rails.
           ("rect", (0.36 - half, 0.08, 0.36 + half, 0.92), WIRE),
           ("rect", (0.36, 0.5 - half, 0.80, 0.5 + half), WIRE),
           ("rect", (0.12, 0.08, 0.60, 0.08 + line), WIRE),
           ("rect", (0.12, 0.92 - line, 0.60, 0.92), WIRE)]
    # Two resistors as boxes with a light outline.
    for top, bottom in ((0.17, 0.41), (0.59, 0.83)):
        out.append(("rect", (0.36 - 0.15, top, 0.36 + 0.15, bottom), WIRE))
        out.append(("rect", (0.36 - 0.15 + line, top + line, 0.36 + 0.15 - line, bottom - line), RESISTOR))
    # Junction dot and the output terminal.
    out.append(("circle", (0.36, 0.5, line * 1.1), WIRE))
    out.append(("circle", (0.80, 0.5, 0.085), WIRE))
    out.append(("circle", (0.80, 0.5, 0.085 - line * 0.9), RESISTOR))
    return out


def line_width(size):
    # Lines get thicker relative to the side as the icon gets smaller, so that a
    # 16-pixel icon still shows every part.
    return max(0.045, 1.3 / size)


def sample(x, y, size, drawing):
    """Colour (r, g, b, a) of the drawing at (x, y) in units of the icon's side."""
    colour = None
    for kind, g, fill in drawing:
        if kind == "rrect":
            hit = inside_rounded_rect(x, y, *g)
        elif kind == "rect":
            hit = inside_rect(x, y, *g)
        else:
            hit = inside_circle(x, y, *g)
        if hit:
            colour = shade(y) if fill == "tile" else fill
        elif colour is None:
            return (0, 0, 0, 0)  # outside the tile
    return colour + (255,)


def svg_text():
    """The scalable icon, drawn at the line width of the large pixel icons."""
    def hexc(c):
        return "#%02x%02x%02x" % c

    def n(v):
        return ("%.4f" % (v * 256)).rstrip("0").rstrip(".")

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
             '<defs><linearGradient id="tile" x1="0" y1="0" x2="0" y2="256" gradientUnits="userSpaceOnUse">'
             '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>'
             % (hexc(TILE_TOP), hexc(TILE_BOTTOM))]
    for kind, g, fill in shapes(line_width(256)):
        paint = "url(#tile)" if fill == "tile" else hexc(fill)
        if kind == "circle":
            parts.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (n(g[0]), n(g[1]), n(g[2]), paint))
        else:
            x1, y1, x2, y2 = g[:4]
            corner = ' rx="%s"' % n(g[4]) if kind == "rrect" else ""
            parts.append('<rect x="%s" y="%s" width="%s" height="%s"%s fill="%s"/>'
                         % (n(x1), n(y1), n(x2 - x1), n(y2 - y1), corner, paint))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def render(size):
    """Rows top first, each pixel (r, g, b, a), averaged over the samples."""
    rows = []
    n = SUPERSAMPLE
    drawing = shapes(line_width(size))
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size, size, drawing)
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
    # The icon theme's sizes for an installed program.
    theme = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "packaging", "icons")
    os.makedirs(theme, exist_ok=True)
    for size in (16, 24, 32, 48, 64, 128, 256):
        with open(os.path.join(theme, "%d.png" % size), "wb") as f:
            f.write(png_bytes(render(size)))
    with open(os.path.join(theme, "scalable.svg"), "w") as f:
        f.write(svg_text())


if __name__ == "__main__":
    main()
