#!/usr/bin/env python3
"""Draws the game's pictures into game/Media as 24-bit BMP files.

Run it again after changing a picture here; the BMP files are committed so the
build needs no Python. Magenta (255, 0, 255) is the transparent colour.
"""
import math
import os
import random
import struct

MAGENTA = (255, 0, 255)
HERE = os.path.dirname(os.path.abspath(__file__))
MEDIA = os.path.join(HERE, "..", "Media")


def save_bmp(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    row_size = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for (r, g, b) in pixels[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def canvas(width, height, colour):
    return [[colour for _ in range(width)] for _ in range(height)]


def shade(colour, amount):
    return tuple(max(0, min(255, int(c + amount))) for c in colour)


def ground_tile(rng):
    dirt = (139, 94, 52)
    img = canvas(20, 20, dirt)
    for y in range(20):
        for x in range(20):
            img[y][x] = shade(dirt, rng.randint(-10, 10))
    for _ in range(14):  # pebbles
        x, y = rng.randrange(1, 19), rng.randrange(1, 19)
        img[y][x] = (96, 64, 36)
        img[y][x + 1] = (112, 76, 44)
    for _ in range(4):
        x, y = rng.randrange(1, 19), rng.randrange(1, 19)
        img[y][x] = (181, 140, 96)
    return img


def brick_tile(rng):
    mortar = (200, 190, 170)
    img = canvas(20, 20, mortar)
    for course in range(4):
        top = course * 5
        offset = 0 if course % 2 == 0 else 5
        for y in range(top, top + 4):
            for x in range(20):
                if (x + offset) % 10 == 9:
                    continue
                base = (168, 64, 44) if ((x + offset) // 10 + course) % 2 else (156, 58, 40)
                light = 18 if y == top else (-16 if y == top + 3 else 0)
                img[y][x] = shade(base, light + rng.randint(-6, 6))
    return img


def grass_tile(rng):
    img = ground_tile(rng)
    greens = [(72, 168, 56), (92, 188, 64), (60, 148, 48)]
    for x in range(20):
        depth = 5 + rng.randint(0, 2)
        for y in range(depth):
            img[y][x] = greens[rng.randrange(3)] if y < depth - 1 else (52, 120, 40)
    for x in range(0, 20, 3):  # blades above the edge
        img[0][x] = (132, 220, 96)
    return img


def background():
    rng = random.Random(7)
    img = canvas(640, 480, (0, 0, 0))
    for y in range(480):
        t = y / 479
        sky = (int(110 + 100 * t), int(170 + 60 * t), int(235 + 10 * t))
        for x in range(640):
            img[y][x] = sky
    # sun
    for y in range(30, 110):
        for x in range(500, 580):
            d = math.hypot(x - 540, y - 70)
            if d < 28:
                img[y][x] = (255, 236, 150)
            elif d < 34:
                img[y][x] = shade(img[y][x], 25)
    # far hills, then near hills
    for layer, (colour, base, amp, freq) in enumerate([((150, 190, 170), 300, 40, 0.011), ((110, 165, 120), 350, 30, 0.017)]):
        phase = rng.uniform(0, 6)
        for x in range(640):
            top = int(base - amp * (0.6 * math.sin(x * freq + phase) + 0.4 * math.sin(x * freq * 2.3 + phase * 2)))
            for y in range(max(0, top), 480):
                img[y][x] = shade(colour, (y - top) * -0.08)
    # clouds
    for cx, cy, size in [(90, 80, 1.0), (260, 50, 0.8), (400, 120, 1.2), (620, 160, 0.7)]:
        for bx, by, r in [(-26, 6, 16), (0, 0, 22), (24, 5, 17), (44, 10, 12)]:
            r = r * size
            for y in range(int(cy + by * size - r), int(cy + by * size + r) + 1):
                for x in range(int(cx + bx * size - r), int(cx + bx * size + r) + 1):
                    if 0 <= x < 640 and 0 <= y < 480 and math.hypot(x - cx - bx * size, y - cy - by * size) <= r:
                        img[y][x] = (250, 252, 255) if y < cy + 6 * size else (226, 234, 244)
    return img


# The runner, facing right. The picture is drawn 4 pixels left of and 2 pixels above
# the player's 12 x 38 box, so the body fills columns 4..15 and rows 2..39.
RUNNER = [
    "......RRRRR......",
    ".....RRRRRRRR....",
    ".....RRRRRRRRRR..",
    ".....KSSSSSK.....",
    ".....SSSSSESS....",
    ".....SSSSSSSS....",
    "......SSSSSS.....",
    ".......SSSS......",
    ".....BBBBBBB.....",
    "....BBBBBBBBB....",
    "....BBBBBBBBBS...",
    "....BBBBBBBB.SS..",
    "...SBBBBBBBB.....",
    "...SBBBBBBBB.....",
    "....BBBBBBBB.....",
    "....BBBBBBBB.....",
    "....WWWWWWWW.....",
    "....PPPPPPPP.....",
    "....PPPPPPPP.....",
    "....PPPP.PPPP....",
    "....PPP...PPP....",
    "...PPP....PPP....",
    "...PPP.....PPP...",
    "...PPP.....PPP...",
    "..PPP......PPP...",
    "..PPP.......PPP..",
    "..PPP.......PPP..",
    ".PPP........PPP..",
    ".PPP.........PPP.",
    ".PPP.........PPP.",
    ".PPP.........PPP.",
    "PPP..........PPP.",
    "PPP..........PPP.",
    "PPP..........PPP.",
    "PPP..........PPP.",
    "OOOO........OOOOO",
    "OOOO........OOOOO",
    "OOOO........OOOOO",
]
COLOURS = {
    "R": (222, 38, 38),    # cap
    "K": (120, 72, 40),    # hair
    "S": (244, 198, 160),  # skin
    "E": (30, 30, 40),     # eye
    "B": (48, 96, 208),    # shirt
    "W": (60, 44, 30),     # belt
    "P": (56, 60, 84),     # trousers
    "O": (34, 30, 30),     # shoes
}


def runner(facing_right):
    width, height = 33, 42
    img = canvas(width, height, MAGENTA)
    for row, line in enumerate(RUNNER):
        for col, ch in enumerate(line):
            if ch == ".":
                continue
            x = col  # the figure's columns 4..15 are the box
            y = row + 2
            if not facing_right:
                x = width - 1 - x  # mirrored: the box is at columns 17..28
            if 0 <= x < width and 0 <= y < height:
                img[y][x] = COLOURS[ch]
    return img


def main():
    os.makedirs(MEDIA, exist_ok=True)
    rng = random.Random(1)
    save_bmp(os.path.join(MEDIA, "t1.bmp"), ground_tile(rng))
    save_bmp(os.path.join(MEDIA, "t2.bmp"), brick_tile(rng))
    save_bmp(os.path.join(MEDIA, "t3.bmp"), grass_tile(rng))
    save_bmp(os.path.join(MEDIA, "right.bmp"), runner(True))
    save_bmp(os.path.join(MEDIA, "left.bmp"), runner(False))
    save_bmp(os.path.join(MEDIA, "bg.bmp"), background())


if __name__ == "__main__":
    main()
