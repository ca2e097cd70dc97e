"""Contact sheets: one PNG per family of art (fonts, sprites, tiles, backgrounds)
so the whole set can be looked at at once.

    python3 tools/assetgen/contact.py [assets folder] [output folder]

Defaults: assets/ of the repo and contact/ in the current folder. Sprite frames
sit on a checkerboard (transparent pixels show it), each strip frame in its own
cell with a gap, so frame sizes and counts can be seen.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas, read_png, write_png  # noqa: E402
from glyphs import covered  # noqa: E402
import spritelist  # noqa: E402

BG = (24, 26, 34, 255)
CHECK = ((70, 70, 84, 255), (96, 96, 112, 255))
INK = (230, 230, 240, 255)


def checker(c, x0, y0, w, h):
    for y in range(h):
        for x in range(w):
            c.set(x0 + x, y0 + y, CHECK[((x // 4) + (y // 4)) % 2])


def paste(dst, src, x0, y0, sx=0, sy=0, w=None, h=None, scale=1):
    w = src.w if w is None else w
    h = src.h if h is None else h
    for y in range(h * scale):
        for x in range(w * scale):
            p = src.get(sx + x // scale, sy + y // scale)
            if p[3]:
                dst.set(x0 + x, y0 + y, p)


class Writer:
    """Labels in the editor font of the assets themselves."""

    def __init__(self, assets):
        self.font = read_png(os.path.join(assets, "tarno", "fnt", "04Ed.png"))

    def text(self, dst, s, x, y):
        for i, ch in enumerate(s.upper().encode("latin-1")):
            paste(dst, self.font, x + i * 6, y, (ch % 16) * 6, (ch // 16) * 10, 6, 10)


def font_sheet(assets, writer):
    names = ["00large.png", "01white.png", "02dkgrey.png", "03Scores.png", "04Ed.png"]
    imgs = [read_png(os.path.join(assets, "tarno", "fnt", n)) for n in names]
    sample = "ZABBERMAW 0123456789 .,:!?-*&[] \xc9\xc7\xd1\xdc\xcb\xc0"
    height = 20
    for img in imgs:
        ch = img.h // (16 if img.w < img.h else 8)
        height += img.h + ch + 44
    sheet = Canvas(720, height, (60, 66, 90, 255))
    y = 10
    for name, img in zip(names, imgs):
        cw = img.w // 16
        chh = img.h // (16 if img.w < img.h else 8)
        writer.text(sheet, name, 10, y)
        y += 14
        paste(sheet, img, 10, y)
        y += img.h + 8
        # a sample line at the font's own pitch (font 0 at its pitch of width - 16)
        pitch = cw - 16 if name.startswith("00") else cw
        for i, code in enumerate(sample.encode("latin-1")):
            if code < 16 * (img.h // chh) and covered(code):
                paste(sheet, img, 10 + i * pitch, y, (code % 16) * cw, (code // 16) * chh, cw, chh)
        y += chh + 22
    return sheet


def sprite_sheet(assets, writer, tiles):
    items = [s for s in spritelist.SPRITES if (s[0] in ("sprTiles16", "sprMovements")) == tiles]
    cells = []
    for name, fname, fw, fh, count in items:
        img = read_png(os.path.join(assets, fname))
        if fw is None:
            fw, fh, count = img.w, img.h, 1
        per_row = img.w // fw
        cells.append((name, img, fw, fh, count, per_row))
    scale = 2
    width = 1200
    y = 10
    layout = []
    for name, img, fw, fh, count, per_row in cells:
        cols = max(1, min(count, (width - 20) // (fw * scale + 4)))
        rows = (count + cols - 1) // cols
        layout.append((y, name, img, fw, fh, count, per_row, cols))
        y += 14 + rows * (fh * scale + 4) + 10
    sheet = Canvas(width, y, BG)
    for y0, name, img, fw, fh, count, per_row, cols in layout:
        writer.text(sheet, "%s  %dx%d x %d" % (name, fw, fh, count), 10, y0)
        for k in range(count):
            x = 10 + (k % cols) * (fw * scale + 4)
            yy = y0 + 14 + (k // cols) * (fh * scale + 4)
            checker(sheet, x, yy, fw * scale, fh * scale)
            paste(sheet, img, x, yy, (k % per_row) * fw, (k // per_row) * fh, fw, fh, scale)
    return sheet


class Printer:
    """Prints with the game's own fonts onto a screen picture."""

    def __init__(self, assets, screen):
        names = ["00large.png", "01white.png", "02dkgrey.png", "03Scores.png", "04Ed.png"]
        self.fonts = [read_png(os.path.join(assets, "tarno", "fnt", n)) for n in names]
        self.screen = screen

    def size(self, n):
        f = self.fonts[n]
        return f.w // 16, f.h // (16 if f.w < f.h else 8)

    def __call__(self, n, s, x, y):
        fnt = self.fonts[n]
        cw, ch = self.size(n)
        data = s.encode("latin-1") if isinstance(s, str) else s
        for i, code in enumerate(data):
            paste(self.screen, fnt, int(x) + i * cw, int(y), (code % 16) * cw, (code // 16) * ch, cw, ch)


def sprite_at(screen, img, fw, fh, frame, x, y, centre=True):
    per_row = img.w // fw
    if centre:
        x, y = x - fw // 2, y - fh // 2
    paste(screen, img, int(x), int(y), (frame % per_row) * fw, (frame // per_row) * fh, fw, fh)


def lang_entries(assets):
    with open(os.path.join(assets, "lang.dat"), "rb") as f:
        lines = f.read().split(b"\n")
    out = []
    for line in lines:
        pieces = [p for p in line.rstrip(b"\r").split(b",") if p]
        if len(pieces) == 7:
            out.append(pieces[1:])
    return out


def title_mock(assets, language):
    """The main menu once everything has flown in."""
    img = lambda n: read_png(os.path.join(assets, "tarno", "img", n))  # noqa: E731
    screen = read_png(os.path.join(assets, "tarno", "img", "bgTitle.png"))
    letters, botox, trap, flags = img("sprZOLT.png"), img("sprMsBotox.png"), img("sprTrap.png"), img("sprFlags.png")
    for k, x in zip(range(4), (69, 162, 203, 246)):
        sprite_at(screen, letters, 64, 42, k + (4 if k == 2 else 0), x, 60)
    sprite_at(screen, botox, 50, 44, 3, 116, 50)
    sprite_at(screen, trap, trap.w, trap.h, 0, 155, 91)
    ms = img("sprMs.png")
    sprite_at(screen, ms, ms.w, ms.h, 0, 55, 30)
    for k in range(6):
        if k == language:
            for yy in range(214, 240):
                for xx in range(87 + 26 * k, 113 + 26 * k):
                    screen.set(xx, yy, (255, 255, 255, 255))
        sprite_at(screen, flags, 24, 24, k, 100 + 26 * k, 227)
    say = Printer(assets, screen)
    say(2, "[", 76, 223)
    say(2, "]", 243, 223)
    w, _ = say.size(1)
    texts = lang_entries(assets)
    for i in range(5):
        t = texts[i + 1][language]
        say(1 if i == 0 else 2, t, 160 - len(t) * w // 2, 120 + 15 * i)
    say(4, "SPEED: X1.3", 0, 8)
    mouths = img("sprTitleMouths.png")
    sprite_at(screen, mouths, 20, 20, 4, 109 + 50, 89 - 5, centre=False)
    sprite_at(screen, img("sprMousePointer.png"), 14, 20, 0, 150 - 2, 127 - 2, centre=False)
    return screen


def draw_level(assets, screen, level, x0, y0, editor):
    """Tiles, food and germs of a level of level.dat at (x0, y0), as the level
    view draws them (the editor also shows entity 0, the start). Returns the
    level's record."""
    img = lambda n: read_png(os.path.join(assets, "tarno", "img", n))  # noqa: E731
    tiles, food, germs = img("sprTiles16.png"), img("sprFood20.png"), img("sprGerms20.png")
    with open(os.path.join(assets, "level.dat"), "rb") as f:
        rec = f.read()[level * 642:(level + 1) * 642]
    for i in range(187):
        sprite_at(screen, tiles, 16, 16, rec[i], x0 + (i % 17) * 16, y0 + (i // 17) * 16, centre=False)
    for i in range(187):
        if rec[187 + 2 * i]:
            sprite_at(screen, food, 20, 20, rec[187 + 2 * i], x0 + (i % 17) * 16 + 8, y0 + (i // 17) * 16 + 8)
    for e in range(20):
        look, x, y, kind = rec[561 + 4 * e:565 + 4 * e]
        if (kind and e > 0) or (editor and e == 0):
            sprite_at(screen, germs, 20, 20, look * 3, x0 + x * 16 + 8, y0 + y * 16 + 8)
    return rec


EDITOR_BUTTONS = [(25, 0, 15, 46, 48, 0), (31, 0, 63, 46, 39, 0), (26, 0, 102, 46, 42, 0), (41, 0, 144, 46, 10, 1),
                  (27, 0, 154, 46, 90, 0), (32, 47, 179, 73, 18, 1), (33, 47, 200, 73, 18, 1),
                  (34, 47, 221, 73, 18, 1), (24, 122, 178, 123, 32, 2), (35, 122, 210, 123, 30, 2),
                  (29, 247, 179, 73, 18, 1), (30, 247, 200, 73, 18, 1), (28, 247, 221, 73, 18, 1)]


def editor_mock(assets, level, language):
    """The level editor with a level loaded and every label printed."""
    img = lambda n: read_png(os.path.join(assets, "tarno", "img", n))  # noqa: E731
    screen = img("bgLevelEd.png")
    tiles, food, germs, moves = img("sprTiles16.png"), img("sprFood20.png"), img("sprGerms20.png"), img("sprMovements.png")
    rec = draw_level(assets, screen, level, 47, 1, True)
    say = Printer(assets, screen)
    for i in range(187):
        if rec[187 + 2 * i]:
            o = rec[188 + 2 * i]
            say(4, str(o) if o else "?", 47 + (i % 17) * 16, 1 + (i // 17) * 16 + 10)
    w, h = say.size(4)
    texts = lang_entries(assets)
    for entry, x, y, bw, bh, mode in EDITOR_BUTTONS:
        t = texts[entry][language]
        cx = x + bw // 2 - len(t) * w // 2
        ly = {0: y + 3, 1: y + bh // 2 - h // 2 + 1, 2: y + 2}[mode]
        say(4, t, cx, ly)
    sprite_at(screen, tiles, 16, 16, 3, 15, 26, centre=False)
    say(4, "3", 14, 44)
    sprite_at(screen, tiles, 16, 16, 56 + 6, 15, 75, centre=False)
    say(4, "SOLID", 2, 93)
    sprite_at(screen, food, 20, 20, 2, 23, 123)
    say(4, "2", 3, 135)
    say(4, "40", 25, 135)
    sprite_at(screen, germs, 20, 20, 4 * 3, 23, 185)
    say(4, "2", 8, 167)
    say(4, "20", 27, 167)
    say(4, "5", 8, 204)
    say(4, "3", 27, 204)
    sprite_at(screen, moves, 16, 16, 2, 15, 224, centre=False)
    say(4, str(level), 175, 196)
    say(4, str(rec[641] * 10), 175, 227)
    return screen


def play_mock(assets, level):
    """The play screen of a level as the game composes it: background, tiles,
    food, germs, the mouth at the start and the HUD texts."""
    screen = read_png(os.path.join(assets, "tarno", "img", "bgGame.png"))
    mouth = read_png(os.path.join(assets, "tarno", "img", "sprMsMouth.png"))
    rec = draw_level(assets, screen, level, 24, 43, False)
    sx, sy = rec[562], rec[563]
    paste(screen, mouth, 24 + sx * 16 + 8 - 12, 43 + sy * 16 + 8 - 11, 75, 0, 25, 22)
    say = Printer(assets, screen)
    say(1, "1UP", 14, 10)
    say(1, "1230", 47, 10)
    say(2, "2UP", 14, 26)
    say(2, "0", 47, 26)
    say(1, "***", 207, 10)
    say(1, str(rec[641] * 10), 215, 26)
    say(1, str(level), 271, 26)
    say(3, "&", 312, 2)
    return screen


def background_sheet(assets, writer):
    names = spritelist.BACKGROUNDS
    sheet = Canvas(20 + 3 * 330, 20 + 3 * 260, BG)
    pics = [(os.path.basename(n), read_png(os.path.join(assets, n))) for n in names]
    pics.append(("PLAY SCREEN OF LEVEL 33", play_mock(assets, 33)))
    pics.append(("MENU IN FRENCH", title_mock(assets, 1)))
    pics.append(("EDITOR ON LEVEL 12 IN GERMAN", editor_mock(assets, 12, 2)))
    pics.append(("MENU IN DUTCH", title_mock(assets, 5)))
    for i, (label, img) in enumerate(pics):
        x, y = 10 + (i % 3) * 330, 10 + (i // 3) * 260
        writer.text(sheet, label, x, y)
        paste(sheet, img, x, y + 12, 0, 0, 320, 240)
    return sheet


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets")
    out = sys.argv[2] if len(sys.argv) > 2 else "contact"
    os.makedirs(out, exist_ok=True)
    writer = Writer(assets)
    write_png(os.path.join(out, "fonts.png"), font_sheet(assets, writer), alpha=False)
    if os.path.exists(os.path.join(assets, "tarno", "img", "sprTiles16.png")):
        write_png(os.path.join(out, "sprites.png"), sprite_sheet(assets, writer, False), alpha=False)
        write_png(os.path.join(out, "tiles.png"), sprite_sheet(assets, writer, True), alpha=False)
    if os.path.exists(os.path.join(assets, spritelist.BACKGROUNDS[0])):
        write_png(os.path.join(out, "backgrounds.png"), background_sheet(assets, writer), alpha=False)
    print("contact sheets written to", out)


if __name__ == "__main__":
    main()
