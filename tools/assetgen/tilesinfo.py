"""Numbering of the ordinary tiles: 8 floor themes of 7 tiles (0-55).

Tile theme * 7 + v: v 0 and 1 plain floor, 2 and 3 worn floor, 4-6 decorated
floor. Tile 0 (theme 0, plain) is the floor the editor clears a level to.
Tiles 56-63 are the special kinds UP, DOWN, LEFT, RIGHT, STICKY, SLIPPY,
SOLID (the wall) and SPARE.
"""

# (name, base colour, accent colour) per theme
FLOOR_THEMES = [
    ("gum", (196, 98, 120), (226, 140, 156)),
    ("enamel", (196, 190, 172), (228, 224, 208)),
    ("tongue", (206, 84, 96), (236, 126, 132)),
    ("mint", (90, 168, 150), (136, 204, 184)),
    ("sky", (96, 138, 196), (142, 180, 228)),
    ("toffee", (170, 116, 62), (208, 156, 92)),
    ("berry", (118, 72, 150), (160, 112, 192)),
    ("lemon", (196, 176, 70), (230, 214, 118)),
]


def floor_tile(theme, c, r, rng):
    roll = rng.below(100)
    if roll < 70:
        v = (c + r) % 2
    elif roll < 90:
        v = 2 + rng.below(2)
    else:
        v = 4 + rng.below(3)
    return theme * 7 + v
