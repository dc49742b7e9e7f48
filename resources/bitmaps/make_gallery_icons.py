#!/usr/bin/env python3
"""Draws the folder galleries' stock icons (GIF data named .qgt) into the program root's
SysResources/Graphics folder: folders, drives, network places, pages and the broken-picture
mark, in a few flat colours with a transparent background. Run it from this folder."""
import math
import os

from make_badges import gif_bytes

CLEAR = 0
PALETTE = [
    (255, 0, 255),    # 0 transparent
    (0, 0, 0),        # 1 outline
    (255, 255, 255),  # 2 white
    (236, 196, 72),   # 3 folder
    (196, 150, 40),   # 4 folder shade
    (150, 150, 160),  # 5 grey
    (96, 96, 110),    # 6 dark grey
    (60, 170, 70),    # 7 green
    (40, 100, 200),   # 8 blue
    (200, 50, 40),    # 9 red
    (210, 220, 240),  # 10 pale blue
    (120, 80, 170),   # 11 violet
    (230, 120, 30),   # 12 orange
    (190, 190, 200),  # 13 light grey
    (255, 240, 170),  # 14 pale yellow
    (20, 60, 130),    # 15 navy
]

FONT = {  # 3 x 5 letters
    '<': ["..1", ".1.", "1..", ".1.", "..1"],
    '>': ["1..", ".1.", "..1", ".1.", "1.."],
    '/': ["..1", "..1", ".1.", "1..", "1.."],
    '?': ["111", "..1", ".11", "...", ".1."],
    'P': ["11.", "1.1", "11.", "1..", "1.."],
}


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[CLEAR] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = c

    def fill(self, x0, y0, x1, y1, c):  # inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def box(self, x0, y0, x1, y1, inside, edge=1):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def disc(self, cx, cy, r, c, edge=None):
        for y in range(self.height):
            for x in range(self.width):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.put(x, y, edge if edge is not None and d > r - 1 else c)

    def text(self, x, y, letters, c, scale=1):
        for i, letter in enumerate(letters):
            for row, bits in enumerate(FONT[letter]):
                for col, bit in enumerate(bits):
                    if bit == '1':
                        self.fill(x + (i * 4 + col) * scale, y + row * scale,
                                  x + (i * 4 + col) * scale + scale - 1, y + row * scale + scale - 1, c)

    def gif(self):
        return gif_bytes(self.width, self.height, PALETTE, self.pixels)


def folder(tint=3, shade=4):
    c = Canvas(40, 32)
    c.box(2, 6, 16, 10, shade)      # tab
    c.box(2, 9, 37, 29, tint)       # body
    c.fill(3, 10, 36, 11, 14)       # highlight
    return c


def arrow(c, x, y):
    """The shortcut mark: a small white box with a curved arrow."""
    c.box(x, y, x + 11, y + 11, 2)
    c.line(x + 3, y + 9, x + 3, y + 6, 1)
    c.line(x + 3, y + 6, x + 8, y + 3, 1)
    c.line(x + 8, y + 3, x + 5, y + 3, 1)
    c.line(x + 8, y + 3, x + 8, y + 6, 1)


def drive(led=7):
    c = Canvas(40, 28)
    c.box(2, 8, 37, 22, 13)
    c.fill(3, 9, 36, 10, 2)
    c.fill(28, 16, 32, 18, led)
    c.line(6, 17, 20, 17, 6)
    return c


def cd_disc():
    c = Canvas(36, 36)
    c.disc(17.5, 17.5, 16, 13, 1)
    c.disc(17.5, 17.5, 12, 10)
    c.disc(17.5, 17.5, 4, 2, 1)
    c.disc(17.5, 17.5, 1.5, CLEAR)
    return c


def monitor(c, x, y):
    c.box(x, y, x + 19, y + 14, 8)
    c.fill(x + 2, y + 2, x + 17, y + 12, 10)
    c.fill(x + 8, y + 15, x + 11, y + 16, 6)
    c.box(x + 4, y + 17, x + 15, y + 18, 5)


def page(mark):
    c = Canvas(32, 40)
    c.box(4, 2, 27, 37, 2)
    c.fill(21, 2, 27, 8, CLEAR)
    c.line(21, 2, 27, 8, 1)
    c.line(21, 2, 21, 8, 1)
    c.line(21, 8, 27, 8, 1)
    c.line(27, 8, 27, 37, 1)
    mark(c)
    return c


def icons():
    result = {}
    result["defshort"] = folder()
    c = folder()
    arrow(c, 3, 18)
    result["WindowsShortCut"] = c
    c = cd_disc()
    arrow(c, 0, 24)
    result["cdshort"] = c
    c = drive()
    arrow(c, 1, 15)
    result["HardShort"] = c
    c = folder()
    c.line(20, 26, 20, 14, 1)
    c.line(20, 14, 15, 19, 1)
    c.line(20, 14, 25, 19, 1)
    result["upshort"] = c
    result["hard"] = drive()
    c = drive(12)
    c.line(20, 22, 20, 27, 6)
    c.line(8, 27, 32, 27, 6)
    result["net"] = c
    c = Canvas(32, 32)
    c.box(3, 3, 28, 28, 15)
    c.box(9, 3, 22, 12, 13)
    c.fill(18, 5, 20, 10, 15)
    c.box(7, 17, 24, 28, 2)
    result["removable"] = c
    result["cd"] = cd_disc()
    result["folderproject"] = folder(10, 8)
    c = folder(10, 8)
    c.text(14, 13, "P", 8, 3)
    result["ProjectFolder"] = c
    c = folder()
    for i, colour in enumerate((9, 7, 8, 11)):
        c.box(8 + i * 7, 15, 13 + i * 7, 24, colour)
    result["ThemeFolder"] = c
    result["HTML"] = page(lambda c: c.text(7, 16, "</>", 8, 1) or c.line(8, 26, 22, 26, 5) or c.line(8, 29, 18, 29, 5))
    result["what"] = page(lambda c: c.text(10, 12, "?", 9, 3))
    c = Canvas(56, 40)
    monitor(c, 2, 2)
    monitor(c, 34, 2)
    c.line(12, 21, 12, 30, 6)
    c.line(44, 21, 44, 30, 6)
    c.line(12, 30, 44, 30, 6)
    c.disc(28, 30, 3, 7, 1)
    result["NetNeighbours"] = c
    c = Canvas(40, 36)
    monitor(c, 10, 4)
    c.box(6, 26, 33, 32, 13)
    c.fill(26, 29, 29, 30, 7)
    result["NetMachine"] = c
    c = Canvas(16, 16)
    c.box(0, 0, 15, 15, 2, 6)
    c.line(3, 3, 12, 12, 9)
    c.line(4, 3, 12, 11, 9)
    c.line(12, 3, 3, 12, 9)
    c.line(11, 3, 3, 11, 9)
    result["broken"] = c
    return result


def main():
    folder_path = os.path.join("..", "root", "SysResources", "Graphics")
    for name, canvas in icons().items():
        with open(os.path.join(folder_path, name + ".qgt"), "wb") as f:
            f.write(canvas.gif())


if __name__ == "__main__":
    main()
