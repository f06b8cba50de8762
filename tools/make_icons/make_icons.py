#!/usr/bin/env python3
"""Fills data/Images/Icons/<size>/ with the icon files the image table names.

The table (Shared/menus/menuimage.cpp) maps each image name of the programs to a desktop-theme art
id and a shipped file. Shipped files are copied from the Tango icon theme (Debian package
tango-icon-theme, public domain; see data/Images/Icons/COPYING); files named "drawn-..." stand for
actions the set has no icon for and are drawn here with ImageMagick, on Tango's palette and,
where one fits, on a Tango icon. Run from the repository root; writes 16, 24 and 32 pixel sizes.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

TANGO = "/usr/share/icons/Tango"
TABLE = "Shared/menus/menuimage.cpp"
OUT = "data/Images/Icons"
SIZES = (16, 24, 32)
CONVERT = os.environ.get("CONVERT", "/usr/bin/convert")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

DARK = "#2e3436"
BLUE = "#3465a4"
DARK_BLUE = "#204a87"
LIGHT_BLUE = "#729fcf"
ORANGE = "#ce5c00"
GREEN = "#4e9a06"
PAPER = "#ffffff"
PAPER_EDGE = "#888a85"


def tango(name, size):
    found = glob.glob(f"{TANGO}/{size}x{size}/*/{name}.png")
    if not found:
        sys.exit(f"make_icons: Tango has no {name} in {size} pixels")
    return os.path.realpath(sorted(found)[0])


def run(args):
    subprocess.run([CONVERT] + [str(a) for a in args], check=True)


def canvas(size):
    return ["-size", f"{size}x{size}", "xc:none"]


def glyph(text, colour, points, gravity="center", dx=0, dy=0):
    return ["-font", FONT, "-fill", colour, "-pointsize", points, "-gravity", gravity,
            "-annotate", f"+{dx}+{dy}" if dy >= 0 else f"+{dx}{dy}", text]


def page(size):
    """A sheet of paper filling the square, one pixel in."""
    e = size - 1
    return ["-fill", PAPER, "-stroke", PAPER_EDGE, "-strokewidth", 1,
            "-draw", f"rectangle 0.5,0.5 {e - 0.5},{e - 0.5}", "-stroke", "none"]


def lines(x0, x1, y0, y1, step, colour):
    out = ["-fill", colour]
    y = y0
    while y <= y1:
        out += ["-draw", f"rectangle {x0},{y} {x1},{y}"]
        y += step
    return out


def draw_menu(size, out):
    bar = max(2, size // 8)
    x0, x1 = size // 8, size - 1 - size // 8
    args = canvas(size) + ["-fill", DARK]
    for centre in (size * 0.28, size * 0.5, size * 0.72):
        y = int(centre - bar / 2)
        args += ["-draw", f"roundrectangle {x0},{y} {x1},{y + bar - 1} 1,1"]
    run(args + [out])


def draw_filter(size, out):
    s = size - 1
    m = size / 16
    points = [(1 * m, 2 * m), (s - 1 * m, 2 * m), (9.5 * m, 8.5 * m), (9.5 * m, s - 1.5 * m),
              (6.5 * m, s - 3 * m), (6.5 * m, 8.5 * m)]
    poly = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
    run(canvas(size) + ["-fill", LIGHT_BLUE, "-stroke", DARK_BLUE, "-strokewidth", max(1, size // 16),
                        "-draw", f"polygon {poly}", out])


def draw_script(size, out, base, small, up):
    args = canvas(size) + glyph(base, DARK, size * 0.8, "west", 0, int(size * 0.05))
    args += glyph(small, BLUE, size * 0.5, "northeast" if up else "southeast", 0, 0)
    run(args + [out])


def draw_border(size, out):
    e = size - 1
    w = max(2, size // 8)
    run(canvas(size) + ["-fill", "none", "-stroke", BLUE, "-strokewidth", w,
                        "-draw", f"rectangle {w / 2 + 0.5},{w / 2 + 0.5} {e - w / 2 - 0.5},{e - w / 2 - 0.5}",
                        "-stroke", "none", "-fill", PAPER,
                        "-draw", f"rectangle {w},{w} {e - w},{e - w}", out])


def draw_text_icon(size, out, text, colour, scale):
    run(canvas(size) + glyph(text, colour, size * scale) + [out])


def draw_side_by_side(size, out):
    e = size - 1
    mid = size // 2
    top = max(2, size // 6)
    args = canvas(size) + page(size) + ["-fill", BLUE, "-draw", f"rectangle 1,1 {e - 1},{top}",
                                        "-fill", PAPER_EDGE, "-draw", f"rectangle {mid},{top} {mid},{e - 1}"]
    step = 2 if size < 24 else 3
    args += lines(3, mid - 2, top + 3, e - 3, step, DARK)
    args += lines(mid + 2, e - 3, top + 3, e - 3, step, DARK)
    run(args + [out])


def draw_columns(size, out):
    e = size - 1
    mid = size // 2
    step = 2 if size < 24 else 3
    args = canvas(size) + page(size) + lines(3, mid - 2, 3, e - 3, step, DARK)
    args += lines(mid + 1, e - 3, 3, e - 3, step, DARK)
    run(args + [out])


def draw_on_tango(size, out, base, mark, colour, gravity, scale):
    """A Tango icon with a mark over it, the mark ringed in white so it reads on any part."""
    run([tango(base, size)] + ["-font", FONT, "-pointsize", size * scale, "-gravity", gravity,
                               "-stroke", PAPER, "-strokewidth", max(2, size // 8),
                               "-annotate", "+0+0", mark, "-stroke", "none", "-fill", colour,
                               "-annotate", "+0+0", mark, out])


def draw_zoom(size, out, mark):
    # The lens of Tango's magnifier sits in the upper left; the mark goes into it.
    lens = {16: (6, 6), 24: (9, 9), 32: (13, 13)}[size]
    run([tango("system-search", size), "-font", FONT, "-fill", DARK_BLUE,
         "-pointsize", size * 0.55, "-gravity", "northwest",
         "-annotate", f"+{lens[0] - int(size * 0.17)}+{lens[1] - int(size * 0.33)}", mark, out])


def draw_sort(size, out):
    args = canvas(size) + glyph("A", DARK, size * 0.5, "northwest", 0, 0)
    args += glyph("Z", DARK, size * 0.5, "southwest", 0, 0)
    args += glyph("\u2193", BLUE, size * 0.95, "east", 0, 0)
    run(args + [out])


DRAWN = {
    "drawn-menu": draw_menu,
    "drawn-filter": draw_filter,
    "drawn-superscript": lambda s, o: draw_script(s, o, "x", "2", True),
    "drawn-subscript": lambda s, o: draw_script(s, o, "x", "2", False),
    "drawn-border": draw_border,
    "drawn-whitespace": lambda s, o: draw_text_icon(s, o, "\u00b6", BLUE, 0.95),
    "drawn-tags": lambda s, o: draw_text_icon(s, o, "<>", ORANGE, 0.75),
    "drawn-reverse": lambda s, o: draw_text_icon(s, o, "\u21c4", BLUE, 1.0),
    "drawn-move": lambda s, o: draw_text_icon(s, o, "\u2725", DARK, 1.0),
    "drawn-side-by-side": draw_side_by_side,
    "drawn-columns": draw_columns,
    "drawn-zoom-in": lambda s, o: draw_zoom(s, o, "+"),
    "drawn-zoom-out": lambda s, o: draw_zoom(s, o, "\u2212"),
    "drawn-zoom-original": lambda s, o: draw_zoom(s, o, "1"),
    "drawn-sort": draw_sort,
    "drawn-document-on": lambda s, o: draw_on_tango(s, o, "x-office-document", "\u2714", GREEN,
                                                    "southeast", 0.7),
    "drawn-json": lambda s, o: draw_on_tango(s, o, "text-x-generic", "{}", ORANGE, "center", 0.6),
}


def table_files():
    text = open(TABLE, encoding="utf-8").read()
    return sorted(set(re.findall(r'\{L"[^"]+", \{"[^"]*", L"([^"]+)\.png"\}\}', text)))


def main():
    files = table_files()
    if not files:
        sys.exit(f"make_icons: no entries found in {TABLE}")
    for size in SIZES:
        folder = f"{OUT}/{size}"
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name in files:
            out = f"{folder}/{name}.png"
            if name.startswith("drawn-"):
                DRAWN[name](size, out)
            else:
                shutil.copyfile(tango(name, size), out)
    print(f"make_icons: {len(files)} icons in {len(SIZES)} sizes under {OUT}")


if __name__ == "__main__":
    main()
