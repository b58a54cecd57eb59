#!/usr/bin/env python3
"""Builds the pixel font "ORVL Pixel MPC2500" from its dot table.

usage: make-pixel-font.py <dot table> <output .ttf>

One dot is 128 units; the em is nine dots (1152 units), eight above the
baseline and one below, so at 9, 18 or 27 pixels a dot covers exactly 1, 2 or
3 pixels. Each run of dots in a row becomes one rectangle.
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

DOT = 128
ROWS = 9
ABOVE = 8
FAMILY = "ORVL Pixel MPC2500"
SYMBOLS = [0x00B7, 0x00F8, 0x2013, 0x2026, 0x2192, 0x2212, 0x2260, 0x25B6, 0x25C0, 0x27E9]


class TableError(Exception):
    pass


def parse_name(token, line_no):
    if token == ".notdef":
        return None
    if token.startswith("U+") and len(token) > 2:
        try:
            return int(token[2:], 16)
        except ValueError:
            raise TableError(f"line {line_no}: bad code point {token!r}")
    if len(token) == 1 and 0x21 <= ord(token) <= 0x7E:
        return ord(token)
    raise TableError(f"line {line_no}: bad glyph name {token!r}")


def read_table(path):
    """Returns {code point or None: list of nine row strings}."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    glyphs = {}
    i = 0
    while i < len(lines):
        line = lines[i].rstrip()
        i += 1
        if not line or line.startswith("#"):
            continue
        if not line.startswith("glyphs:"):
            raise TableError(f"line {i}: expected a 'glyphs:' line, got {line!r}")
        names = [parse_name(t, i) for t in line[len("glyphs:"):].split()]
        if not names:
            raise TableError(f"line {i}: a 'glyphs:' line names no glyphs")
        rows = []
        for _ in range(ROWS):
            if i >= len(lines):
                raise TableError(f"line {i}: the block ends before its nine rows")
            cells = lines[i].split(" ")
            i += 1
            if len(cells) != len(names):
                raise TableError(f"line {i}: {len(cells)} glyph rows for {len(names)} glyphs")
            for c in cells:
                if not c or set(c) - {"#", "."}:
                    raise TableError(f"line {i}: a row holds something other than '#' and '.': {c!r}")
            rows.append(cells)
        for k, name in enumerate(names):
            glyph = [rows[r][k] for r in range(ROWS)]
            width = len(glyph[0])
            if any(len(r) != width for r in glyph):
                raise TableError(f"glyph {name}: rows of different widths")
            if not 1 <= width <= 5:
                raise TableError(f"glyph {name}: {width} dots wide (1 to 5 allowed)")
            if name in glyphs:
                raise TableError(f"glyph {name}: drawn twice")
            glyphs[name] = glyph
    wanted = set(range(0x20, 0x7F)) | set(SYMBOLS) | {None}
    if set(glyphs) != wanted:
        missing = sorted(f"U+{c:04X}" for c in wanted - set(glyphs) if c is not None)
        extra = sorted(f"U+{c:04X}" for c in set(glyphs) - wanted if c is not None)
        raise TableError(f"coverage differs: missing {missing}, unexpected {extra}")
    return glyphs


def outline(glyph):
    pen = TTGlyphPen(None)
    for r, row in enumerate(glyph):
        top = (ABOVE - r) * DOT
        bottom = top - DOT
        c = 0
        while c < len(row):
            if row[c] != "#":
                c += 1
                continue
            start = c
            while c < len(row) and row[c] == "#":
                c += 1
            x0, x1 = start * DOT, c * DOT
            # Clockwise, as TrueType wants outer contours.
            pen.moveTo((x0, bottom))
            pen.lineTo((x0, top))
            pen.lineTo((x1, top))
            pen.lineTo((x1, bottom))
            pen.closePath()
    return pen.glyph()


def glyph_name(code):
    return ".notdef" if code is None else f"uni{code:04X}"


def build(glyphs, out_path):
    order = [None] + sorted(c for c in glyphs if c is not None)
    names = [glyph_name(c) for c in order]
    fb = FontBuilder(ROWS * DOT, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: glyph_name(c) for c in order if c is not None})
    fb.setupGlyf({glyph_name(c): outline(glyphs[c]) for c in order})
    metrics = {}
    for c in order:
        g = fb.font["glyf"][glyph_name(c)]
        lsb = g.xMin if hasattr(g, "xMin") and g.numberOfContours else 0
        metrics[glyph_name(c)] = ((len(glyphs[c][0]) + 1) * DOT, lsb)
    fb.setupHorizontalMetrics(metrics)
    ascent, descent = ABOVE * DOT, (ROWS - ABOVE) * DOT
    fb.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular",
                       "uniqueFontIdentifier": FAMILY + " Regular",
                       "fullName": FAMILY, "psName": "ORVLPixelMPC2500-Regular",
                       "version": "Version 1.000"})
    fb.setupOS2(sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0,
                usWinAscent=ascent, usWinDescent=descent, sxHeight=5 * DOT, sCapHeight=7 * DOT,
                fsType=0, achVendID="ORVL")
    fb.setupPost(isFixedPitch=0)
    fb.setupHead(unitsPerEm=ROWS * DOT, fontRevision=1.0)
    # A fixed date (seconds since 1904) keeps the build reproducible.
    fb.font["head"].created = fb.font["head"].modified = 3786825600
    fb.font.recalcTimestamp = False
    fb.save(out_path)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        glyphs = read_table(argv[1])
    except (OSError, TableError) as e:
        print(f"make-pixel-font: {argv[1]}: {e}", file=sys.stderr)
        return 1
    build(glyphs, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
