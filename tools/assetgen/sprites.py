"""Sprite images and strips of the game (tarno/img/spr*.png, mouseDir.png).

Every image is RGBA with alpha 0 or 255. Every image and every strip frame keeps
at least one transparent pixel (a surface without one would lose its white in
rotated draws), and no colour falls in the range the screen key swallows.
"""
import math
import os

from canvas import Canvas, write_png, mix, shade, hsv, CLEAR
from glyphs import bits
from tilesinfo import FLOOR_THEMES

INK = (40, 20, 44, 255)          # outlines
WHITE = (250, 250, 246, 255)
TOOTH = (252, 250, 236, 255)
MOUTH_IN = (92, 14, 36, 255)
TONGUE = (226, 92, 112, 255)
LIP = (214, 50, 84, 255)


def strip(frames, per_row=None):
    fw, fh = frames[0].w, frames[0].h
    per_row = per_row or len(frames)
    rows = (len(frames) + per_row - 1) // per_row
    out = Canvas(fw * per_row, fh * rows)
    for k, f in enumerate(frames):
        out.blit(f, (k % per_row) * fw, (k // per_row) * fh)
    return out


def ball_shade(base):
    def fn(dx, dy):
        light = -0.55 * dx - 0.65 * dy
        c = shade(base, 0.35 * light) if light > 0 else shade(base, 0.45 * light)
        if (dx + 0.35) ** 2 + (dy + 0.45) ** 2 < 0.05:
            c = shade(base, 0.7)
        return c
    return fn


def outlined(c, col=INK):
    c.outline(col)
    return c


def ensure_clear(c):
    """Guarantees a transparent corner pixel."""
    c.set(0, 0, CLEAR)
    return c


# ---------------------------------------------------------------- mouths

def draw_face_mouth(c, cx, cy, w, h, openness, teeth=True):
    """A mouth centred at cx, cy, w wide; openness 0 (shut) to 1."""
    if openness < 0.12:
        for x in range(int(cx - w / 2), int(cx + w / 2) + 1):
            t = (x - cx) / (w / 2)
            y = cy + 0.18 * h * (1 - t * t) * 0.5
            c.set(x, int(y), MOUTH_IN)
            c.set(x, int(y) + 1, shade(LIP, -0.2))
        return
    oh = max(2.0, h * openness)
    c.ellipse(cx, cy, w / 2 + 1, oh / 2 + 1, LIP)
    c.ellipse(cx, cy, w / 2, oh / 2, MOUTH_IN)
    if oh > 5:
        c.ellipse(cx, cy + oh * 0.3, w / 3, oh / 4, TONGUE)
    if teeth:
        tw = max(2, int(w / 5))
        top = int(cy - oh / 2 + 0.5)
        bot = int(cy + oh / 2 - 0.5)
        th = max(1, int(oh / 5))
        for k in range(-1, 2):
            x0 = int(cx + k * (tw + 1) - tw / 2)
            for x in range(x0, x0 + tw):
                for y in range(top, top + th):
                    if c.get(x, y) in (MOUTH_IN, TONGUE):
                        c.set(x, y, TOOTH)
        for k in (-0.5, 0.5):
            x0 = int(cx + k * (tw + 1) - tw / 2)
            for x in range(x0, x0 + tw):
                for y in range(bot - th + 1, bot + 1):
                    if c.get(x, y) in (MOUTH_IN, TONGUE):
                        c.set(x, y, TOOTH)


def draw_eyes(c, cx, cy, spread, r, look_dx=0.0):
    for s in (-1, 1):
        ex = cx + s * spread
        c.ellipse(ex, cy, r, r * 1.15, WHITE)
        c.disc(ex + look_dx * r * 0.4, cy + r * 0.2, max(0.8, r * 0.5), (24, 16, 40, 255))


def chomper(w, h, openness, body=(255, 176, 40, 255), mask=False):
    """The player's mouth: a round face that is mostly mouth."""
    c = Canvas(w, h)
    cx, cy = w / 2, h / 2
    rx, ry = w / 2 - 1.5, h / 2 - 1.5
    if mask:
        # the silhouette of the shown frames, rim included
        c.ellipse(cx, cy, rx, ry, (255, 255, 255, 255))
        outlined(c, (255, 255, 255, 255))
        return ensure_clear(c)
    c.ellipse(cx, cy, rx, ry, body, ball_shade(body))
    draw_eyes(c, cx, cy - ry * 0.45, rx * 0.36, max(1.5, rx * 0.2))
    draw_face_mouth(c, cx, cy + ry * 0.3, rx * 1.25, ry * 0.95, openness)
    outlined(c)
    return ensure_clear(c)


CHEW = [0.0, 0.3, 0.65, 1.0, 0.75, 0.45, 0.15]


def player_mouth(w, h):
    frames = [chomper(w, h, o) for o in CHEW]
    frames.append(chomper(w, h, 0, mask=True))
    return strip(frames)


# ---------------------------------------------------------------- title

LETTERS = ["Z", "M", "A", "W"]
LETTER_COLOURS = [(236, 64, 60, 255), (70, 190, 90, 255), (60, 130, 230, 255), (190, 90, 220, 255)]


def title_letter(k, open_):
    c = Canvas(64, 42)
    col = LETTER_COLOURS[k]
    g = bits(ord(LETTERS[k]))
    sx, sy = 8, 5
    ox, oy = 12, 2
    for (x, y) in g:
        yy = y - 2
        for py in range(sy):
            for px in range(sx):
                edge = 0.25 if py == 0 or px == 0 else (-0.25 if py == sy - 1 or px == sx - 1 else 0)
                c.set(ox + x * sx + px, oy + yy * sy + py, shade(col, edge))
    # a face across the letter: eyes on top, the mouth in the middle
    draw_eyes(c, 32, 10, 7, 3.2)
    draw_face_mouth(c, 32, 23, 30, 14, 0.95 if open_ else 0.0)
    outlined(c)
    return ensure_clear(c)


def title_letters():
    return strip([title_letter(k, False) for k in range(4)] + [title_letter(k, True) for k in range(4)])


def little_tooth():
    """sprMs: a small tooth with a face that drops onto the first letter."""
    c = Canvas(16, 18)
    c.ellipse(8, 6, 6.5, 5.5, TOOTH, ball_shade(TOOTH))
    c.rect(2, 6, 13, 5, TOOTH)
    c.polygon([(2, 10), (7, 10), (5.5, 17), (3, 17)], TOOTH)
    c.polygon([(9, 10), (14.5, 10), (13, 17), (10.5, 17)], TOOTH)
    for y in range(6, 11):
        c.set(13, y, shade(TOOTH, -0.15))
    c.set(5, 6, INK)
    c.set(10, 6, INK)
    c.set(6, 9, INK)
    c.set(7, 10, INK)
    c.set(8, 10, INK)
    c.set(9, 9, INK)
    outlined(c)
    return ensure_clear(c)


def tooth_block():
    """sprTooth: one block of the title jaws, 80 wide: gum along the top and two
    big teeth hanging from it. Drawn rotated 180 degrees for the lower jaw."""
    c = Canvas(80, 110)
    gum = (206, 76, 106, 255)
    for x in range(80):
        wave = 3 * math.sin(x / 80 * 2 * math.pi * 2)
        for y in range(0, int(26 + wave)):
            c.set(x, y, shade(gum, 0.15 - y / 26 * 0.3))
    for tx in (20, 60):
        for y in range(18, 106):
            t = (y - 18) / 88
            half = 17 if t < 0.75 else 17 * math.sqrt(max(0.0, 1 - ((t - 0.75) / 0.25) ** 2))
            for x in range(int(tx - half), int(tx + half) + 1):
                d = (x - tx) / 17
                c.set(x, y, shade(TOOTH, 0.1 - 0.35 * max(0.0, d) - 0.12 * t if d > -0.6 else -0.12))
        c.line(tx - 10, 28, tx - 10, 80, shade(TOOTH, 0.3))
    outlined(c, (110, 30, 56, 255))
    return ensure_clear(c)


def trap():
    """sprTrap: a snapping jaw trap shown above the menu items."""
    c = Canvas(120, 26)
    steel, dark = (168, 176, 196, 255), (90, 96, 120, 255)
    c.rect(4, 11, 112, 4, steel)
    c.rect(4, 15, 112, 1, dark)
    for k in range(14):
        x = 6 + k * 8
        c.polygon([(x, 11), (x + 8, 11), (x + 4, 2)], shade(steel, 0.25))
        c.polygon([(x + 4, 15), (x + 12, 15), (x + 8, 23)], shade(steel, -0.05))
    c.disc(8, 13, 4, dark)
    c.disc(112, 13, 4, dark)
    c.disc(60, 13, 5, (220, 190, 90, 255), ball_shade((220, 190, 90, 255)))
    outlined(c)
    return ensure_clear(c)


CAMEO_COLOURS = [(110, 210, 120, 255), (120, 160, 250, 255), (250, 130, 190, 255), (250, 220, 90, 255)]


def cameo_mouths():
    frames = []
    for col in CAMEO_COLOURS:
        for k in range(3):
            c = Canvas(20, 20)
            c.ellipse(10, 11, 8.5, 7.5, col, ball_shade(col))
            draw_eyes(c, 10, 7, 3.4, 1.8)
            draw_face_mouth(c, 10, 13, 11, 8, [0.0, 0.5, 1.0][k])
            outlined(c)
            frames.append(ensure_clear(c))
    return strip(frames)


# ---------------------------------------------------------------- flags

def flags():
    RED, WH, BLUE = (206, 32, 44, 255), (246, 246, 246, 255), (28, 52, 150, 255)
    designs = []

    def english(x, y):
        # a blue field with white and red diagonals and a white-edged red cross
        u, v = x / 21.0, y / 14.0
        d1 = abs(v - u) * 14
        d2 = abs(v - (1 - u)) * 14
        if abs(x - 10.5) < 1.5 or abs(y - 7) < 1.5:
            return RED
        if abs(x - 10.5) < 3 or abs(y - 7) < 3:
            return WH
        if min(d1, d2) < 0.9:
            return RED
        if min(d1, d2) < 2.2:
            return WH
        return BLUE
    designs.append(english)
    designs.append(lambda x, y: [BLUE, WH, RED][min(2, x * 3 // 22)])
    designs.append(lambda x, y: [(30, 30, 30, 255), (220, 28, 36, 255), (250, 200, 30, 255)][min(2, y * 3 // 15)])
    designs.append(lambda x, y: (250, 196, 20, 255) if 4 <= y <= 10 else (198, 30, 40, 255))
    designs.append(lambda x, y: [(20, 150, 70, 255), WH, RED][min(2, x * 3 // 22)])
    designs.append(lambda x, y: [(180, 30, 44, 255), WH, (30, 70, 150, 255)][min(2, y * 3 // 15)])
    frames = []
    for fn in designs:
        c = Canvas(24, 24)
        c.rect(1, 3, 2, 20, (120, 90, 60, 255))            # pole
        for y in range(15):
            for x in range(19):
                wave = int(round(1.2 * math.sin((x / 19) * math.pi * 1.5)))
                col = fn(int(x * 22 / 19), y)
                col = shade(col, 0.12 * math.cos((x / 19) * math.pi * 1.5))
                c.set(3 + x, 4 + y + wave, col)
        outlined(c)
        frames.append(ensure_clear(c))
    return strip(frames)


# ---------------------------------------------------------------- pointer and arrows

def pointer():
    c = Canvas(14, 20)
    pts = [(2, 2), (2, 16), (5.5, 12.5), (8.5, 18.5), (10.5, 17.5), (7.5, 11.5), (12, 11.5)]
    c.polygon(pts, WHITE)
    outlined(c, (20, 20, 30, 255))
    c.set(2, 2, WHITE)
    return ensure_clear(c)


def arrow_frame(octant, far):
    c = Canvas(16, 16)
    ang = math.radians(octant * 45)
    ca, sa = math.cos(ang), math.sin(ang)

    def rot(pts):
        return [(8 + x * ca - y * sa, 8 + x * sa + y * ca) for (x, y) in pts]
    col = (120, 255, 140, 255) if not far else (255, 220, 80, 255)
    if not far:
        c.polygon(rot([(0, -6.5), (4.5, -1), (1.5, -1), (1.5, 5.5), (-1.5, 5.5), (-1.5, -1), (-4.5, -1)]), col)
    else:
        c.polygon(rot([(0, -7), (5, -2), (-5, -2)]), col)
        c.polygon(rot([(0, -1.5), (5, 3.5), (-5, 3.5)]), col)
        c.polygon(rot([(-1.5, 3), (1.5, 3), (1.5, 7), (-1.5, 7)]), col)
    outlined(c, (20, 40, 30, 255))
    return ensure_clear(c)


def direction_arrows():
    return strip([arrow_frame(k, False) for k in range(8)] + [arrow_frame(k, True) for k in range(8)], 8)


# ---------------------------------------------------------------- tiles

def _noise(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 982451653) & 0xFFFFFFFF
    n = (n ^ (n >> 13)) * 1274126177 & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def floor_tile_image(theme, v):
    _, base, accent = FLOOR_THEMES[theme]
    base = base + (255,)
    accent = accent + (255,)
    c = Canvas(16, 16)
    b = base if v != 1 else shade(base, -0.06)
    for y in range(16):
        for x in range(16):
            col = b
            n = _noise(x, y, theme * 7 + v)
            col = shade(col, (n - 0.5) * 0.08)
            if x == 0 or y == 0:
                col = shade(col, 0.18)
            elif x == 15 or y == 15:
                col = shade(col, -0.25)
            c.set(x, y, col)
    if v in (2, 3):
        for k in range(10 + 6 * (v - 2)):
            x = int(_noise(k, 1, theme + v * 13) * 13) + 1
            y = int(_noise(k, 2, theme + v * 17) * 13) + 1
            c.set(x, y, shade(b, -0.22))
            c.set(x + 1, y, shade(b, 0.12))
    elif v == 4:
        for y in range(3, 14, 5):
            for x in range(3, 14, 5):
                c.disc(x + 0.5, y + 0.5, 1.3, accent)
    elif v == 5:
        for y in range(1, 15):
            for x in range(1, 15):
                if (x + y) % 6 < 2:
                    c.set(x, y, mix(b, accent, 0.6))
    elif v == 6:
        c.disc(8, 8, 4.5, accent)
        c.disc(8, 8, 2.5, b)
        c.set(7, 6, shade(accent, 0.4))
    return c


def special_tile(k):
    c = Canvas(16, 16)
    if k < 4:  # UP, DOWN, LEFT, RIGHT: a moving belt with chevrons
        belt = (54, 58, 78, 255)
        c.rect(0, 0, 16, 16, belt)
        c.frame(0, 0, 16, 16, (90, 96, 124, 255))
        chev = (255, 210, 60, 255)
        ch = Canvas(16, 16)
        for off in (2, 8):
            ch.polygon([(3, off + 5), (8, off), (13, off + 5), (13, off + 7.5), (8, off + 2.5), (3, off + 7.5)], chev)
        ch = ch.rotated90({0: 0, 1: 2, 2: 3, 3: 1}[k])
        c.blit(ch, 0, 0)
    elif k == 4:  # STICKY: green goo
        c.rect(0, 0, 16, 16, (70, 140, 40, 255))
        for (x, y, r) in [(4, 5, 2.5), (11, 4, 1.8), (9, 11, 3), (3, 12, 1.5), (13, 12, 1.2)]:
            c.disc(x, y, r, (120, 200, 70, 255))
            c.set(int(x - r / 2), int(y - r / 2), (200, 250, 170, 255))
        c.frame(0, 0, 16, 16, (44, 96, 24, 255))
    elif k == 5:  # SLIPPY: ice
        c.rect(0, 0, 16, 16, (176, 224, 250, 255))
        for i in range(16):
            c.set(i, 15 - i, (240, 252, 255, 255))
            if i > 3:
                c.set(i, 19 - i, WHITE)
        c.line(2, 6, 6, 2, WHITE)
        c.frame(0, 0, 16, 16, (110, 170, 210, 255))
    elif k == 6:  # SOLID: the wall, a raised enamel block
        face = (58, 48, 74, 255)
        for y in range(16):
            for x in range(16):
                if x <= 1 or y <= 1:
                    col = (150, 138, 178, 255)
                elif x >= 14 or y >= 14:
                    col = (26, 20, 34, 255)
                else:
                    col = shade(face, (_noise(x, y, 99) - 0.5) * 0.12)
                c.set(x, y, col)
        c.rect(4, 4, 8, 8, shade(face, 0.12))
        c.frame(4, 4, 8, 8, (30, 24, 40, 255))
        c.line(5, 5, 10, 5, (120, 110, 150, 255))
    else:  # SPARE: a plain marked tile with no effect
        c.rect(0, 0, 16, 16, (120, 120, 132, 255))
        c.frame(0, 0, 16, 16, (150, 150, 164, 255))
        for i in range(3, 13, 3):
            c.set(i, i, (160, 160, 176, 255))
            c.set(15 - i, i, (160, 160, 176, 255))
    return c


def tiles():
    frames = []
    for theme in range(8):
        for v in range(7):
            frames.append(floor_tile_image(theme, v))
    for k in range(8):
        frames.append(special_tile(k))
    for f in frames:
        # the corner pixel is left out; the play field under it has the
        # same dark grout colour as the tile seams
        f.set(0, 0, CLEAR)
    return strip(frames, 8)


# ---------------------------------------------------------------- food

def food_frame(k):
    c = Canvas(20, 20)
    shape, pal = k % 16, k // 16
    hue = (pal * 47) % 360
    tint = hsv(hue, 0.65, 0.95)
    if k == 0:  # kind 0 means no food: an empty plate, never shown in play
        c.ellipse(10, 12, 8, 4, (226, 226, 236, 255))
        c.ellipse(10, 12, 5, 2.4, (200, 200, 214, 255))
        return ensure_clear(outlined(c))
    if shape == 0:  # wrapped sweet
        col = tint
        c.polygon([(2, 6), (6, 9), (6, 11), (2, 14)], shade(col, 0.25))
        c.polygon([(18, 6), (14, 9), (14, 11), (18, 14)], shade(col, 0.25))
        c.ellipse(10, 10, 5, 4.5, col, ball_shade(col))
    elif shape == 1:  # round sweet (kind 1, the common one)
        col = hsv(hue + 320, 0.7, 1.0)
        c.disc(10, 10, 5, col, ball_shade(col))
        c.line(7, 10, 13, 10, shade(col, 0.5))
    elif shape == 2:  # cherries (kind 2)
        red = (214, 26, 40, 255) if pal == 0 else hsv(hue, 0.85, 0.85)
        c.line(6, 12, 11, 3, (60, 130, 40, 255))
        c.line(14, 11, 11, 3, (60, 130, 40, 255))
        c.polygon([(11, 3), (16, 2), (14, 5)], (80, 170, 60, 255))
        c.disc(6, 13, 4, red, ball_shade(red))
        c.disc(14, 12, 4, red, ball_shade(red))
    elif shape == 3:  # cake slice (kind 3)
        sponge, cream = (236, 196, 120, 255), (255, 246, 236, 255)
        c.polygon([(2, 9), (18, 5), (18, 17), (2, 17)], sponge)
        c.polygon([(2, 9), (18, 5), (18, 8), (2, 11)], cream)
        c.rect(2, 13, 17, 1, hsv(hue + 340, 0.6, 0.95))
        c.disc(13, 4, 2.5, (214, 26, 40, 255), ball_shade((214, 26, 40, 255)))
    elif shape == 4:  # burger (kind 4)
        bun = (226, 150, 60, 255)
        c.ellipse(10, 7, 8, 4.5, bun, ball_shade(bun))
        c.rect(2, 9, 17, 2, (90, 190, 60, 255))
        c.rect(2, 11, 17, 2, (120, 60, 30, 255))
        c.rect(2, 13, 17, 1, (250, 210, 60, 255))
        c.ellipse(10, 15, 8, 2.5, shade(bun, -0.1))
        for x in (6, 10, 14):
            c.set(x, 5, (255, 240, 200, 255))
    elif shape == 5:  # donut
        c.disc(10, 10, 7, (210, 150, 80, 255))
        c.disc(10, 9.5, 6, tint)
        c.disc(10, 10, 2.5, CLEAR)
        for (x, y) in [(6, 7), (13, 8), (8, 13), (12, 12), (10, 6)]:
            c.set(x, y, hsv(hue + 180, 0.8, 1.0))
    elif shape == 6:  # lollipop
        c.line(10, 11, 10, 19, (240, 240, 230, 255))
        c.disc(10, 7, 6, tint)
        for a in range(0, 360, 20):
            r = a / 360 * 5.5
            c.set(int(10 + r * math.cos(math.radians(a * 2))), int(7 + r * math.sin(math.radians(a * 2))), WHITE)
    elif shape == 7:  # ice cream cone
        c.polygon([(5, 9), (15, 9), (10, 19)], (220, 160, 80, 255))
        for i in range(3):
            c.line(6 + 3 * i, 9, 10, 18, (180, 120, 50, 255))
        c.disc(10, 7, 5.5, tint, ball_shade(tint))
    elif shape == 8:  # carrot / root
        col = (250, 130, 30, 255) if pal % 2 == 0 else hsv(hue, 0.7, 0.9)
        c.polygon([(6, 6), (14, 6), (10, 19)], col)
        for y in (9, 12, 15):
            c.set(9, y, shade(col, -0.3))
        c.polygon([(7, 6), (9, 0), (10, 6)], (70, 170, 60, 255))
        c.polygon([(10, 6), (13, 1), (13, 6)], (90, 190, 70, 255))
    elif shape == 9:  # banana: a crescent with brown tips
        col = (250, 220, 60, 255) if pal % 2 == 0 else hsv(hue + 40, 0.6, 1.0)
        for y in range(20):
            for x in range(20):
                outer = math.hypot(x + 0.5 - 10, (y + 0.5 - 3) * 1.1) <= 9.5
                inner = math.hypot(x + 0.5 - 10, (y + 0.5 - 0.5) * 1.1) <= 9.0
                if outer and not inner:
                    c.set(x, y, shade(col, -0.25) if y > 10 else col)
        for (x, y) in [(1, 5), (2, 5), (18, 5), (17, 5)]:
            if c.get(x, y)[3]:
                c.set(x, y, (110, 70, 30, 255))
    elif shape == 10:  # grapes
        col = hsv(280 + pal * 20, 0.6, 0.8)
        for (x, y) in [(7, 7), (12, 7), (9.5, 10), (5, 11), (14, 11), (7.5, 14), (12, 14), (10, 17)]:
            c.disc(x, y, 2.6, col, ball_shade(col))
        c.line(10, 2, 10, 5, (90, 140, 50, 255))
    elif shape == 11:  # strawberry
        col = (232, 40, 60, 255)
        c.polygon([(3, 7), (17, 7), (10, 19)], col)
        c.ellipse(10, 8, 7, 3.5, col)
        for (x, y) in [(7, 10), (12, 10), (10, 13), (8, 15), (12, 14), (5, 8), (15, 8)]:
            c.set(x, y, (255, 230, 120, 255))
        c.polygon([(5, 5), (10, 3), (15, 5), (10, 7)], (70, 170, 60, 255))
    elif shape == 12:  # cookie
        col = (206, 150, 86, 255)
        c.disc(10, 10, 7.5, col, ball_shade(col))
        for (x, y) in [(7, 7), (12, 8), (9, 12), (13, 13), (6, 11)]:
            c.disc(x, y, 1, (90, 50, 30, 255))
    elif shape == 13:  # pizza slice
        c.polygon([(3, 4), (17, 4), (10, 18)], (250, 200, 80, 255))
        c.rect(3, 3, 15, 2, (200, 130, 50, 255))
        for (x, y) in [(7, 7), (12, 7), (10, 11)]:
            c.disc(x, y, 1.5, (200, 40, 40, 255))
    elif shape == 14:  # cupcake
        c.polygon([(5, 11), (15, 11), (13, 18), (7, 18)], hsv(hue + 200, 0.5, 0.9))
        c.ellipse(10, 9, 6, 4, (255, 240, 246, 255))
        c.ellipse(10, 6, 3.5, 3, (255, 240, 246, 255))
        c.disc(10, 3, 1.6, (214, 26, 40, 255))
    else:  # apple
        col = (216, 40, 44, 255) if pal % 3 == 0 else ((120, 200, 60, 255) if pal % 3 == 1 else (250, 200, 60, 255))
        c.disc(7.5, 11, 5.5, col, ball_shade(col))
        c.disc(12.5, 11, 5.5, col, ball_shade(col))
        c.line(10, 2, 10, 6, (110, 70, 30, 255))
        c.polygon([(10, 4), (15, 2), (13, 5)], (80, 170, 60, 255))
    outlined(c)
    return ensure_clear(c)


def foods():
    return strip([food_frame(k) for k in range(128)], 16)


# ---------------------------------------------------------------- germs

def start_marker(p):
    c = Canvas(20, 20)
    glow = [(90, 240, 140, 255), (140, 255, 180, 255), (200, 255, 220, 255)][p]
    r = 8.5 - p * 0.6
    for y in range(20):
        for x in range(20):
            d = math.hypot(x + 0.5 - 10, y + 0.5 - 10)
            if r - 1.8 <= d <= r:
                c.set(x, y, glow)
    g = bits(ord("S"))
    for (x, y) in g:
        c.set(8 + x, 4 + y - 1, (250, 250, 250, 255))
        c.set(8 + x, 4 + y, (250, 250, 250, 255)) if False else None
    outlined(c, (20, 60, 40, 255))
    return ensure_clear(c)


def germ(look, p):
    kind = (look - 1) // 3 + 1
    var = (look - 1) % 3
    c = Canvas(20, 20)
    hue = (kind * 67 + var * 18) % 360
    body = hsv(hue, 0.62 - 0.1 * var, 0.9 - 0.08 * var)
    lobes = 3 + (kind % 5)
    amp = 0.07 + 0.04 * (kind % 3)
    phase = p * 2 * math.pi / 3 / lobes
    base_r = 6.6 - 0.3 * var
    squash = 1.0
    if kind in (1, 2, 18, 19):
        squash = 0.8     # wide germs move sideways
    elif kind in (3, 4, 20, 21):
        squash = 1.2     # tall germs move up and down

    def radius(a):
        return base_r * (1 + amp * math.sin(lobes * a + phase * lobes) + 0.06 * math.sin(p * 2.1 + a))
    # cilia
    for i in range(lobes * 2):
        a = i * math.pi / lobes + phase
        r0 = radius(a)
        r1 = r0 + 2.2 + 0.6 * ((i + p) % 2)
        x0, y0 = 10 + r0 * math.cos(a), 10 + r0 * math.sin(a) * squash
        x1, y1 = 10 + r1 * math.cos(a), 10 + r1 * math.sin(a) * squash
        c.line(x0, y0, x1, y1, shade(body, -0.35))
    fn = ball_shade(body)
    for y in range(20):
        for x in range(20):
            dx, dy = x + 0.5 - 10, (y + 0.5 - 10) / squash
            d = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            if d <= radius(a):
                c.set(x, y, fn(dx / base_r, dy / base_r))
    # spots
    for i in range(var + 1):
        a = 2.2 + i * 2.1
        c.disc(10 + 3.6 * math.cos(a), 10 + 3.6 * math.sin(a) * squash, 1.1, shade(body, -0.25))
    # eyes: one for wanderers and still germs, two otherwise, angry brows on chasers
    eye_y = 8.5
    if kind in (13, 17):
        c.disc(10, eye_y, 2.4, WHITE)
        c.disc(10 + (p - 1) * 0.7, eye_y + 0.5, 1.2, (20, 10, 30, 255))
    else:
        for s in (-1, 1):
            c.disc(10 + s * 2.6, eye_y, 1.7, WHITE)
            c.set(int(10 + s * 2.6 + (p - 1) * 0.5), int(eye_y + 0.6), (20, 10, 30, 255))
        if kind in (14, 15, 16):
            c.line(6.5, 5.5, 9, 6.8, (30, 10, 20, 255))
            c.line(13.5, 5.5, 11, 6.8, (30, 10, 20, 255))
    # mouth
    if kind in (14, 15, 16):
        c.rect(7, 12, 6, 2, (60, 10, 20, 255))
        c.set(8, 12, WHITE)
        c.set(11, 12, WHITE)
    else:
        c.line(8, 12.5, 12, 12.5, shade(body, -0.5))
    outlined(c)
    return ensure_clear(c)


def germs():
    frames = [start_marker(p) for p in range(3)]
    for look in range(1, 64):
        for p in range(3):
            frames.append(germ(look, p))
    return strip(frames, 24)


# ---------------------------------------------------------------- movement pictures

def movement(kind):
    c = Canvas(16, 16)
    c.rect(1, 1, 14, 14, (36, 40, 60, 255))
    c.frame(1, 1, 14, 14, (96, 104, 140, 255))
    col = (130, 230, 255, 255)
    hot = (255, 220, 90, 255)

    def arrowhead(x, y, dx, dy):
        px, py = -dy, dx
        c.polygon([(x + dx * 2.5, y + dy * 2.5), (x + px * 2.2, y + py * 2.2), (x - px * 2.2, y - py * 2.2)], hot)

    def two_way(x0, y0, x1, y1, first_to_end):
        c.line(x0, y0, x1, y1, col)
        dx, dy = (x1 - x0), (y1 - y0)
        n = math.hypot(dx, dy)
        dx, dy = dx / n, dy / n
        if first_to_end:
            arrowhead(x1, y1, dx, dy)
            c.set(int(x0), int(y0), col)
        else:
            arrowhead(x0, y0, -dx, -dy)
    if kind == 0:  # no behaviour: the player's start
        c.disc(8, 8, 4.5, (255, 176, 40, 255))
        c.polygon([(8, 8), (13, 5.5), (13, 10.5)], (36, 40, 60, 255))
    elif kind in (1, 2):
        two_way(3, 8, 12.5, 8, kind == 1)
    elif kind in (3, 4):
        two_way(8, 12.5, 8, 3, kind == 3)
    elif kind in (5, 6):
        two_way(12, 12, 4, 4, kind == 5)
    elif kind in (7, 8):
        two_way(4, 12, 12, 4, kind == 7)
    elif 9 <= kind <= 12:
        pts = [(3, 12), (7, 4), (11, 12), (13, 8)]
        for a, b in zip(pts, pts[1:]):
            c.line(a[0], a[1], b[0], b[1], col)
        start = {9: (-1, -1), 10: (-1, 1), 11: (1, 1), 12: (1, -1)}[kind]
        arrowhead(8, 8, start[0] * 0.7, start[1] * 0.7)
    elif kind == 13:
        pts = [(3, 9), (5, 5), (8, 10), (10, 4), (13, 8), (11, 12)]
        for a, b in zip(pts, pts[1:]):
            c.line(a[0], a[1], b[0], b[1], col)
    elif kind in (14, 15, 16):
        c.disc(8, 8, 2, hot)
        dirs = 8 if kind != 15 else 4
        for i in range(dirs):
            a = i * 2 * math.pi / dirs
            c.line(8 + 3.5 * math.cos(a), 8 + 3.5 * math.sin(a), 8 + 6 * math.cos(a), 8 + 6 * math.sin(a), col)
        if kind == 16:
            for i in range(24):
                a = i * math.pi / 12
                c.set(int(8 + 6.3 * math.cos(a)), int(8 + 6.3 * math.sin(a)), (200, 120, 255, 255))
    elif kind == 17:
        c.rect(5, 5, 6, 6, col)
    elif kind in (18, 19):
        pts = [(3, 4), (12, 4), (12, 8), (3, 8), (3, 12), (12, 12)]
        if kind == 19:
            pts = [(13 - x + 2, y) for (x, y) in pts]
        for a, b in zip(pts, pts[1:]):
            c.line(a[0], a[1], b[0], b[1], col)
        arrowhead(pts[0][0], pts[0][1], 1 if kind == 18 else -1, 0)
    elif kind in (20, 21):
        pts = [(4, 3), (4, 12), (8, 12), (8, 3), (12, 3), (12, 12)]
        if kind == 21:
            pts = [(16 - x, y) for (x, y) in pts]
        for a, b in zip(pts, pts[1:]):
            c.line(a[0], a[1], b[0], b[1], col)
        arrowhead(pts[0][0], pts[0][1], 0, 1)
    return ensure_clear(c)


def movements():
    return strip([movement(k) for k in range(22)], 22)


# ---------------------------------------------------------------- logo

def logo():
    """sprTarno: the maker's mark shown in the intro over green: a grinning
    tooth in a ring with the studio letters under it."""
    c = Canvas(112, 84)
    ring = (250, 236, 170, 255)
    for y in range(60):
        for x in range(112):
            d = math.hypot(x + 0.5 - 56, y + 0.5 - 30)
            if 23 <= d <= 28:
                c.set(x, y, shade(ring, 0.2 * math.sin(math.atan2(y - 30, x - 56))))
    big = little_tooth().scaled(2)
    c.blit(big, 56 - big.w // 2, 30 - big.h // 2)
    word = "ZABBERMAW"
    for i, ch in enumerate(word):
        for (x, y) in bits(ord(ch)):
            c.rect(56 - len(word) * 6 + i * 12 + x * 2, 62 + (y - 2) * 2, 2, 2, (255, 255, 255, 255))
    outlined(c, (20, 60, 20, 255))
    return ensure_clear(c)


def build(root):
    d = os.path.join(root, "tarno", "img")
    os.makedirs(d, exist_ok=True)
    out = {
        "sprTarno.png": logo(),
        "sprTooth.png": tooth_block(),
        "sprMsMouth.png": player_mouth(25, 22),
        "sprMsBotox.png": player_mouth(50, 44),
        "sprZOLT.png": title_letters(),
        "sprMs.png": little_tooth(),
        "sprTrap.png": trap(),
        "sprTitleMouths.png": cameo_mouths(),
        "sprFlags.png": flags(),
        "sprMousePointer.png": pointer(),
        "mouseDir.png": direction_arrows(),
        "sprTiles16.png": tiles(),
        "sprFood20.png": foods(),
        "sprGerms20.png": germs(),
        "sprMovements.png": movements(),
    }
    for name, canvas in out.items():
        canvas.make_key_safe()
        write_png(os.path.join(d, name), canvas)
