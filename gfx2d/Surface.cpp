#include "gfx2d/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "gfx2d/PixelBlend.h"
#include "gfx2d/RgbaImage.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"

static_assert(ColourToRgb565(kNoColourKey) == Surface::kNoKey, "colour -1 is the no-key colour");

namespace {

// Per-pixel stores for the blended paths: the screen device's own writers
// expanded inline, any other writer called through its pointer.
struct CopyOp {
  void operator()(uint16_t* d, uint16_t v) const { *d = v; }
};
struct BlendOp {
  uint32_t w;
  void operator()(uint16_t* d, uint16_t v) const { *d = BlendRgb565(v, *d, w); }
};
struct AddOp {
  uint32_t a;
  void operator()(uint16_t* d, uint16_t v) const { *d = AddRgb565(v, *d, a); }
};
struct WriterOp {
  PixelWriter put;
  void operator()(uint16_t* d, uint16_t v) const { put(d, v); }
};

template <class F>
void WithWriter(const ScreenDevice& s, F&& f) {
  if (s.writer == write_pixel_blend) {
    f(BlendOp{uint32_t(-s.alpha)});
  } else if (s.writer == write_pixel_add) {
    f(AddOp{uint32_t(s.alpha)});
  } else if (s.writer == write_pixel_copy) {
    f(CopyOp{});
  } else {
    f(WriterOp{s.writer});
  }
}

// Upper memory of at least one byte and at most the pool, or null. A zero
// request goes to the pool, which refuses it with its own message.
void* UpperBlock(int64_t bytes) {
  if (bytes < 0 || bytes > int64_t(kUpperSize)) {
    fputs("UpperMalloc out of mem!", stdout);
    return nullptr;
  }
  return UpperMalloc(uint32_t(bytes));
}

// Upper memory for a w x h picture: its pixels and one flag per row, both or
// neither (a block already had is given back). Quiet: a rotation fails
// without a word, the other builders say "Out of memory".
bool TakeBlocks(int64_t w, int64_t h, uint16_t*& pixels, uint8_t*& rowHasKey) {
  pixels = static_cast<uint16_t*>(UpperBlock(w * h * 2));
  rowHasKey = pixels ? static_cast<uint8_t*>(UpperBlock(h)) : nullptr;
  if (rowHasKey) return true;
  if (pixels) UpperFree(pixels);
  pixels = nullptr;
  return false;
}

// Writes the n pixels source(0 .. n-1) to out and gives the row's flag:
// a row's flag is set exactly when it holds a pixel equal to the key.
template <class Source>
inline uint8_t WriteKeyedRow(uint16_t* out, int64_t n, uint16_t key, Source source) {
  uint8_t flag = 0;
  for (int64_t i = 0; i < n; ++i) {
    const uint16_t v = source(i);
    out[i] = v;
    flag |= v == key;
  }
  return flag;
}

// Releases what `to` holds, then gives it what `built` holds, leaving `built`
// empty. The key comes along with pixels only.
void Adopt(Surface& to, Surface& built) {
  to.Release();
  if (built.pixels) to.colourKey = built.colourKey;
  std::swap(to.width, built.width);
  std::swap(to.height, built.height);
  std::swap(to.hasKey, built.hasKey);
  std::swap(to.pixels, built.pixels);
  std::swap(to.rowHasKey, built.rowHasKey);
}

// The 16.16 sine of an angle in degrees, by a polynomial in single precision.
int32_t FixedSine(float a) {
  if (!std::isfinite(a)) a = 0;
  if (a > 1e6f || a < -1e6f) a = std::fmod(a, 360.0f);
  while (a > 360) a -= 360;
  while (a < 0) a += 360;
  if (a > 180) a = 180 - a;
  const float t = a / 57.296f;
  float y = 1.2732446f * t - 0.40528795f * t * std::fabs(t);
  y = y + 0.225f * (y * std::fabs(y) - y);
  return int32_t(y * 65536.0f);
}

}  // namespace

bool Surface::Allocate() {
  if (TakeBlocks(width, height, pixels, rowHasKey)) return true;
  puts("Out of memory");
  Release();
  return false;
}

void Surface::Release() {
  if (pixels) UpperFree(pixels);
  if (rowHasKey) UpperFree(rowHasKey);
  pixels = nullptr;
  rowHasKey = nullptr;
  width = height = 0;
  hasKey = 0;
}

void Surface::SetFromImage(const RgbaImage& image, uint32_t colour, CropRect* crop) {
  colourKey = ColourToRgb565(colour);
  Release();
  int32_t x1 = 0, x2 = image.width - 1, y1 = 0, y2 = image.height - 1;
  if (crop) {
    if (crop->y2 > y2) crop->y2 = y2;
    if (crop->x2 > x2) crop->x2 = x2;
    x1 = crop->x1;
    x2 = crop->x2;
    y1 = crop->y1;
    y2 = crop->y2;
  }
  // A crop starting outside the image or ending before it starts: nothing.
  if (x1 < 0 || y1 < 0 || int64_t(x2) + 1 < x1 || int64_t(y2) + 1 < y1) return;
  width = x2 - x1 + 1;
  height = y2 - y1 + 1;
  if ((width && height && !image.pixels) || !Allocate()) {
    Release();
    return;
  }
  // Here a row's flag follows the image's transparency, not WriteKeyedRow's
  // rule: an opaque pixel whose value is the key leaves it clear, so with
  // blending on such a pixel is drawn.
  const uint16_t key = colourKey;
  uint16_t* d = pixels;
  uint8_t any = 0;
  for (int32_t y = y1; y <= y2; ++y) {
    const uint8_t* s = image.PixelAt(x1, y);
    uint8_t flag = 0;
    for (int32_t i = 0; i < width; ++i, s += 4) {
      if (s[3]) {
        *d++ = RgbaToRgb565(s);
      } else {
        *d++ = key;
        flag = 1;
      }
    }
    rowHasKey[y - y1] = flag;
    any |= flag;
  }
  hasKey = any;
  if (!hasKey) colourKey = kNoKey;
}

void Surface::LoadFile(const char* name, uint32_t colour, CropRect* crop) {
  Release();
  RgbaImage image;
  if (image.LoadBmp(name, colour) || image.LoadPng(name, colour)) SetFromImage(image, colour, crop);
}

void Surface::MakeDefault() {
  RgbaImage image;
  if (!image.Resize(14, 14)) return;
  for (int i = 0; i < 14 * 14; ++i) {
    uint8_t* p = image.pixels + i * 4;
    p[0] = p[1] = 0;
    p[2] = p[3] = 255;
  }
  for (int i = 4; i <= 9; ++i) {
    memset(image.PixelAt(i, i), 255, 4);
    memset(image.PixelAt(14 - i, i), 255, 4);
    memset(image.PixelAt(15 - i, i), 255, 4);
  }
  SetFromImage(image, kNoColourKey, nullptr);
}

void Surface::Blit(int32_t x, int32_t y, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1) {
  if (!pixels) return;
  ScreenDevice& s = GetScreenDevice();
  if (!s.drawBuffer) return;
  // 64-bit: the differences of extreme positions do not fit 32 bits.
  const int64_t dx = int64_t(x) - sx0, dy = int64_t(y) - sy0;
  int64_t cs = x < 0 ? int64_t(sx0) - x : sx0;
  int64_t rs = y < 0 ? int64_t(sy0) - y : sy0;
  cs = std::max<int64_t>(cs, 0);  // never a column or row before the surface
  rs = std::max<int64_t>(rs, 0);
  const int64_t ce = std::min<int64_t>({sx1, width, s.viewWidth - dx});
  const int64_t re = std::min<int64_t>({sy1, height, s.viewHeight - dy});
  if (cs >= ce || rs >= re) return;
  const int32_t w = int32_t(ce - cs), h = int32_t(re - rs);
  const int32_t dstX = int32_t(cs + dx + s.originX), dstY = int32_t(rs + dy + s.originY);
  if (s.alpha == 0) {
    const uint32_t base = UpperToPhysical(pixels);
    if (hasKey) {
      s.BlitCopyKeyed(base, int32_t(cs), int32_t(rs), width * 2, dstX, dstY, w, h, colourKey);
    } else {
      s.BlitCopy(base, int32_t(cs), int32_t(rs), width * 2, dstX, dstY, w, h);
    }
    return;
  }
  const uint16_t key = colourKey;
  const int32_t pitch = s.width;
  WithWriter(s, [&](auto put) {
    const uint16_t* src = pixels + rs * width + cs;
    uint16_t* dst = s.drawBuffer + int64_t(dstY) * pitch + dstX;
    for (int64_t r = rs; r < re; ++r, src += width, dst += pitch) {
      if (hasKey && rowHasKey[r]) {
        for (int32_t i = 0; i < w; ++i) {
          const uint16_t v = src[i];
          if (v != key) put(dst + i, v);
        }
      } else {
        for (int32_t i = 0; i < w; ++i) put(dst + i, src[i]);
      }
    }
  });
}

void Surface::BlitStretched(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!pixels) return;
  ScreenDevice& s = GetScreenDevice();
  if (!s.drawBuffer) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int64_t dw = int64_t(x2) - x1, dh = int64_t(y2) - y1;
  if (dh == 0 || dw == 0) return;
  const int64_t sl = x1 < 0 ? -int64_t(x1) : 0;
  const int64_t ce = x2 > s.viewWidth ? s.viewWidth - int64_t(x1) : dw;
  const int64_t st = y1 < 0 ? -int64_t(y1) : 0;
  const int64_t re = y2 > s.viewHeight ? s.viewHeight - int64_t(y1) : dh;
  if (ce - sl <= 0 || re - st <= 0) return;
  const int64_t stepX = 65536 / dw, stepY = 65536 / dh;
  const int64_t colScale = width * stepX, rowScale = height * stepY;
  const int32_t pitch = s.width;
  const uint16_t key = colourKey;
  const bool keyed = hasKey != 0;
  auto rows = [&](auto put, bool skipKey) {
    for (int64_t r = st; r < re; ++r) {
      const int64_t sy = std::min<int64_t>((r * rowScale) >> 16, height - 1);
      const uint16_t* src = pixels + sy * width;
      uint16_t* dst = s.drawBuffer + (y1 + r + s.originY) * pitch + x1 + s.originX;
      int64_t acc = sl * colScale;
      for (int64_t c = sl; c < ce; ++c, acc += colScale) {
        const uint16_t v = src[std::min<int64_t>(acc >> 16, width - 1)];
        if (!skipKey || v != key) put(dst + c, v);
      }
    }
  };
  if (s.alpha == 0) {
    rows(CopyOp{}, keyed);
  } else {
    // Blended, the key value is left out whether or not the surface has key
    // pixels.
    WithWriter(s, [&](auto put) { rows(put, true); });
  }
}

void Surface::BlitBackground() {
  if (!pixels) return;
  ScreenDevice& s = GetScreenDevice();
  if (!s.drawBuffer) return;
  const int32_t w = std::min(width, s.width), h = std::min(height, s.height);
  if (w <= 0 || h <= 0) return;
  s.BlitCopy(UpperToPhysical(pixels), 0, 0, width * 2, 0, 0, w, h);
}

int Surface::Collide(int32_t ax, int32_t ay, const Surface& other, int32_t bx, int32_t by) const {
  const int64_t x0 = std::max(ax, bx), x1 = std::min(int64_t(ax) + width, int64_t(bx) + other.width);
  const int64_t y0 = std::max(ay, by), y1 = std::min(int64_t(ay) + height, int64_t(by) + other.height);
  if (x0 > x1 || y0 > y1) return 0;
  return TestPixels(ax, ay, other, bx, by, x0, x1, y0, y1);
}

int Surface::CollideCells(int32_t ax, int32_t ay, int32_t acx, int32_t acy, int32_t aw, int32_t ah,
                          const Surface& other, int32_t bx, int32_t by, int32_t bcx, int32_t bcy, int32_t bw,
                          int32_t bh) const {
  const int64_t x0 = std::max(ax, bx), x1 = std::min(int64_t(ax) + aw, int64_t(bx) + bw);
  const int64_t y0 = std::max(ay, by), y1 = std::min(int64_t(ay) + ah, int64_t(by) + bh);
  if (x0 > x1 || y0 > y1) return 0;
  const int64_t aox = int64_t(ax) - acx, aoy = int64_t(ay) - acy;
  const int64_t box = int64_t(bx) - bcx, boy = int64_t(by) - bcy;
  return TestPixels(aox, aoy, other, box, boy, x0, x1, y0, y1);
}

int Surface::TestPixels(int64_t aox, int64_t aoy, const Surface& other, int64_t box, int64_t boy, int64_t x0,
                        int64_t x1, int64_t y0, int64_t y1) const {
  if (!hasKey && !other.hasKey) return 1;
  // Only positions inside both surfaces can hold a solid pixel of each.
  const int64_t lx = std::max<int64_t>({x0, aox, box});
  const int64_t hx = std::min<int64_t>({x1, aox + width, box + other.width});
  const int64_t ly = std::max<int64_t>({y0, aoy, boy});
  const int64_t hy = std::min<int64_t>({y1, aoy + height, boy + other.height});
  if (!other.pixels || (hasKey && !pixels)) return 0;
  const uint16_t* a = pixels;
  const uint16_t* b = other.pixels;
  const uint16_t ak = colourKey, bk = other.colourKey;
  const bool testA = hasKey != 0;
  // Every second column and row first: a hit is usually found early.
  for (int px = 0; px < 2; ++px) {
    for (int py = 0; py < 2; ++py) {
      for (int64_t x = lx + px; x < hx; x += 2) {
        const uint16_t* ac = testA ? a + (x - aox) : nullptr;
        const uint16_t* bc = b + (x - box);
        for (int64_t y = ly + py; y < hy; y += 2) {
          if (bc[(y - boy) * other.width] == bk) continue;
          if (!testA || ac[(y - aoy) * width] != ak) return 1;
        }
      }
    }
  }
  return 0;
}

void Surface::Rotate(float angle, Surface& destination) const {
  Surface d;
  const int32_t n = int32_t((142 * int64_t(std::max(width, height))) / 100);
  if (n > 0 && pixels) {
    d.width = d.height = n;
    d.colourKey = colourKey;
    if (TakeBlocks(n, n, d.pixels, d.rowHasKey)) {
      const int64_t s = FixedSine(angle), c = FixedSine(angle + 90);
      const int32_t h = n >> 1, hw = width / 2, hh = height / 2;
      const uint16_t key = colourKey;
      uint8_t any = 0;
      for (int32_t j = 0; j < n; ++j) {
        const int64_t dy = j - h;
        const int64_t dys = (dy * s) >> 16, dyc = (dy * c) >> 16;
        const uint8_t flag = WriteKeyedRow(d.pixels + int64_t(j) * n, n, key, [&](int64_t i) {
          const int64_t dx = i - h;
          const int64_t sx = ((dx * c) >> 16) - dys + hw;
          const int64_t sy = ((dx * s) >> 16) + dyc + hh;
          return sx >= 0 && sx < width && sy >= 0 && sy < height ? pixels[sy * width + sx] : key;
        });
        d.rowHasKey[j] = flag;
        any |= flag;
      }
      d.hasKey = any;
    } else {
      d.Release();
    }
  } else {
    d.width = d.height = 0;
  }
  // Built apart, so a surface may be rotated into itself.
  Adopt(destination, d);
}

void Surface::GrabRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  Release();
  ScreenDevice& s = GetScreenDevice();
  const int64_t w = std::llabs(int64_t(x1) - x2), h = std::llabs(int64_t(y1) - y2);
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
    puts("Out of memory");
    return;
  }
  width = int32_t(w);
  height = int32_t(h);
  if (x1 + w < 0 || x1 >= s.viewWidth || y1 + h < 0 || y1 >= s.viewHeight || !s.drawBuffer) return;
  const int64_t vx0 = std::max<int64_t>(x1, 0), vx1 = std::min<int64_t>(x1 + w, s.viewWidth);
  const int64_t vy0 = std::max<int64_t>(y1, 0), vy1 = std::min<int64_t>(y1 + h, s.viewHeight);
  const bool partial = vx0 != x1 || vy0 != y1 || vx1 != x1 + w || vy1 != y1 + h;
  colourKey = ColourToRgb565(colour);
  if (!Allocate()) return;
  const uint16_t key = colourKey;
  if (partial) {
    std::fill_n(pixels, w * h, key);
    memset(rowHasKey, 1, size_t(h));
    hasKey = 1;
  } else {
    memset(rowHasKey, 0, size_t(h));
    hasKey = 0;
  }
  for (int64_t y = vy0; y < vy1; ++y) {
    const uint16_t* src = s.drawBuffer + (y + s.originY) * s.width + vx0 + s.originX;
    uint16_t* dst = pixels + (y - y1) * w + (vx0 - x1);
    // The key fill of a partial grab has flagged every row already.
    if (WriteKeyedRow(dst, vx1 - vx0, key, [src](int64_t i) { return src[i]; })) {
      rowHasKey[y - y1] = 1;
      hasKey = 1;
    }
  }
  if (!hasKey) colourKey = kNoKey;
}

void Surface::GrabScreen() {
  Release();
  ScreenDevice& s = GetScreenDevice();
  width = s.width;
  height = s.height;
  if (!s.drawBuffer || !Allocate()) {
    Release();
    return;
  }
  memset(rowHasKey, 0, size_t(height));
  memcpy(pixels, s.drawBuffer, size_t(width) * height * 2);
  hasKey = 0;
}

Surface& Surface::CopyFrom(const Surface& other) {
  if (&other == this) return *this;
  Release();
  width = other.width;
  height = other.height;
  colourKey = other.colourKey;
  if (!other.pixels) return *this;  // a size without pixels stays so
  if (!Allocate()) return *this;
  memcpy(pixels, other.pixels, size_t(width) * height * 2);
  memcpy(rowHasKey, other.rowHasKey, size_t(height));
  hasKey = other.hasKey;
  return *this;
}

void Surface::Transpose() {
  if (!pixels) return;
  const int32_t w = width, h = height;
  Surface t;  // w rows of h once turned
  t.width = h;
  t.height = w;
  t.colourKey = colourKey;
  t.hasKey = hasKey;
  if (!t.Allocate()) {
    Release();
    return;
  }
  const uint16_t* from = pixels;
  for (int32_t x = 0; x < w; ++x)
    t.rowHasKey[x] = WriteKeyedRow(t.pixels + int64_t(x) * h, h, colourKey,
                                   [from, w, x](int64_t y) { return from[y * w + x]; });
  Adopt(*this, t);
}
