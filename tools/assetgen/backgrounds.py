"""The five 320 x 240 backgrounds, fully opaque RGB, drawn to the layouts the
game's code prints and draws over them (HUD strip and play field, editor panel
and buttons, menu rows and flag row)."""
import math
import os

from canvas import Canvas, write_png, mix, shade
from glyphs import bits
import sprites

GROUT = (44, 26, 44, 255)     # under the play field, seen at the tiles' open corner


def gradient(c, top, bottom, x0=0, y0=0, w=320, h=240):
    for y in range(h):
        col = mix(top, bottom, y / max(1, h - 1))
        c.rect(x0, y0 + y, w, 1, col)


def text(c, s, x, y, scale, col, rim=None, centre=False):
    """Prints with the project's letter shapes, scale pixels per dot."""
    adv = 6 * scale
    if centre:
        x = x - (len(s) * adv - scale) // 2
    layer = Canvas(c.w, c.h)
    for i, ch in enumerate(s.encode("latin-1")):
        for (gx, gy) in bits(ch):
            layer.rect(x + i * adv + gx * scale, y + (gy - 2) * scale, scale, scale,
                       col if not callable(col) else col(gy))
    if rim:
        layer.outline(rim)
        if scale >= 3:
            layer.outline(rim)
    c.blit(layer, 0, 0)


def bevel_box(c, x, y, w, h, face, depth=2, inset=False):
    light, dark = shade(face, 0.35), shade(face, -0.45)
    if inset:
        light, dark = dark, light
    c.rect(x, y, w, h, face)
    for d in range(depth):
        c.rect(x + d, y + d, w - 2 * d, 1, light)
        c.rect(x + d, y + d, 1, h - 2 * d, light)
        c.rect(x + d, y + h - 1 - d, w - 2 * d, 1, dark)
        c.rect(x + w - 1 - d, y + d, 1, h - 2 * d, dark)


def dots(c, col, step, r, phase=0):
    for y in range(-step, 240 + step, step):
        for x in range(-step, 320 + step, step):
            ox = (step // 2) if (y // step) % 2 else 0
            c.disc(x + ox + phase, y, r, col)


def wavy_teeth(c, y, down, col=sprites.TOOTH):
    """A row of small teeth along a gum edge at y, pointing down or up."""
    for x0 in range(0, 320, 16):
        for dy in range(10):
            half = 7 - (dy * 7 // 10) if dy > 5 else 7
            yy = y + dy if down else y - dy
            c.rect(x0 + 8 - half, yy, 2 * half, 1, shade(col, -0.05 * dy / 10))


def splash():
    c = Canvas(320, 240)
    gradient(c, (40, 12, 60), (140, 30, 80))
    dots(c, (70, 22, 84, 255), 24, 3)
    # jaws top and bottom
    c.rect(0, 0, 320, 22, (206, 76, 106, 255))
    c.rect(0, 218, 320, 22, (206, 76, 106, 255))
    wavy_teeth(c, 22, True)
    wavy_teeth(c, 217, False)
    big = sprites.chomper(100, 88, 0.9)
    c.blit(big, 160 - 50, 50)
    def warm(gy):
        return mix((255, 246, 120, 255), (240, 100, 30, 255), (gy - 2) / 7.0)
    text(c, "ZABBERMAW", 160, 148, 5, warm, (40, 10, 30, 255), centre=True)
    text(c, "EAT THE FOOD - DODGE THE GERMS", 160, 196, 1, (250, 230, 240, 255), (60, 20, 50, 255), centre=True)
    for (x, y, look) in [(40, 70, 7), (276, 80, 40), (60, 120, 46), (262, 126, 22)]:
        g = sprites.germ(look, 0).scaled(2)
        c.blit(g, x - 20, y - 20)
    return c


def title():
    c = Canvas(320, 240)
    gradient(c, (30, 16, 70), (90, 30, 110))
    dots(c, (46, 26, 90, 255), 20, 2.5)
    # panel behind the five menu items (y 120-180, centred on x 160)
    panel = Canvas(320, 240)
    panel.ellipse(160, 155, 118, 46, (60, 36, 110, 255))
    c.blit(panel, 0, 0)
    c.frame(40, 114, 240, 1, (110, 80, 170, 255))
    c.frame(40, 196, 240, 1, (110, 80, 170, 255))
    # flag row (flags drawn at y 214-240, x 87-243; brackets at x 76 and 243)
    bevel_box(c, 72, 210, 184, 30, (70, 50, 120, 255))
    bevel_box(c, 85, 213, 158, 27, (40, 26, 70, 255), 1, inset=True)
    return c


def end():
    c = Canvas(320, 240)
    gradient(c, (10, 30, 60), (40, 90, 120))
    for i in range(40):
        x = (i * 97) % 320
        y = (i * 53) % 150
        c.set(x, y, (220, 230, 255, 255))
        if i % 5 == 0:
            c.set(x + 1, y, (160, 180, 220, 255))
    c.ellipse(48, 92, 18, 18, (250, 246, 210, 255))
    c.ellipse(57, 86, 16, 16, mix((10, 30, 60), (40, 90, 120), 0.38))
    # a sleeping mouth on a pillow
    c.ellipse(160, 188, 90, 22, (230, 230, 246, 255))
    face = sprites.chomper(90, 78, 0.0)
    c.blit(face, 115, 118)
    for (x, y, s) in [(215, 110, 2), (232, 92, 3), (252, 70, 4)]:
        text(c, "Z", x, y, s, (240, 240, 255, 255), (30, 50, 90, 255))
    text(c, "SEE YOU SOON!", 160, 26, 3, (255, 240, 150, 255), (40, 20, 40, 255), centre=True)
    return c


def hud_panel(c, x, y, w, h):
    bevel_box(c, x, y, w, h, (74, 40, 84, 255), 2)
    c.rect(x + 3, y + 3, w - 6, h - 6, (46, 24, 56, 255))


def clock_icon(c, x, y):
    c.disc(x + 4, y + 4, 4, (240, 230, 200, 255))
    c.disc(x + 4, y + 4, 3, (60, 40, 70, 255))
    c.line(x + 4, y + 4, x + 4, y + 2, (255, 255, 255, 255))
    c.line(x + 4, y + 4, x + 6, y + 4, (255, 255, 255, 255))


def game():
    c = Canvas(320, 240)
    gum = (196, 70, 100, 255)
    gradient(c, shade(gum, 0.1), shade(gum, -0.25))
    for y in range(0, 240, 6):
        for x in range((y // 6) % 2 * 6, 320, 12):
            c.set(x, y, shade(gum, 0.15))
    # HUD strip above the play field (y 0-42)
    c.rect(0, 0, 320, 42, (58, 30, 66, 255))
    c.rect(0, 41, 320, 1, (30, 14, 36, 255))
    hud_panel(c, 8, 5, 150, 34)          # 1UP/2UP at x 14, scores at x 47, y 10 and 26
    c.rect(40, 8, 1, 28, (90, 60, 110, 255))
    hud_panel(c, 198, 5, 106, 34)        # stars from (207,10), time (215,26), level (271,26)
    clock_icon(c, 204, 27)
    # a little flag before the level number
    c.rect(260, 27, 1, 9, (230, 230, 240, 255))
    c.rect(261, 27, 6, 4, (250, 200, 60, 255))
    c.rect(262, 8, 36, 1, (90, 60, 110, 255))
    # quit corner (the game prints its '&' button at 312, 2)
    c.rect(309, 0, 11, 12, (30, 14, 36, 255))
    # frame around the play field (24,43 272x176)
    c.rect(18, 37 + 4, 284, 184, shade(gum, 0.35))
    c.rect(20, 41, 280, 180, shade(gum, -0.45))
    c.rect(24, 43, 272, 176, GROUT)
    # teeth along the lower frame
    for x0 in range(28, 292, 12):
        c.ellipse(x0 + 6, 228, 5, 6, sprites.TOOTH)
        c.rect(x0 + 1, 221, 10, 2, shade(gum, -0.3))
    return c


def arrow_icon(c, x, y, w, h, direction, double=False, col=(240, 240, 255, 255)):
    cx, cy = x + w / 2, y + h / 2
    s = min(w, h) / 2 - 2.5
    offs = [(-2.2, 0), (2.2, 0)] if double else [(0, 0)]
    for ox, oy in offs:
        if direction < 0:
            c.polygon([(cx - s + ox, cy), (cx + s * 0.6 + ox, cy - s), (cx + s * 0.6 + ox, cy + s)], col)
        else:
            c.polygon([(cx + s + ox, cy), (cx - s * 0.6 + ox, cy - s), (cx - s * 0.6 + ox, cy + s)], col)


def key(c, x, y, w, h, face=(96, 110, 170, 255)):
    bevel_box(c, x, y, w + 1, h + 1, face, 1)


def level_editor():
    c = Canvas(320, 240)
    base = (30, 34, 52, 255)
    c.rect(0, 0, 320, 240, base)
    btn = (58, 66, 104, 255)
    # view frame at 47,1 (272x176)
    c.rect(46, 0, 274, 178, (14, 16, 26, 255))
    c.rect(47, 1, 272, 176, GROUT)
    # side panel: buttons 0-4
    for (x, y, w, h) in [(0, 15, 46, 48), (0, 63, 46, 39), (0, 102, 46, 42), (0, 144, 46, 10), (0, 154, 46, 86)]:
        bevel_box(c, x, y, w, h, btn, 1)
    c.rect(0, 0, 46, 15, (20, 22, 36, 255))
    # button 0: previous / next tile, fill all, fill every second cell
    key(c, 0, 26, 14, 15)
    arrow_icon(c, 0, 26, 14, 15, -1)
    key(c, 31, 26, 14, 15)
    arrow_icon(c, 31, 26, 14, 15, 1)
    c.rect(15, 26, 16, 16, (20, 22, 36, 255))
    key(c, 0, 54, 22, 8)
    c.rect(3, 56, 16, 5, (200, 210, 240, 255))
    key(c, 23, 54, 22, 8)
    for i in range(4):
        c.rect(26 + 4 * i, 56 + (i % 2) * 2, 3, 3, (200, 210, 240, 255))
    # button 1: tile kinds
    key(c, 0, 75, 15, 16)
    arrow_icon(c, 0, 75, 15, 16, -1)
    key(c, 31, 75, 15, 16)
    arrow_icon(c, 31, 75, 15, 16, 1)
    c.rect(15, 75, 16, 16, (20, 22, 36, 255))
    # button 2: food
    key(c, 0, 113, 12, 20)
    arrow_icon(c, 0, 113, 12, 20, -1)
    key(c, 33, 113, 12, 20)
    arrow_icon(c, 33, 113, 12, 20, 1)
    c.disc(23, 123, 10, (20, 22, 36, 255))
    # button 4: entity, look, kind
    key(c, 0, 165, 22, 9)
    arrow_icon(c, 0, 165, 22, 9, -1)
    key(c, 23, 165, 22, 9)
    arrow_icon(c, 23, 165, 22, 9, 1)
    key(c, 0, 176, 12, 19)
    arrow_icon(c, 0, 176, 12, 19, -1)
    key(c, 33, 176, 12, 19)
    arrow_icon(c, 33, 176, 12, 19, 1)
    c.disc(23, 185, 10, (20, 22, 36, 255))
    c.rect(2, 201, 42, 13, (20, 22, 36, 255))     # entity x and y numbers
    key(c, 0, 223, 15, 16)
    arrow_icon(c, 0, 223, 15, 16, -1)
    key(c, 31, 223, 15, 16)
    arrow_icon(c, 31, 223, 15, 16, 1)
    c.rect(15, 224, 16, 16, (20, 22, 36, 255))
    # command buttons 5-7 and 10-12
    for (x, y) in [(47, 179), (47, 200), (47, 221), (247, 179), (247, 200), (247, 221)]:
        bevel_box(c, x, y, 73, 19, (78, 88, 140, 255), 2)
    # button 8: level -5 / -1 / +1 / +5, button 9: time -50 / -10 / +10 / +50
    for (y, h, iy, ih) in [(178, 32, 188, 22), (210, 30, 220, 20)]:
        bevel_box(c, 122, y, 123, h, btn, 1)
        for k, (ix, d, dbl) in enumerate([(122, -1, True), (147, -1, False), (195, 1, False), (220, 1, True)]):
            key(c, ix, iy, 24, ih - 1)
            arrow_icon(c, ix, iy, 24, ih - 1, d, dbl)
        c.rect(172, iy, 23, ih, (20, 22, 36, 255))
    return c


BUILDERS = {
    "splash.png": splash,
    "bgTitle.png": title,
    "bgEnd.png": end,
    "bgGame.png": game,
    "bgLevelEd.png": level_editor,
}


def build(root):
    d = os.path.join(root, "tarno", "img")
    os.makedirs(d, exist_ok=True)
    for name, fn in BUILDERS.items():
        c = fn()
        c.make_key_safe()
        c.px = [p if p[3] else (0, 0, 0, 255) for p in c.px]
        write_png(os.path.join(d, name), c, alpha=False)
