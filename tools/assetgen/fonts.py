"""Fonts 0-4 of the game and the runtime's small start-up font.

A font image is a 16-column grid of cells. An image narrower than tall holds
256 cells (codes 0-255), otherwise 128. Black and alpha 0 are transparent, so
dark rims use a grey that stays above RGB565 black.
"""
import os

from canvas import Canvas, write_png, write_bmp24, mix
from glyphs import bits, covered

RIM = (34, 30, 52, 255)     # dark rim; RGB565 of it is not 0


def _grid(cw, ch, count):
    cols = 16
    rows = count // 16
    return Canvas(cw * cols, ch * rows)


def _font(cw, ch, count, draw):
    img = _grid(cw, ch, count)
    # the loader takes 256 codes from an image narrower than tall, else 128
    assert (img.w < img.h) == (count == 256)
    for code in range(count):
        if not covered(code) or code == 32:
            continue
        cell = Canvas(cw, ch)
        draw(cell, code)
        img.blit(cell, (code % 16) * cw, (code // 16) * ch)
    return img


def large_font():
    """Font 0: 32 x 34 cells (taller than wide, so the image is narrower than tall
    and holds 256 codes) printed at a pitch of 16; letters 14 wide, doubled
    5 x 7 shapes in a warm gradient with a dark rim."""
    top, bottom = (255, 246, 120, 255), (236, 92, 24, 255)

    def draw(cell, code):
        for (x, y) in bits(code):
            col = mix(top, bottom, (y - 2) / 7.0)
            cell.rect(2 + x * 2, 4 + y * 2, 2, 2, col)
        cell.outline(RIM)
        cell.outline(RIM)
    return _font(32, 34, 256, draw)


def menu_font(colour, shadow):
    """Fonts 1 and 2: 8 x 12 cells, 256 codes."""
    def draw(cell, code):
        for (x, y) in bits(code):
            cell.set(1 + x, 1 + y, colour)
        cell.outline(shadow)
    return _font(8, 12, 256, draw)


def score_font():
    """Font 3: 8 x 10 cells, 128 codes. The '&' glyph is the session's quit
    button drawn at the top-right corner of the screen: a small closing box."""
    body = (255, 255, 160, 255)

    def draw(cell, code):
        if code == ord("&"):
            cell.rect(0, 0, 8, 8, (200, 40, 40, 255))
            cell.frame(0, 0, 8, 8, (255, 210, 200, 255))
            for i in range(2, 6):
                cell.set(i, i, (255, 255, 255, 255))
                cell.set(7 - i, i, (255, 255, 255, 255))
            return
        for (x, y) in bits(code):
            if 2 <= y:
                cell.set(1 + x, y - 1, body)
        cell.outline(RIM)
    return _font(8, 10, 128, draw)


def editor_font():
    """Font 4: 6 x 10 cells, 256 codes, plain light letters."""
    col = (236, 240, 255, 255)

    def draw(cell, code):
        for (x, y) in bits(code):
            cell.set(x, y, col)
    return _font(6, 10, 256, draw)


def small_font():
    """The runtime's "smalfont.bmp": 128 x 64, 8 x 8 cells, codes 0-127, on black."""
    img = Canvas(128, 64, (0, 0, 0, 255))
    for code in range(33, 128):
        if not covered(code):
            continue
        ox, oy = (code % 16) * 8, (code // 16) * 8
        for (x, y) in bits(code):
            if 2 <= y <= 8:
                img.set(ox + 2 + x, oy + y - 1, (90, 90, 110, 255))
        for (x, y) in bits(code):
            if 2 <= y <= 8:
                img.set(ox + 1 + x, oy + y - 2, (255, 255, 255, 255))
    return img


def build(root):
    d = os.path.join(root, "tarno", "fnt")
    os.makedirs(d, exist_ok=True)
    write_png(os.path.join(d, "00large.png"), large_font())
    write_png(os.path.join(d, "01white.png"), menu_font((255, 255, 255, 255), RIM))
    write_png(os.path.join(d, "02dkgrey.png"), menu_font((112, 116, 130, 255), (40, 40, 48, 255)))
    write_png(os.path.join(d, "03Scores.png"), score_font())
    write_png(os.path.join(d, "04Ed.png"), editor_font())
    write_bmp24(os.path.join(root, "smalfont.bmp"), small_font())
