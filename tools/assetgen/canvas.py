"""A small RGBA raster with the drawing the art generators need, and PNG/BMP writers.

Pixels are (r, g, b, a) tuples; alpha is either 0 (transparent) or 255, since the
game's loader treats every non-zero alpha as opaque.
"""
import math
import struct
import zlib

CLEAR = (0, 0, 0, 0)


def safe(c):
    """Moves a colour out of the range that the sprite key would swallow
    (R 248-255, G 0-3, B 128-135 after RGB565 rounding)."""
    r, g, b = c[0], c[1], c[2]
    a = c[3] if len(c) > 3 else 255
    if r >= 248 and g <= 3 and 128 <= b <= 135:
        g = 8
    return (r, g, b, a)


def in_key_range(c):
    return c[3] != 0 and c[0] >= 248 and c[1] <= 3 and 128 <= c[2] <= 135


def mix(c1, c2, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(c1[i] + (c2[i] - c1[i]) * t)) for i in range(3)) + (255,)


def shade(c, f):
    """f > 0 lightens toward white, f < 0 darkens toward black."""
    if f >= 0:
        return mix(c, (255, 255, 255), f)
    return mix(c, (0, 0, 0), -f)


def hsv(h, s, v):
    h = (h % 360) / 60.0
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]
    return (int(r * 255), int(g * 255), int(b * 255), 255)


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [fill] * (w * h)

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return CLEAR

    def set(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c if len(c) == 4 else tuple(c) + (255,)

    def rect(self, x, y, w, h, c):
        for yy in range(max(0, y), min(self.h, y + h)):
            for xx in range(max(0, x), min(self.w, x + w)):
                self.px[yy * self.w + xx] = c

    def frame(self, x, y, w, h, c):
        self.rect(x, y, w, 1, c)
        self.rect(x, y + h - 1, w, 1, c)
        self.rect(x, y, 1, h, c)
        self.rect(x + w - 1, y, 1, h, c)

    def fill_fn(self, fn, x0=0, y0=0, w=None, h=None):
        """fn(x, y) -> colour or None for every pixel of a box."""
        w = self.w if w is None else w
        h = self.h if h is None else h
        for y in range(max(0, y0), min(self.h, y0 + h)):
            for x in range(max(0, x0), min(self.w, x0 + w)):
                c = fn(x, y)
                if c is not None:
                    self.px[y * self.w + x] = c

    def ellipse(self, cx, cy, rx, ry, c, shade_fn=None):
        """Filled ellipse; centre and radii may be fractional. shade_fn(dx, dy)
        (dx, dy in -1..1) may return a colour instead of c."""
        for y in range(int(cy - ry - 1), int(cy + ry + 2)):
            for x in range(int(cx - rx - 1), int(cx + rx + 2)):
                dx = (x + 0.5 - cx) / rx if rx else 0
                dy = (y + 0.5 - cy) / ry if ry else 0
                if dx * dx + dy * dy <= 1.0:
                    self.set(x, y, shade_fn(dx, dy) if shade_fn else c)

    def disc(self, cx, cy, r, c, shade_fn=None):
        self.ellipse(cx, cy, r, r, c, shade_fn)

    def line(self, x0, y0, x1, y1, c, width=1.0):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            if width <= 1.0:
                self.set(int(x), int(y), c)
            else:
                self.disc(x, y, width / 2, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[k] - 0.5)), int(math.floor(xs[k + 1] - 0.5)) + 1):
                    self.set(x, y, c)

    def outline(self, c, only_clear_neighbours=True):
        """Gives every transparent pixel next to an opaque one the colour c."""
        src = list(self.px)
        for y in range(self.h):
            for x in range(self.w):
                if src[y * self.w + x][3]:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    xx, yy = x + dx, y + dy
                    if 0 <= xx < self.w and 0 <= yy < self.h and src[yy * self.w + xx][3]:
                        self.px[y * self.w + x] = c
                        break

    def blit(self, src, dx, dy):
        for y in range(src.h):
            for x in range(src.w):
                c = src.px[y * src.w + x]
                if c[3]:
                    self.set(dx + x, dy + y, c)

    def scaled(self, sx, sy=None):
        sy = sx if sy is None else sy
        out = Canvas(self.w * sx, self.h * sy)
        for y in range(out.h):
            for x in range(out.w):
                out.px[y * out.w + x] = self.px[(y // sy) * self.w + x // sx]
        return out

    def flipped_h(self):
        out = Canvas(self.w, self.h)
        for y in range(self.h):
            for x in range(self.w):
                out.px[y * self.w + x] = self.px[y * self.w + self.w - 1 - x]
        return out

    def rotated90(self, times):
        """Rotates clockwise by 90 degrees the given number of times (square canvases)."""
        out = self
        for _ in range(times % 4):
            r = Canvas(out.h, out.w)
            for y in range(out.h):
                for x in range(out.w):
                    r.px[x * r.w + (out.h - 1 - y)] = out.px[y * out.w + x]
            out = r
        return out

    def make_key_safe(self):
        self.px = [safe(c) if c[3] else CLEAR for c in self.px]


def _chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def write_png(path, canvas, alpha=True):
    """RGBA (colour type 6) or RGB (type 2) PNG, 8 bits per sample."""
    rows = bytearray()
    for y in range(canvas.h):
        rows.append(0)
        for c in canvas.px[y * canvas.w:(y + 1) * canvas.w]:
            if alpha:
                rows += bytes((c[0], c[1], c[2], 255 if c[3] else 0))
            else:
                rows += bytes(c[:3])
    ihdr = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6 if alpha else 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def read_png(path):
    """Reader for the PNGs this module writes (used by the contact sheets)."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 8
    idat = b""
    while pos < len(data):
        n, = struct.unpack(">I", data[pos:pos + 4])
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if tag == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif tag == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    out = Canvas(w, h)
    prev = bytearray(stride)
    p = 0
    for y in range(h):
        ft = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ft == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        for x in range(w):
            q = line[x * bpp:(x + 1) * bpp]
            out.px[y * w + x] = (q[0], q[1], q[2], q[3] if bpp == 4 else 255)
        prev = line
    return out


def write_bmp24(path, canvas):
    """Uncompressed 24-bit BMP with a 40-byte info header, rows bottom-up."""
    stride = (canvas.w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray()
        for c in canvas.px[y * canvas.w:(y + 1) * canvas.w]:
            row += bytes((c[2], c[1], c[0])) if c[3] else b"\0\0\0"
        row += b"\0" * (stride - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)
