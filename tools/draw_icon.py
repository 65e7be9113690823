#!/usr/bin/python3
"""Draws the program's icon: a black pictogram of an executable file beside a gear
wheel on a transparent ground, 256x256, stored as a PNG (8-bit grey with alpha)
inside a one-image .ico file.

Usage: draw_icon.py OUTPUT.ico
"""
import math
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4  # per axis, for smooth edges

GEAR_X, GEAR_Y = 184.0, 172.0
GEAR_OUTER, GEAR_ROOT, GEAR_HOLE, GEAR_TEETH = 66.0, 52.0, 20.0, 8
GEAR_GAP = 10.0  # clear ground between the gear and the file

FILE_LEFT, FILE_TOP, FILE_RIGHT, FILE_BOTTOM = 22.0, 18.0, 150.0, 236.0
FOLD = 40.0  # the folded top-right corner
STROKE = 11.0


def in_gear(x, y):
    dx, dy = x - GEAR_X, y - GEAR_Y
    r = math.hypot(dx, dy)
    if r < GEAR_HOLE:
        return False
    angle = (math.atan2(dy, dx) + 2 * math.pi) % (2 * math.pi)
    period = 2 * math.pi / GEAR_TEETH
    tooth = (angle % period) < period * 0.5
    return r <= (GEAR_OUTER if tooth else GEAR_ROOT)


def in_page(x, y):
    """The page outline with its folded corner, filled."""
    if not (FILE_LEFT <= x <= FILE_RIGHT and FILE_TOP <= y <= FILE_BOTTOM):
        return False
    # Cut the corner along the diagonal of the fold.
    return (x - (FILE_RIGHT - FOLD)) + (FILE_TOP - y) <= 0 or x <= FILE_RIGHT - FOLD


def in_file(x, y):
    if math.hypot(x - GEAR_X, y - GEAR_Y) < GEAR_OUTER + GEAR_GAP:
        return False
    outline = in_page(x, y) and not (
        in_page(x - STROKE, y) and in_page(x + STROKE, y) and
        in_page(x, y - STROKE) and in_page(x, y + STROKE) and
        in_page(x + STROKE * 0.7, y - STROKE * 0.7))
    # The fold: an L from the cut corner down and across.
    fx, fy = FILE_RIGHT - FOLD, FILE_TOP + FOLD
    fold = in_page(x, y) and (
        (fx - STROKE <= x <= fx and y <= fy) or (x >= fx - STROKE and fy - STROKE <= y <= fy))
    # A console window glyph on the page: a title bar and a prompt chevron.
    bar = FILE_LEFT + 22 <= x <= FILE_RIGHT - 24 and 92 <= y <= 104
    chevron = 120 <= y <= 160 and abs((x - (FILE_LEFT + 30)) - (20 - abs(y - 140))) <= 6 \
        and FILE_LEFT + 26 <= x <= FILE_LEFT + 58
    return outline or fold or bar or chevron


def draw():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter: none
        for px in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if in_gear(x, y) or in_file(x, y):
                        hits += 1
            row += bytes([0, round(255 * hits / (SAMPLES * SAMPLES))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 4, 0, 0, 0)  # 8-bit grey + alpha
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def ico(image):
    # One entry: width and height 0 mean 256; 1 plane, 32 bits per pixel.
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(ico(png(draw())))
