#!/usr/bin/env python3
"""Draws the editor's menu and toolbar images: a coloured rounded tile with a short mark.

Run from the repository root; writes PNG files under data/ (menu images, toolbar images in
16 and 32 pixels for the editor and the reader, the quick-settings image). Standard library only.
"""
import os
import struct
import zlib

# 5x7 glyphs, rows top to bottom, "#" set.
FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "+": ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    "-": ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    "<": ["    #", "   # ", "  #  ", " #   ", "  #  ", "   # ", "    #"],
    ">": ["#    ", " #   ", "  #  ", "   # ", "  #  ", " #   ", "#    "],
    "|": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    "=": ["     ", "#####", "     ", "#####", "     ", "#####", "     "],
    "%": ["##  #", "##  #", "   # ", "  #  ", " #   ", "#  ##", "#  ##"],
    "^": ["  #  ", " # # ", "#   #", "     ", "     ", "     ", "     "],
    "_": ["     ", "     ", "     ", "     ", "     ", "     ", "#####"],
    ".": ["     ", "     ", "     ", "     ", "     ", "     ", "  #  "],
}

# Tile colours by kind of command.
FILE = (46, 110, 180)
EDIT = (60, 140, 80)
VIEW = (120, 90, 170)
ENTRY = (200, 120, 40)
DICT = (170, 60, 60)
FORMAT = (40, 140, 150)
TOOLS = (100, 100, 110)
HELP = (60, 90, 140)

# name -> (mark, colour)
IMAGES = {
    "NewDocument": ("N", FILE), "OpenDocument": ("O", FILE), "MultiDocument": ("M", FILE),
    "Save": ("S", FILE), "Compare": ("=", FILE), "Exit": ("X", FILE),
    "NetworkUpdate": ("U", FILE), "Hamburger": ("=", TOOLS),
    "Restore": ("R", EDIT), "Search": ("?", EDIT), "Tag": ("T", EDIT), "ClearTags": ("T-", EDIT),
    "Filter": ("F", EDIT), "zdCorpus": ("C", EDIT), "Clipboard": ("C", EDIT),
    "Bold": ("B", FORMAT), "Italics": ("I", FORMAT), "Underline": ("U", FORMAT),
    "Strikethrough": ("S-", FORMAT), "Superscript": ("^", FORMAT), "Subscript": ("_", FORMAT),
    "PreviewEditTags": ("<>", FORMAT), "Whitespace": (".", FORMAT), "Styles": ("ST", FORMAT),
    "SideBySideView": ("||", VIEW), "Fullscreen": ("F", VIEW), "Tree": ("T", VIEW),
    "Zoom": ("1", VIEW), "ZoomIn": ("+", VIEW), "ZoomOut": ("-", VIEW),
    "NewEntry": ("+", ENTRY), "Dustbin": ("X", ENTRY), "First": ("|<", ENTRY),
    "Previous": ("<", ENTRY), "Next": (">", ENTRY), "Last": (">|", ENTRY),
    "Google": ("W", ENTRY), "Reverse": ("<>", ENTRY),
    "EditDtd": ("D", DICT), "Users": ("U", DICT), "Sort": ("S", DICT), "Statistics": ("%", DICT),
    "Ruler": ("R", DICT), "UserStatistics": ("U%", DICT), "ErrorCheck": ("E", DICT),
    "Options": ("O", TOOLS), "Character": ("A", TOOLS), "MicrosoftWord": ("W", TOOLS),
    "MicrosoftWordOn": ("W", (40, 160, 60)),
    "Help": ("?", HELP), "Videos": ("V", HELP), "Website": ("W", HELP),
}

MENU = ["NewDocument", "OpenDocument", "MultiDocument", "Save", "Compare", "Exit", "Restore",
        "Search", "Tag", "ClearTags", "Filter", "zdCorpus", "Clipboard", "SideBySideView",
        "Fullscreen", "Tree", "Zoom", "ZoomIn", "ZoomOut", "NewEntry", "Dustbin", "First",
        "Previous", "Next", "Last", "Google", "Reverse", "EditDtd", "Users", "Sort", "Statistics",
        "Ruler", "UserStatistics", "ErrorCheck", "Styles", "Options", "Character",
        "MicrosoftWord", "MicrosoftWordOn", "Help", "Videos", "Website"]
EDITOR_TOOLBAR = ["Save", "NetworkUpdate", "Restore", "Tag", "ClearTags", "zdCorpus", "Bold",
                  "Italics", "Underline", "Search", "MultiDocument", "Zoom", "ZoomIn", "ZoomOut",
                  "First", "Previous", "Next", "Last", "NewEntry", "Dustbin", "Reverse", "Google",
                  "Statistics", "UserStatistics", "ErrorCheck", "Styles", "Whitespace", "Options",
                  "Character", "MicrosoftWord", "Help", "Strikethrough", "Superscript",
                  "Subscript", "PreviewEditTags"]
READER_TOOLBAR = ["Search", "Zoom", "ZoomIn", "ZoomOut", "First", "Previous", "Next", "Last",
                  "Google"]


def draw(mark, colour, size):
    """RGBA rows of a tile with the mark in white."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    radius = max(2, size // 6)
    for y in range(size):
        for x in range(size):
            dx = max(radius - x, x - (size - 1 - radius), 0)
            dy = max(radius - y, y - (size - 1 - radius), 0)
            if dx * dx + dy * dy <= radius * radius:
                px[y][x] = colour + (255,)
    scale = 1 if size < 24 else 2
    glyphs = [FONT[c] for c in mark]
    width = (len(glyphs) * 6 - 1) * scale
    height = 7 * scale
    if width > size - 2:  # two glyphs overlap by one column when tight
        width = (len(glyphs) * 5 - 1) * scale
        step = 4
    else:
        step = 6
    left = (size - width) // 2
    top = (size - height) // 2
    for i, glyph in enumerate(glyphs):
        for gy, row in enumerate(glyph):
            for gx, ch in enumerate(row):
                if ch != "#":
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        x = left + (i * step + gx) * scale + sx
                        y = top + gy * scale + sy
                        if 0 <= x < size and 0 <= y < size:
                            px[y][x] = (255, 255, 255, 255)
    return px


def png(rows):
    height = len(rows)
    width = len(rows[0])
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write(folder, name, size):
    os.makedirs(folder, exist_ok=True)
    mark, colour = IMAGES[name]
    with open(os.path.join(folder, name + ".png"), "wb") as f:
        f.write(png(draw(mark, colour, size)))


def main():
    for name in MENU:
        write("data/Images/Menu", name, 16)
    for program, names in (("Zedra", EDITOR_TOOLBAR), ("Reader", READER_TOOLBAR)):
        for size in (16, 32):
            for name in names:
                write(f"data/{program}/Images/Toolbar/{size}", name, size)
    for size in (16, 32):
        write(f"data/Common/Icons/{size}", "Hamburger", size)


if __name__ == "__main__":
    main()
