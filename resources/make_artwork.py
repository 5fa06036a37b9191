#!/usr/bin/env python3
"""Draws the palette button bitmaps (20x20), the picture bar's arrows (29x59), the cursors
(32x32) and the picture of the Info window (250x130) as PNG files.

Run it after changing a picture; the PNGs are committed and compiled into the program.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (192, 192, 192, 255)
DARK = (96, 96, 96, 255)
RED = (200, 30, 30, 255)
GREEN = (30, 150, 30, 255)
BLUE = (30, 60, 200, 255)
YELLOW = (240, 200, 20, 255)
BROWN = (140, 90, 40, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, size, bg=GREY, height=None):
        self.n = size
        self.h = size if height is None else height
        self.px = [[bg] * size for _ in range(self.h)]

    def set(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.n and 0 <= y < self.h:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, w=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) * 2 + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(w):
                for dy in range(w):
                    self.set(x + dx - (w - 1) / 2, y + dy - (w - 1) / 2, c)

    def poly(self, pts, c, w=1):
        for a, b in zip(pts, pts[1:]):
            self.line(*a, *b, c, w)

    def rect(self, x0, y0, x1, y1, c):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)], c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c, filled=False):
        for i in range(720):
            a = i * math.pi / 360
            self.set(cx + rx * math.cos(a), cy + ry * math.sin(a), c)
        if filled:
            for y in range(self.h):
                for x in range(self.n):
                    if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                        self.set(x, y, c)

    def bitmap(self, x0, y0, rows, c):
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch == '#':
                    self.set(x0 + i, y0 + j, c)
                elif ch == 'o':
                    self.set(x0 + i, y0 + j, WHITE)

    def save(self, path):
        raw = b''.join(b'\x00' + b''.join(bytes(p) for p in row) for row in self.px)
        def chunk(tag, data):
            return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data))
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.n, self.h, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(png)


def palette_blob(c):
    c.ellipse(10, 7, 7, 5, WHITE, filled=True)
    c.ellipse(10, 7, 7, 5, BLACK)
    for (x, y, col) in [(6, 6, RED), (10, 4, GREEN), (14, 6, BLUE), (9, 9, YELLOW)]:
        c.fill(x - 1, y - 1, x, y, col)


def magnifier(c, plus):
    c.ellipse(8, 8, 5, 5, BLACK)
    c.ellipse(8, 8, 4, 4, WHITE, filled=True)
    c.ellipse(8, 8, 5, 5, BLACK)
    c.line(12, 12, 17, 17, BLACK, 2)
    c.line(6, 8, 10, 8, BLACK)
    if plus:
        c.line(8, 6, 8, 10, BLACK)


def buttons():
    art = {}

    def make(name):
        c = Canvas(20)
        art[name] = c
        return c

    c = make('farbel'); palette_blob(c); c.line(3, 16, 16, 16, BLACK, 2)
    c = make('farbef'); palette_blob(c); c.fill(4, 14, 15, 18, DARK); c.rect(4, 14, 15, 18, BLACK)
    c = make('farbem'); palette_blob(c); c.ellipse(10, 16, 5, 2, BROWN, filled=True)
    make('grey')
    c = make('linie'); c.line(3, 16, 16, 3, BLACK, 2)
    c = make('poly'); c.poly([(2, 16), (6, 5), (11, 13), (17, 3)], BLACK, 2)
    c = make('ffk')
    c.poly([(2 + i, 10 - 6 * math.sin(i / 15 * 2 * math.pi)) for i in range(16)], BLACK, 2)
    c = make('elli'); c.ellipse(10, 10, 8, 5, BLACK)
    c = make('rect'); c.rect(3, 5, 16, 14, BLACK)
    c = make('mark')
    c.bitmap(5, 3, ['#', '##', '#o#', '#oo#', '#ooo#', '#oooo#', '#ooooo#', '#oooooo#',
                    '#ooo####', '#o#o#', '## #o#', '#  #o#', '    ##'], BLACK)
    c = make('move'); c.rect(4, 4, 15, 15, DARK)
    for x, y in [(4, 4), (15, 4), (4, 15), (15, 15)]:
        c.fill(x - 1, y - 1, x + 1, y + 1, BLACK)
    c = make('zoom1'); magnifier(c, False)
    c = make('zoom2'); magnifier(c, True)
    c = make('aendern'); c.rect(8, 8, 17, 17, BLACK); c.line(2, 2, 11, 11, RED, 2); c.poly([(7, 11), (11, 11), (11, 7)], RED, 2)
    c = make('param')
    for y, x in [(5, 6), (10, 13), (15, 9)]:
        c.line(3, y, 16, y, BLACK); c.fill(x - 1, y - 2, x + 1, y + 2, DARK)
    c = make('snapp'); c.poly([(2, 17), (10, 9), (17, 13)], DARK, 1); c.rect(8, 7, 12, 11, RED)
    c = make('snapl'); c.line(2, 16, 17, 4, DARK); c.line(10, 5, 10, 15, RED); c.line(5, 10, 15, 10, RED)
    c = make('pipette'); c.line(4, 16, 12, 8, BLACK, 2); c.fill(12, 3, 16, 7, DARK); c.set(3, 17, BLUE)
    c = make('pinsel'); c.line(16, 2, 9, 10, BROWN, 2); c.fill(6, 10, 9, 13, DARK); c.poly([(6, 13), (3, 17), (8, 14)], BLACK, 2)
    c = make('sprueh'); c.fill(10, 8, 16, 18, DARK); c.fill(12, 5, 14, 7, BLACK)
    for x, y in [(3, 4), (6, 3), (5, 6), (8, 5), (3, 8), (7, 8), (4, 11)]:
        c.set(x, y, BLACK)
    c = make('schwamm'); c.fill(3, 6, 16, 14, YELLOW); c.rect(3, 6, 16, 14, BROWN)
    for x, y in [(6, 8), (10, 11), (13, 8), (7, 12)]:
        c.set(x, y, BROWN); c.set(x + 1, y, BROWN)
    c = make('zauber'); c.line(3, 17, 12, 8, BLACK, 2)
    c.bitmap(11, 2, ['  #  ', '#####', ' ### ', '## ##'], YELLOW)
    c = make('pinsel1'); c.line(16, 2, 10, 9, BROWN, 2); c.fill(7, 9, 10, 12, DARK)
    for i in range(0, 16, 3):
        c.set(2 + i, 17, BLACK); c.set(2, 17 - i, BLACK)
    c = make('text')
    c.bitmap(4, 3, ['    ##    ', '    ##    ', '   ####   ', '   #  #   ', '  ##  ##  ',
                    '  #    #  ', ' ######## ', ' ##    ## ', '##      ##', '##      ##',
                    '##      ##', '##      ##', '##      ##'], BLACK)
    for name, col in [('undo1', BLACK), ('undo2', DARK)]:
        c = make(name)
        c.poly([(14 - 5 * math.cos(a / 10 * math.pi), 11 - 5 * math.sin(a / 10 * math.pi)) for a in range(11)], col, 2)
        c.poly([(5, 7), (9, 11), (5, 13)], col, 2)
    c = make('film'); c.fill(2, 4, 17, 15, BLACK)
    for x in range(3, 17, 3):
        c.set(x, 5, WHITE); c.set(x, 14, WHITE)
    c.fill(4, 7, 9, 12, (150, 200, 240, 255)); c.fill(11, 7, 16, 12, (150, 200, 240, 255))
    for name, c in art.items():
        c.save(os.path.join(HERE, 'buttons', name + '_bm.png'))


def cursors():
    c = Canvas(32, CLEAR)
    c.bitmap(6, 2, ['  ##', ' #oo#', ' #oo#', ' #oo#', ' #oo###', ' #oo#oo##', '##oo#oo#o##',
                    '#ooooooooo#', '#ooooooooo#', ' #oooooooo#', ' #ooooooo#', '  #oooooo#',
                    '  ########'], BLACK)
    c.save(os.path.join(HERE, 'cursors', 'handcursor.png'))
    c = Canvas(32, CLEAR)
    c.line(15, 4, 15, 12, BLACK); c.line(15, 18, 15, 26, BLACK)
    c.line(4, 15, 12, 15, BLACK); c.line(18, 15, 26, 15, BLACK)
    c.save(os.path.join(HERE, 'cursors', 'cursor.png'))
    c = Canvas(32, CLEAR)
    c.bitmap(0, 0, ['#', '##', '#o#', '#oo#', '#ooo#', '#oooo#', '#ooooo#', '#oooooo#',
                    '#ooo####', '#o#o#', '## #o#', '   #o#', '    ##'], BLACK)
    c.bitmap(14, 8, [' #### ', '##  ##', '    ##', '   ## ', '  ##  ', '  ##  ', '      ', '  ##  '], BLUE)
    c.save(os.path.join(HERE, 'cursors', 'HelpCursor.png'))
    # Brush: a small circle with a dot at the hot spot (15, 15).
    c = Canvas(32, CLEAR)
    c.ellipse(15, 15, 6, 6, BLACK)
    c.ellipse(15, 15, 7, 7, WHITE)
    c.set(15, 15, BLACK)
    c.line(15, 2, 15, 7, BLACK); c.line(15, 23, 15, 28, BLACK)
    c.line(2, 15, 7, 15, BLACK); c.line(23, 15, 28, 15, BLACK)
    c.save(os.path.join(HERE, 'cursors', 'malencursor.png'))
    # Magnifier: lens centred on the hot spot (11, 11), handle to the lower right.
    c = Canvas(32, CLEAR)
    c.ellipse(11, 11, 8, 8, WHITE, filled=True)
    c.ellipse(11, 11, 8, 8, BLACK)
    c.ellipse(11, 11, 7, 7, BLACK)
    c.line(17, 17, 27, 27, BLACK, 3)
    c.line(8, 11, 14, 11, BLACK); c.line(11, 8, 11, 14, BLACK)
    c.save(os.path.join(HERE, 'cursors', 'lupencursor.png'))
    # Pipette: a dropper whose tip is the hot spot (2, 29), bulb to the upper right.
    c = Canvas(32, CLEAR)
    c.line(3, 28, 17, 14, BLACK, 3)
    c.line(4, 27, 16, 15, WHITE)
    c.line(14, 12, 19, 17, BLACK, 2)
    c.ellipse(23, 8, 5, 5, BLACK, filled=True)
    c.set(2, 29, BLACK)
    c.save(os.path.join(HERE, 'cursors', 'pipettecursor.png'))


def bar_arrows():
    """The picture bar's arrows: a raised grey key with a black arrow head in its upper part;
    the lower part stays free for the number written under it."""
    for name, sign in [('left', -1), ('right', 1)]:
        c = Canvas(29, GREY, 59)
        c.line(1, 1, 27, 1, WHITE); c.line(1, 1, 1, 57, WHITE)
        c.line(27, 1, 27, 57, DARK); c.line(1, 57, 27, 57, DARK)
        cx, cy = 14, 22
        for i in range(9):
            x = cx - sign * 4 + sign * i
            c.line(x, cy - (8 - i), x, cy + (8 - i), BLACK)
        c.fill(cx - sign * 10 if sign > 0 else cx + 5, cy - 3, cx - 5 if sign > 0 else cx + 10, cy + 3, BLACK)
        c.save(os.path.join(HERE, 'buttons', name + '_bm.png'))


def info_picture():
    """A landscape photograph on the left half turning into a line drawing on the right:
    the raster picture and the vector drawing the program keeps side by side."""
    w, h = 250, 130
    c = Canvas(w, WHITE, h)
    for y in range(h):
        for x in range(125):
            if y < 80:
                t = y / 80
                c.px[y][x] = (int(90 + 120 * t), int(150 + 80 * t), 240, 255)
            else:
                c.px[y][x] = (60, int(140 - (y - 80) // 2), 50, 255)
    c.ellipse(95, 28, 12, 12, YELLOW, filled=True)
    for x in range(125):
        top = int(80 - 34 * max(0, 1 - abs(x - 45) / 45))
        for y in range(top, 80):
            c.px[y][x] = (110, 100, 95, 255) if y > top + 6 else WHITE
    # The same hills as outlines on the right.
    c.poly([(125 + x, 80 - 34 * max(0, 1 - abs(x - 45) / 45)) for x in range(0, 125, 3)], BLACK)
    c.line(125, 80, 248, 80, BLACK)
    c.ellipse(220, 28, 12, 12, BLACK)
    for (x, y) in [(170, 46), (125 + 45, 46), (205, 80)]:
        c.rect(x - 2, y - 2, x + 2, y + 2, RED)
    c.line(125, 0, 125, h - 1, DARK)
    c.rect(0, 0, w - 1, h - 1, BLACK)
    c.save(os.path.join(HERE, 'dialogs', 'info.png'))


if __name__ == '__main__':
    buttons()
    bar_arrows()
    cursors()
    info_picture()
