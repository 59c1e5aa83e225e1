#!/usr/bin/env python3
"""Draws the button glyphs of data/Graphics/Images/ (16 x 16 PNG files).

Each glyph is a stack of simple shapes (circles, polygons, thick strokes,
boxes) sampled 4 x 4 times per pixel. Pixels that the shapes barely touch get
the key colour magenta, which the PNG's tRNS chunk marks as transparent; edge
pixels are blended toward a light gray so that they sit well on a button face.

Usage: tools/make_glyphs.py [output folder]   (default: data/Graphics/Images)
Only the Python standard library is used.
"""

import math
import os
import struct
import sys
import zlib

SIZE = 16
SUB = 4
KEY = (255, 0, 255)
FACE = (214, 214, 214)  # what the edge pixels are blended toward

# ---- Shapes: each is a function (x, y) -> bool over the 16 x 16 square ----------


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def box(x1, y1, x2, y2):
    return lambda x, y: x1 <= x <= x2 and y1 <= y <= y2


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                result = not result
        return result

    return inside


def segment_distance(x, y, a, b):
    (xa, ya), (xb, yb) = a, b
    dx, dy = xb - xa, yb - ya
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
    return math.hypot(x - (xa + t * dx), y - (ya + t * dy))


def stroke(points, width):
    """A polyline with round joints and ends."""
    half = width / 2.0
    pairs = list(zip(points, points[1:]))
    return lambda x, y: any(segment_distance(x, y, a, b) <= half for a, b in pairs)


def arc(cx, cy, r, start_deg, end_deg, width):
    """A thick arc, angles counter-clockwise from the right, screen y downward."""
    half = width / 2.0

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > half:
            return False
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        span = (end_deg - start_deg) % 360
        return (angle - start_deg) % 360 <= span

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


# ---- Colours -----------------------------------------------------------------------

GREEN, GREEN_DARK = (40, 160, 60), (20, 100, 35)
RED, RED_DARK = (215, 50, 45), (140, 25, 20)
BLUE, BLUE_DARK = (45, 105, 205), (25, 60, 130)
WHITE = (255, 255, 255)
GRAY, GRAY_DARK = (150, 150, 150), (80, 80, 80)
AMBER, AMBER_DARK = (235, 170, 40), (150, 95, 10)
SCREEN = (190, 220, 170)

CHECK = [(3.2, 8.6), (6.6, 12.0), (12.8, 4.2)]


def check(offset_x=0.0, offset_y=0.0, width=2.6):
    return stroke([(x + offset_x, y + offset_y) for x, y in CHECK], width)


def cross(width):
    return union(stroke([(4, 4), (12, 12)], width), stroke([(12, 4), (4, 12)], width))


def octagon(cx, cy, r):
    return polygon([(cx + r * math.cos(math.radians(22.5 + 45 * i)),
                     cy + r * math.sin(math.radians(22.5 + 45 * i))) for i in range(8)])


def arrow_head(tip, direction_deg, length, spread):
    a = math.radians(direction_deg)
    back = (tip[0] - length * math.cos(a), tip[1] + length * math.sin(a))
    n = (math.sin(a) * spread, math.cos(a) * spread)
    return polygon([tip, (back[0] + n[0], back[1] + n[1]), (back[0] - n[0], back[1] - n[1])])


# Each glyph: layers from bottom to top.
GLYPHS = {
    "OK": [(check(width=3.6), GREEN_DARK), (check(width=2.2), GREEN)],
    "Yes": [(circle(8, 8, 7.5), GREEN_DARK), (circle(8, 8, 6.5), GREEN),
            (stroke([(4.6, 8.2), (7.0, 10.6), (11.4, 5.4)], 2.0), WHITE)],
    "No": [(circle(8, 8, 7.5), RED_DARK), (circle(8, 8, 6.5), RED), (box(4, 7, 12, 9), WHITE)],
    "Cancel": [(cross(3.6), RED_DARK), (cross(2.2), RED)],
    "Abort": [(octagon(8, 8, 7.8), RED_DARK), (octagon(8, 8, 6.7), RED), (box(5, 5, 11, 11), WHITE)],
    "Retry": [(arc(8, 8.5, 5.0, 120, 60, 3.4), BLUE_DARK), (arc(8, 8.5, 5.0, 122, 58, 2.0), BLUE),
              (arrow_head((15.2, 5.2), 30, 5.4, 3.2), BLUE_DARK), (arrow_head((14.4, 5.5), 30, 3.8, 2.0), BLUE)],
    "Ignore": [(circle(4, 12, 2.2), GRAY_DARK), (circle(4, 12, 1.3), GRAY),
               (arc(8, 12, 5.5, 10, 170, 2.6), BLUE_DARK), (arc(8, 12, 5.5, 12, 168, 1.4), BLUE),
               (arrow_head((14.6, 12.6), -80, 4.4, 2.8), BLUE_DARK)],
    "All": [(check(-2.0, -1.5, 3.2), GREEN_DARK), (check(-2.0, -1.5, 1.8), GREEN),
            (check(1.5, 2.0, 3.2), GREEN_DARK), (check(1.5, 2.0, 1.8), GREEN)],
    "Help": [(circle(8, 8, 7.5), BLUE_DARK), (circle(8, 8, 6.5), BLUE),
             (union(arc(8, 6.2, 2.4, 300, 180, 1.8), stroke([(9.3, 8.2), (8.0, 9.2), (8.0, 10.0)], 1.8)), WHITE),
             (circle(8, 12.3, 1.1), WHITE)],
    "Exit": [(box(2, 1, 10, 15), AMBER_DARK), (box(3, 2, 9, 14), AMBER), (box(7, 8, 8, 9), AMBER_DARK),
             (stroke([(8.5, 8.0), (14.0, 8.0)], 2.0), RED_DARK), (arrow_head((15.6, 8.0), 0, 4.0, 3.0), RED_DARK)],
    "Calc": [(box(2, 0, 14, 16), GRAY_DARK), (box(3, 1, 13, 15), GRAY),
             (box(4, 2, 12, 6), SCREEN)]
            + [(box(4 + 3 * col, 7 + 3 * row, 6 + 3 * col, 9 + 3 * row),
                AMBER if (col == 2 and row == 2) else WHITE) for row in range(3) for col in range(3)],
}


def render(layers):
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    y = py + (sy + 0.5) / SUB
                    colour = None
                    for shape, c in layers:
                        if shape(x, y):
                            colour = c
                    if colour is not None:
                        covered += 1
                        for k in range(3):
                            total[k] += colour[k]
            coverage = covered / (SUB * SUB)
            if coverage < 0.3:
                row.append(KEY)
                continue
            mean = [t / covered for t in total]
            pixel = tuple(int(round(m * coverage + f * (1 - coverage))) for m, f in zip(mean, FACE))
            row.append(KEY if pixel == KEY else pixel)
        pixels.append(row)
    return pixels


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    data += png_chunk(b"tRNS", struct.pack(">HHH", *KEY))
    data += png_chunk(b"IDAT", zlib.compress(raw, 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "Graphics",
                                                             "Images")
    os.makedirs(out, exist_ok=True)
    for name, layers in GLYPHS.items():
        write_png(os.path.join(out, name + ".png"), render(layers))


if __name__ == "__main__":
    main()
