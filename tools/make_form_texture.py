#!/usr/bin/env python3
"""Writes data/Graphics/Form.png, the window texture that forms mix into their
background fade at one quarter strength.

The picture is a light grey, seamless noise: value noise on lattices whose
periods divide the picture size (so the edges meet when tiled), a few octaves
from soft clouds down to a fine grain. It is grey so that the fade under it
keeps its hue, light so that the usual light window colours barely move, and
deterministic (an integer hash, no random module) so that running this again
gives the same bytes.

Usage: python3 tools/make_form_texture.py [output.png]
"""
import os
import struct
import sys
import zlib

SIZE = 128     # pixels; tiles of this size repeat over every form
MEAN = 216     # average grey level
SPREAD = 22    # largest departure from the mean before mixing (a quarter shows)

# (lattice cells across the picture, weight): each count divides SIZE.
OCTAVES = ((4, 0.18), (8, 0.24), (16, 0.24), (32, 0.18), (64, 0.16))


def mix32(h):
    """An integer hash with good avalanche, so that neighbouring lattice points
    get unrelated values (a plain linear hash shows diagonal streaks)."""
    h &= 0xFFFFFFFF
    h = ((h ^ (h >> 16)) * 0x7FEB352D) & 0xFFFFFFFF
    h = ((h ^ (h >> 15)) * 0x846CA68B) & 0xFFFFFFFF
    return h ^ (h >> 16)


def lattice_value(x, y, octave):
    """A fixed pseudo-random value in -1..1 for a lattice point."""
    h = mix32(x + mix32(y + mix32(octave + 0x9E3779B9)))
    return (h & 0xFFFF) / 32767.5 - 1.0


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def noise(px, py, cells, octave):
    """Value noise that repeats every SIZE pixels: the lattice wraps at `cells`."""
    step = SIZE / cells
    fx, fy = px / step, py / step
    x0, y0 = int(fx), int(fy)
    tx, ty = smooth(fx - x0), smooth(fy - y0)
    x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
    x0, y0 = x0 % cells, y0 % cells
    top = lattice_value(x0, y0, octave) * (1 - tx) + lattice_value(x1, y0, octave) * tx
    bottom = lattice_value(x0, y1, octave) * (1 - tx) + lattice_value(x1, y1, octave) * tx
    return top * (1 - ty) + bottom * ty


def grey_levels():
    values = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            v = sum(w * noise(x, y, cells, i) for i, (cells, w) in enumerate(OCTAVES))
            row.append(v)
        values.append(row)
    # Stretch to the wanted spread around the wanted mean.
    flat = [v for row in values for v in row]
    mean = sum(flat) / len(flat)
    peak = max(abs(v - mean) for v in flat) or 1.0
    return [[max(0, min(255, int(round(MEAN + (v - mean) / peak * SPREAD)))) for v in row] for row in values]


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, levels):
    # 8-bit RGB (every reader handles it); each row starts with filter byte 0.
    raw = bytearray()
    for row in levels:
        raw.append(0)
        for g in row:
            raw += bytes((g, g, g))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "Graphics", "Form.png")
    write_png(path, grey_levels())


if __name__ == "__main__":
    main()
