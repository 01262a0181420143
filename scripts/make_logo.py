#!/usr/bin/env python3
"""Draws the console's nameplate logo and writes it as a compiled-in PNG byte array.

The picture is the project's own: an art-deco badge (a bronze plate with a gold rim and a
sunburst) carrying "QUORVANE" and "91" in a stroked gold face, on a transparent ground.
Standard library only.  Run from the repository root:

    python3 scripts/make_logo.py            # rewrites ui/editor/QuorvexLogoPng.cpp
    python3 scripts/make_logo.py logo.png   # also writes the PNG itself, for a look
"""

import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 360, 172

# Glyph strokes on a 4 x 6 grid, y downwards.
OCTAGON = [(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]
GLYPHS = {
    "Q": [OCTAGON, [(2.4, 4.2), (4.4, 6.6)]],
    "U": [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]],
    "O": [OCTAGON],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.75, 4), (3.25, 4)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "9": [[(4, 3), (1, 3), (0, 2), (0, 1), (1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (0, 6)]],
    "1": [[(1, 1), (2, 0), (2, 6)], [(1, 6), (3, 6)]],
}


def text_segments(text, left, top, cell, pitch):
    """Line segments of a word whose glyph cells are cell pixels per grid unit."""
    segments = []
    for i, ch in enumerate(text):
        x0 = left + i * pitch
        for stroke in GLYPHS[ch]:
            points = [(x0 + x * cell, top + y * cell) for x, y in stroke]
            segments.extend(zip(points, points[1:]))
    return segments


def word_width(text, cell, pitch):
    return (len(text) - 1) * pitch + 4 * cell


def distance_to_segment(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


def rounded_box_distance(px, py, cx, cy, half_w, half_h, radius):
    """Signed distance to a rounded rectangle: negative inside."""
    qx = abs(px - cx) - (half_w - radius)
    qy = abs(py - cy) - (half_h - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies distance outside an edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(dst, src, alpha):
    """Straight-alpha src over straight-alpha dst (colour, alpha)."""
    colour, dst_alpha = dst
    out_alpha = alpha + dst_alpha * (1.0 - alpha)
    if out_alpha <= 0.0:
        return ((0.0, 0.0, 0.0), 0.0)
    out = tuple((s * alpha + d * dst_alpha * (1.0 - alpha)) / out_alpha for s, d in zip(src, colour))
    return (out, out_alpha)


def draw():
    gold_light = (242, 210, 128)
    gold = (207, 160, 68)
    gold_dark = (150, 108, 40)
    bronze_top = (58, 34, 16)
    bronze_bottom = (22, 13, 6)

    cx, cy = WIDTH / 2.0, HEIGHT / 2.0
    half_w, half_h, radius = 168.0, 70.0, 26.0
    rim = 4.5

    title_cell, title_pitch = 6.0, 36.0
    title_left = cx - word_width("QUORVANE", title_cell, title_pitch) / 2.0
    title = text_segments("QUORVANE", title_left, 46.0, title_cell, title_pitch)
    number_cell, number_pitch = 4.0, 26.0
    number_left = cx - word_width("91", number_cell, number_pitch) / 2.0
    number = text_segments("91", number_left, 104.0, number_cell, number_pitch)

    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])  # PNG filter type: none
        py = y + 0.5
        for x in range(WIDTH):
            px = x + 0.5
            pixel = ((0.0, 0.0, 0.0), 0.0)

            d = rounded_box_distance(px, py, cx, cy, half_w, half_h, radius)
            plate = coverage(d)
            if plate > 0.0:
                body = mix(bronze_top, bronze_bottom, y / (HEIGHT - 1.0))
                # Sunburst from below the badge's centre, faint against the bronze.
                angle = math.atan2(py - (cy + 52.0), px - cx)
                if math.cos(angle * 18.0) > 0.55 and py < cy + 40.0:
                    body = mix(body, gold_dark, 0.22)
                pixel = over(pixel, body, plate)
                # The gold rim: a band just inside the edge, and a fine inner line.
                pixel = over(pixel, mix(gold_light, gold, y / (HEIGHT - 1.0)), coverage(abs(d + rim / 2.0) - rim / 2.0))
                pixel = over(pixel, gold_dark, coverage(abs(d + 10.0) - 0.7))

            if 38 <= y <= 90:
                ink = coverage(min(distance_to_segment(px, py, a, b) for a, b in title) - 2.6)
                if ink > 0.0:
                    pixel = over(pixel, mix(gold_light, gold, (y - 38) / 52.0), ink)
            if 98 <= y <= 134 and 140 <= x <= 220:
                ink = coverage(min(distance_to_segment(px, py, a, b) for a, b in number) - 2.2)
                if ink > 0.0:
                    pixel = over(pixel, gold, ink)
            # Two rules beside the number.
            if 116.5 <= py <= 118.5 and (70 <= px <= 140 or 220 <= px <= 290):
                pixel = over(pixel, gold_dark, 1.0)

            colour, alpha = pixel
            row.extend(int(round(c)) for c in colour)
            row.append(int(round(alpha * 255.0)))
        rows.append(bytes(row))
    return b"".join(rows)


def png_bytes(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def cpp_source(data):
    lines = [
        "// Generated by scripts/make_logo.py: the console's nameplate logo, a 360 x 172 RGBA PNG.",
        '#include "ui/editor/QuorvexLogoPng.h"',
        "",
        "const unsigned char kQuorvexLogoPng[] = {",
    ]
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join(str(b) for b in data[i:i + 20]) + ",")
    lines.append("};")
    lines.append("")
    lines.append("const std::size_t kQuorvexLogoPngSize = sizeof (kQuorvexLogoPng);")
    return "\n".join(lines) + "\n"


def main():
    data = png_bytes(draw())
    with open("ui/editor/QuorvexLogoPng.cpp", "w", encoding="ascii") as out:
        out.write(cpp_source(data))
    if len(sys.argv) > 1:
        with open(sys.argv[1], "wb") as out:
            out.write(data)
    print(f"{len(data)} bytes")


if __name__ == "__main__":
    main()
