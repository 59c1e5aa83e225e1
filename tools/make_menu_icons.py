#!/usr/bin/env python3
"""Draws the icons of the common menu items into data/Graphics/Images/ (16 x 16 PNG files).

A menu item gets the icon whose file is named like the item (ViewLogFile1 finds
ViewLogFile.png), so each file here is named after its item. The shapes, the
sampling and the transparent key colour are those of make_glyphs.py; "Exit"
is drawn there, since the message buttons share it.

Usage: tools/make_menu_icons.py [output folder]   (default: data/Graphics/Images)
Only the Python standard library is used.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from make_glyphs import (AMBER, AMBER_DARK, BLUE, BLUE_DARK, GRAY, GRAY_DARK, GREEN, GREEN_DARK,  # noqa: E402
                         RED, RED_DARK, WHITE, arc, box, circle, minus, polygon, render, ring, stroke, union,
                         write_png)

PAPER, PAPER_DARK = (250, 250, 245), (120, 120, 120)
INK = (60, 60, 60)


def page(x1, y1, x2, y2):
    """A sheet with a folded corner: outline and paper."""
    fold = 3
    outline = polygon([(x1, y1), (x2 - fold, y1), (x2, y1 + fold), (x2, y2), (x1, y2)])
    paper = polygon([(x1 + 1, y1 + 1), (x2 - fold - 0.4, y1 + 1), (x2 - 1, y1 + fold + 0.4), (x2 - 1, y2 - 1),
                     (x1 + 1, y2 - 1)])
    return [(outline, PAPER_DARK), (paper, PAPER)]


def lines(x1, x2, ys, width=1.0):
    """Rows of text; at half-pixel heights a line of width 1 fills one pixel row."""
    return union(*[stroke([(x1, y), (x2, y)], width) for y in ys])


def gear(cx, cy, r_out, r_in, teeth):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        angle = math.atan2(y - cy, x - cx)
        tooth = (math.cos(angle * teeth) > 0.2)
        return d <= (r_out if tooth else r_in)

    return inside


def globe(cx, cy, r):
    meridians = union(arc(cx, cy, r, 0, 360, 1.0), stroke([(cx, cy - r), (cx, cy + r)], 1.0),
                      stroke([(cx - r, cy), (cx + r, cy)], 1.0))
    ellipse = lambda x, y: abs(((x - cx) / (r * 0.5)) ** 2 + ((y - cy) / r) ** 2 - 1) < 0.35
    return union(meridians, ellipse)


def flag(stripes):
    """A 16 x 12 flag with a dark rim; stripes are (shape, colour) layers inside x 1..15, y 3..13."""
    return [(box(0, 2, 16, 14), GRAY_DARK)] + stripes


def inside_flag(shape):
    return lambda x, y: 1 <= x <= 15 and 3 <= y <= 13 and shape(x, y)


def horizontal(colours):
    step = 10 / len(colours)
    return [(box(1, 3 + i * step, 15, 3 + (i + 1) * step), c) for i, c in enumerate(colours)]


def speaker():
    body = polygon([(1.5, 6), (4.5, 6), (8.5, 2.5), (8.5, 13.5), (4.5, 10), (1.5, 10)])
    return [(body, GRAY_DARK), (polygon([(2.5, 7), (4.8, 7), (7.5, 4.7), (7.5, 11.3), (4.8, 9), (2.5, 9)]), GRAY),
            (arc(8.5, 8, 3.5, -50, 50, 1.3), BLUE_DARK), (arc(8.5, 8, 6.0, -50, 50, 1.3), BLUE_DARK)]


ICONS = {
    "GlobalOptions": [(gear(8, 8, 7.5, 5.8, 8), GRAY_DARK), (gear(8, 8, 6.5, 4.9, 8), GRAY),
                      (circle(8, 8, 2.3), GRAY_DARK), (circle(8, 8, 1.3), WHITE)],
    "Sounds": speaker(),
    "ViewIniFile": page(2, 0, 14, 16) + [
        (lines(5, 11, [4.5, 7.5, 10.5, 13.5]), INK), (box(4, 6, 6, 9), GREEN)],
    "ViewLogFile": page(2, 0, 14, 16) + [
        (lines(5, 11, [4.5, 6.5, 8.5, 10.5, 12.5]), INK), (box(4, 11.5, 6, 13.5), RED)],
    "WebHomepage": [(circle(8, 8, 7.5), BLUE_DARK), (circle(8, 8, 6.6), BLUE), (globe(8, 8, 6.6), WHITE)],
    "LocalHomepage": [(polygon([(8, 1), (15.5, 8), (13, 8), (13, 15), (3, 15), (3, 8), (0.5, 8)]), RED_DARK),
                      (polygon([(8, 2.6), (13.4, 7.8), (12, 7.8), (12, 14), (4, 14), (4, 7.8), (2.6, 7.8)]), AMBER),
                      (box(6.5, 9.5, 9.5, 14), AMBER_DARK)],
    "Messages": [(polygon([(1, 2), (15, 2), (15, 11), (7, 11), (3.5, 14.5), (4, 11), (1, 11)]), BLUE_DARK),
                 (polygon([(2, 3), (14, 3), (14, 10), (6.6, 10), (4.6, 12.2), (5, 10), (2, 10)]), WHITE),
                 (lines(4.5, 11.5, [5.5, 7.5]), INK)],
    "Parameters": [(box(0.5, 2.5, 15.5, 13.5), GRAY_DARK), (box(1.5, 3.5, 14.5, 12.5), (30, 30, 30)),
                   (stroke([(3.5, 5.5), (6, 8), (3.5, 10.5)], 1.4), GREEN),
                   (stroke([(7.5, 10.5), (12, 10.5)], 1.4), GREEN)],
    "CheckForUpdate": [(circle(8, 8, 7.5), GREEN_DARK), (circle(8, 8, 6.5), GREEN),
                       (polygon([(8, 2.8), (12.6, 8), (9.6, 8), (9.6, 12.6), (6.4, 12.6), (6.4, 8), (3.4, 8)]),
                        WHITE)],
    "About": [(circle(8, 8, 7.5), BLUE_DARK), (circle(8, 8, 6.5), BLUE), (circle(8, 4.6, 1.3), WHITE),
              (box(7, 6.8, 9, 12.5), WHITE)],
    "Language": [(circle(8, 8, 7.5), GREEN_DARK), (circle(8, 8, 6.6), (70, 150, 200)),
                 (minus(globe(8, 8, 6.6), ring(8, 8, 9, 7.2)), WHITE),
                 (polygon([(3, 4), (7, 3), (8, 6), (5, 9), (3, 7)]), GREEN)],
    # The language items: "Language" + the language file's name; a language without
    # a picture of its own falls back to "Language".
    "LanguageEnglish": flag([(box(1, 3, 15, 13), (1, 33, 105)),
                             (inside_flag(union(stroke([(1, 3), (15, 13)], 2.2), stroke([(1, 13), (15, 3)], 2.2))), WHITE),
                             (inside_flag(union(stroke([(1, 3), (15, 13)], 0.8), stroke([(1, 13), (15, 3)], 0.8))),
                              (200, 16, 46)),
                             (union(box(1, 6, 15, 10), box(6, 3, 10, 13)), WHITE),
                             (union(box(1, 7, 15, 9), box(7, 3, 9, 13)), (200, 16, 46))]),
    "LanguageGerman": flag(horizontal([(30, 30, 30), (220, 0, 0), (255, 206, 0)])),
    "LanguageCzech": flag(horizontal([WHITE, (215, 20, 26)]) +
                          [(polygon([(1, 3), (8, 8), (1, 13)]), (17, 69, 126))]),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "Graphics",
                                                             "Images")
    os.makedirs(out, exist_ok=True)
    for name, layers in ICONS.items():
        write_png(os.path.join(out, name + ".png"), render(layers))


if __name__ == "__main__":
    main()
