"""level.dat: 100 levels of 642 bytes, made from a fixed seed.

Record: 187 tile bytes (row * 17 + col), 187 pairs of food kind and order
number, 20 entities of look, x, y, kind, and the time / 10.

Authoring rules kept here and checked again by the asset test:
- every level 1-99 has food (kinds 1-127), and every food can be reached from
  the start over cells that are neither walls (62) nor other special tiles, so
  no push, brake or slide tile is ever needed to get anywhere;
- order numbers are 1..n without gaps or repeats;
- germs stand on open cells at least four steps from the start, never on it;
- cells within 17 x 11; bonus levels at 5, 10, ..., 95 (their time is set by
  the game); the germ kinds grow from patrols to chasers over the levels.
"""
import os

from tilesinfo import FLOOR_THEMES, floor_tile

W, H = 17, 11
SOLID, SPECIALS = 62, (56, 57, 58, 59, 60, 61)
RECORD = 642
LEVELS = 100


class Rng:
    """A small fixed generator so the levels never depend on Python's own."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return self.s >> 8

    def below(self, n):
        return self.next() % n

    def chance(self, p):
        return self.next() % 10000 < p * 10000

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def shuffle(self, seq):
        for i in range(len(seq) - 1, 0, -1):
            j = self.below(i + 1)
            seq[i], seq[j] = seq[j], seq[i]


def idx(c, r):
    return r * W + c


def neighbours(c, r):
    for dc, dr in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        if 0 <= c + dc < W and 0 <= r + dr < H:
            yield c + dc, r + dr


def reachable(tiles, start, blocked=(SOLID,) + SPECIALS):
    seen = {start}
    todo = [start]
    while todo:
        c, r = todo.pop()
        for n in neighbours(c, r):
            if n not in seen and tiles[idx(*n)] not in blocked:
                seen.add(n)
                todo.append(n)
    return seen


# ---- layouts: each returns a set of wall cells ----

def layout_open(rng, level):
    return set()


def layout_pillars(rng, level):
    walls = set()
    step = rng.pick([2, 3, 4])
    for r in range(2, H - 1, 2 if step == 2 else 3):
        for c in range(2, W - 1, step):
            walls.add((c, r))
    return walls


def layout_maze(rng, level):
    """A carved maze on the odd cells, with extra openings so that few dead ends
    stay (dead ends are traps with chasers about)."""
    walls = {(c, r) for c in range(W) for r in range(H)}
    nodes = [(c, r) for c in range(1, W, 2) for r in range(1, H, 2)]
    start = rng.pick(nodes)
    stack, seen = [start], {start}
    walls.discard(start)
    while stack:
        c, r = stack[-1]
        opts = [(c + dc, r + dr) for dc, dr in ((2, 0), (-2, 0), (0, 2), (0, -2))
                if (c + dc, r + dr) in nodes and (c + dc, r + dr) not in seen]
        if not opts:
            stack.pop()
            continue
        n = rng.pick(opts)
        walls.discard(((c + n[0]) // 2, (r + n[1]) // 2))
        walls.discard(n)
        seen.add(n)
        stack.append(n)
    # open the outer ring and knock through extra walls
    for c in range(W):
        walls.discard((c, 0))
        walls.discard((c, H - 1))
    for r in range(H):
        walls.discard((0, r))
        walls.discard((W - 1, r))
    inner = [w for w in walls if (w[0] + w[1]) % 2 == 1]
    rng.shuffle(inner)
    for w in inner[:len(inner) // 3]:
        walls.discard(w)
    return walls


def layout_rooms(rng, level):
    """Four rooms with doors, around a cross of corridors."""
    walls = set()
    mc, mr = 8, 5
    for c in range(W):
        if c not in (0, W - 1, mc):
            walls.add((c, 2))
            walls.add((c, 8))
    for r in range(H):
        if r not in (0, H - 1, mr):
            walls.add((3, r))
            walls.add((13, r))
    for door in [(rng.below(2) + 1, 2), (rng.below(2) + 5, 2), (rng.below(2) + 10, 2), (rng.below(2) + 14, 2),
                 (rng.below(2) + 1, 8), (rng.below(2) + 5, 8), (rng.below(2) + 10, 8), (rng.below(2) + 14, 8),
                 (3, rng.below(2) + 3), (3, rng.below(2) + 6), (13, rng.below(2) + 3), (13, rng.below(2) + 6)]:
        walls.discard(door)
    return walls


def layout_blocks(rng, level):
    """Scattered wall blocks, mirrored left to right."""
    walls = set()
    for _ in range(6 + level // 10):
        w, h = rng.below(3) + 1, rng.below(2) + 1
        c, r = rng.below(7) + 1, rng.below(H - h - 1) + 1
        for dc in range(w):
            for dr in range(h):
                walls.add((c + dc, r + dr))
                walls.add((W - 1 - c - dc, r + dr))
    return walls


def layout_rings(rng, level):
    """Nested rectangles with gaps."""
    walls = set()
    for k in (2, 4):
        x0, y0, x1, y1 = k, k - 1 if k == 2 else 3, W - 1 - k, H - (k if k == 2 else 4)
        for c in range(x0, x1 + 1):
            walls.add((c, y0))
            walls.add((c, y1))
        for r in range(y0, y1 + 1):
            walls.add((x0, r))
            walls.add((x1, r))
        gaps = [(rng.below(x1 - x0 - 1) + x0 + 1, y0), (rng.below(x1 - x0 - 1) + x0 + 1, y1),
                (x0, rng.below(max(1, y1 - y0 - 1)) + y0 + 1), (x1, rng.below(max(1, y1 - y0 - 1)) + y0 + 1)]
        for g in gaps:
            walls.discard(g)
    return walls


LAYOUTS = [layout_open, layout_pillars, layout_blocks, layout_rooms, layout_rings, layout_maze]

# Germ kinds by the level they start to appear at, easiest first.
KIND_STAGES = [
    (1, [1, 2, 3, 4, 17]),
    (6, [5, 6, 7, 8]),
    (11, [9, 10, 11, 12, 22]),
    (21, [13, 18, 19]),
    (31, [20, 21, 16]),
    (46, [15]),
    (61, [14]),
]


CHASERS = (14, 15, 16)


def kinds_for(level):
    out = []
    for first, ks in KIND_STAGES:
        if level >= first:
            out += ks
    return out


def look_for(kind, rng):
    """Looks come in threes per kind (1-3 kind 1, ..., 61-63 kind 21), so a
    germ's face tells how it moves; kind 22 stands still like 17."""
    k = 17 if kind == 22 else kind
    return (k - 1) * 3 + 1 + rng.below(3)


def make_level(level, rng):
    bonus = level % 5 == 0 and level > 0
    theme = (level // 5) % len(FLOOR_THEMES) if level else 0
    if level == 0:
        layout = layout_pillars
    elif bonus:
        layout = rng.pick([layout_open, layout_pillars, layout_rings])
    elif level <= 4:
        layout = rng.pick([layout_open, layout_pillars])
    elif level <= 20:
        layout = rng.pick([layout_pillars, layout_blocks, layout_rooms])
    else:
        layout = rng.pick(LAYOUTS[1:])
    walls = layout(rng, level)

    start = (8, 5)
    for s in [(8, 5), (8, 9), (8, 1), (1, 5), (0, 0)]:
        if s not in walls:
            start = s
            break
    walls.discard(start)

    tiles = [0] * (W * H)
    for r in range(H):
        for c in range(W):
            tiles[idx(c, r)] = SOLID if (c, r) in walls else floor_tile(theme, c, r, rng)
    # walls cut off from the start become floor again, so every open cell counts
    open_cells = reachable(tiles, start, blocked=(SOLID,))
    # a layout that shuts the start into a small pocket is made again
    assert len(open_cells) >= 100, "too little room"
    for r in range(H):
        for c in range(W):
            if tiles[idx(c, r)] != SOLID and (c, r) not in open_cells:
                tiles[idx(c, r)] = SOLID

    # special tiles, more of them on later levels, never needed to pass
    specials = []
    if level >= 12:
        specials += [56, 57, 58, 59]
    if level >= 22:
        specials.append(60)
    if level >= 32:
        specials.append(61)
    if level >= 8:
        specials.append(63)
    cand = [cell for cell in open_cells if cell != start]
    rng.shuffle(cand)
    placed = 0
    want = 0 if bonus or not specials else min(2 + level // 8, 12)
    for cell in cand:
        if placed >= want:
            break
        t = tiles[idx(*cell)]
        tiles[idx(*cell)] = rng.pick(specials)
        if len(reachable(tiles, start)) < len(open_cells) - placed - 1:
            tiles[idx(*cell)] = t
            continue
        placed += 1
    free = sorted(reachable(tiles, start) - {start})

    # food
    food = [0] * (W * H)
    order = [0] * (W * H)
    if bonus:
        n_food = min(len(free), 14 + level // 10)
        kinds = [2, 3, 4]
    else:
        n_food = min(len(free), 8 + level // 3 + rng.below(4))
        kinds = [1, 1, 1, 2, 2, 3, 4] + [5 + ((level * 7 + i) % 123) for i in range(6)]
    rng.shuffle(free)
    food_cells = free[:n_food]
    for cell in food_cells:
        food[idx(*cell)] = rng.pick(kinds)
    if level >= 3 and not bonus:
        n_order = min(len(food_cells), 3 + level // 12)
        chain = food_cells[:n_order]
        for k, cell in enumerate(chain):
            order[idx(*cell)] = k + 1

    # germs
    entities = [(0, start[0], start[1], 0)]
    if bonus:
        n_germs = 2 + level // 30
        pool = [1, 2, 3, 4, 9, 10, 11, 12]
    else:
        n_germs = min(1 + level // 8 + (1 if level > 60 else 0), 13)
        pool = kinds_for(max(level, 1))
    newest = [ks for first, ks in KIND_STAGES if first <= max(level, 1)][-1]
    spots = [cell for cell in reachable(tiles, start, blocked=(SOLID,))
             if abs(cell[0] - start[0]) + abs(cell[1] - start[1]) >= 4]
    rng.shuffle(spots)
    used = set()
    chasers = 0
    for g in range(n_germs):
        # every level shows at least one germ of the newest kinds it may use
        kind = rng.pick(newest) if g == 0 and not bonus else rng.pick(pool)
        # a few chasers at most, however late the level
        while kind in CHASERS and chasers >= 1 + level // 40:
            kind = rng.pick(pool)
        chasers += kind in CHASERS
        for cell in spots:
            if cell in used:
                continue
            c, r = cell
            if kind in (1, 2) and not all(0 <= c + d < W and tiles[idx(c + d, r)] != SOLID for d in (-1, 1)):
                continue
            if kind in (3, 4) and not all(0 <= r + d < H and tiles[idx(c, r + d)] != SOLID for d in (-1, 1)):
                continue
            used.add(cell)
            entities.append((look_for(kind, rng), c, r, kind))
            break
    assert len(entities) == 1 + n_germs and n_food >= 8, "crowded level"
    # unused slots get look 1, which is what the editor turns a look of 0
    # into, so fetching a level in the editor and storing it changes nothing
    while len(entities) < 20:
        entities.append((1, 0, 0, 0))

    time = 240 if bonus else max(500, min(1500, 350 + 25 * n_food - 2 * level))
    time -= time % 10
    return tiles, food, order, entities, time


def pack(tiles, food, order, entities, time):
    rec = bytearray(RECORD)
    for i in range(W * H):
        rec[i] = tiles[i]
        rec[187 + 2 * i] = food[i]
        rec[188 + 2 * i] = order[i]
    for k, (look, x, y, kind) in enumerate(entities):
        rec[561 + 4 * k:565 + 4 * k] = bytes((look, x, y, kind))
    rec[641] = time // 10
    return bytes(rec)


def check(rec, level):
    """The authoring rules; raises AssertionError naming the level."""
    tiles = list(rec[:187])
    food = [rec[187 + 2 * i] for i in range(187)]
    order = [rec[188 + 2 * i] for i in range(187)]
    ents = [tuple(rec[561 + 4 * k:565 + 4 * k]) for k in range(20)]
    start = (ents[0][1], ents[0][2])
    assert all(t < 64 for t in tiles), level
    assert all(f <= 127 for f in food), level
    if 1 <= level <= 99:
        assert any(food), level
    assert tiles[idx(*start)] not in (SOLID,) + SPECIALS, level
    reach = reachable(tiles, start)
    for i in range(187):
        if food[i]:
            assert (i % W, i // W) in reach, (level, i)
        else:
            assert order[i] == 0, (level, i)
    nums = sorted(o for o in order if o)
    assert nums == list(range(1, len(nums) + 1)), level
    assert ents[0][0] == 0 and ents[0][3] == 0 and rec[641] >= 5, level
    for k, (look, x, y, kind) in enumerate(ents):
        assert x < W and y < H, level
        assert k == 0 or look >= 1, level
        if kind:
            assert (x, y) != start and 1 <= look <= 63 and kind <= 22, level
    return True


def build(root):
    rng = Rng(17)
    data = bytearray()
    for level in range(LEVELS):
        for attempt in range(200):
            try:
                rec = pack(*make_level(level, rng))
                check(rec, level)
            except AssertionError:
                continue
            break
        else:
            raise RuntimeError("level %d could not be made" % level)
        data += rec
    assert len(data) == LEVELS * RECORD
    with open(os.path.join(root, "level.dat"), "wb") as f:
        f.write(bytes(data))
