#!/usr/bin/python3
"""Plays terminal output through pyte, an independent terminal emulator, and
prints what the screen shows.

usage: pyte_screen.py [--cp437] COLUMNS ROWS SEGMENT_FILE...

Each segment file is fed in turn. For each one the cells it wrote are listed
("segment N" then "wrote ROW COLUMN" lines); at the end every cell is listed
as "cell ROW COLUMN CODEPOINT FOREGROUND BACKGROUND BLINK" and the cursor as
"cursor ROW COLUMN VISIBLE" (rows and columns 1-based). Colours read
"default", "cN" for the 16 colours in ANSI order (8..15 bright), or
"#rrggbb"; bold (SGR 1) shows the 8 low colours bright, as a PC terminal
does. With --cp437 the bytes are read as code page 437 (Python's own
codec), as a caller's terminal that speaks it would; otherwise as UTF-8.
The colours and blink are tracked here rather than in pyte, whose
model of them is coarser than a real terminal's.
"""
import sys

import pyte


class Screen(pyte.Screen):
    def __init__(self, columns, rows):
        super().__init__(columns, rows)
        self.pen = ("default", "default", False)
        self.bold = False
        self.pens = {}
        self.written = []

    def select_graphic_rendition(self, *attrs, **kwargs):
        foreground, background, blink = self.pen
        values = list(attrs) or [0]
        i = 0
        while i < len(values):
            value = values[i]
            if value == 0:
                foreground, background, blink = "default", "default", False
                self.bold = False
            elif value == 1:
                self.bold = True
            elif value == 22:
                self.bold = False
            elif value == 5:
                blink = True
            elif value == 25:
                blink = False
            elif 30 <= value <= 37:
                foreground = "c%d" % (value - 30)
            elif 90 <= value <= 97:
                foreground = "c%d" % (value - 90 + 8)
            elif 40 <= value <= 47:
                background = "c%d" % (value - 40)
            elif 100 <= value <= 107:
                background = "c%d" % (value - 100 + 8)
            elif value in (38, 48) and i + 4 < len(values) and values[i + 1] == 2:
                color = "#%02x%02x%02x" % tuple(values[i + 2:i + 5])
                i += 4
                if value == 38:
                    foreground = color
                else:
                    background = color
            else:
                sys.exit("unexpected SGR parameter %d" % value)
            i += 1
        self.pen = (foreground, background, blink)

    def draw(self, data):
        for char in data:
            x, y = self.cursor.x, self.cursor.y
            if x >= self.columns:
                sys.exit("text written past the last column at row %d" % (y + 1))
            super().draw(char)
            foreground, background, blink = self.pen
            if self.bold and foreground in ["c%d" % n for n in range(8)]:
                foreground = "c%d" % (int(foreground[1:]) + 8)
            self.pens[(y, x)] = (foreground, background, blink)
            self.written.append((y, x))

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.pens = {}
        else:
            sys.exit("unexpected partial erase")


def main():
    arguments = sys.argv[1:]
    cp437 = arguments[:1] == ["--cp437"]
    if cp437:
        arguments = arguments[1:]
    columns, rows = int(arguments[0]), int(arguments[1])
    screen = Screen(columns, rows)
    stream = pyte.Stream(screen) if cp437 else pyte.ByteStream(screen)
    for number, path in enumerate(arguments[2:], 1):
        screen.written = []
        with open(path, "rb") as segment:
            data = segment.read()
            stream.feed(data.decode("cp437") if cp437 else data)
        print("segment %d" % number)
        for y, x in screen.written:
            print("wrote %d %d" % (y + 1, x + 1))
    for y in range(rows):
        line = screen.buffer[y]
        for x in range(columns):
            foreground, background, blink = screen.pens.get((y, x), ("default", "default", False))
            print("cell %d %d %d %s %s %d" % (y + 1, x + 1, ord(line[x].data), foreground, background, int(blink)))
    print("cursor %d %d %d" % (screen.cursor.y + 1, screen.cursor.x + 1, int(not screen.cursor.hidden)))


if __name__ == "__main__":
    main()
