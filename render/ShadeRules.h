// Per-pixel colour rules shared by the raster routines of every variant.
// All products are unsigned 32-bit and all shifts logical unless noted; the
// three RGB565 fields are added (not OR-ed) and the low 16 bits are kept, so
// out-of-range channels carry into the next field as on the console.
#pragma once

#include <cstdint>

namespace swr {
namespace shade {

// Integer part of the light value (arithmetic shift) clamped to 0..255.
inline uint32_t LightLevel(uint32_t light) {
  int32_t e = static_cast<int32_t>(light) >> 16;
  return e < 0 ? 0u : (e > 255 ? 255u : static_cast<uint32_t>(e));
}

inline uint16_t Pack565(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint16_t>(red * 2048u + green * 32u + blue);
}

// L, LZ: grey of the light level.
inline uint16_t Grey(uint32_t e) {
  uint32_t rb = (255u * e) >> 11;
  return Pack565(rb, (255u * e) >> 10, rb);
}

// C, CZ: vertex colour (1.0 = 0x10000 per channel), from the channels
// times 255. A product of wrapping values steps like the values themselves,
// so row loops can step the products and save the multiplies per pixel.
inline uint16_t VertexColour255(uint32_t r255, uint32_t g255, uint32_t b255) {
  return Pack565(r255 >> 19, g255 >> 18, b255 >> 19);
}
inline uint16_t VertexColour(uint32_t r, uint32_t g, uint32_t b) {
  return VertexColour255(r * 255u, g * 255u, b * 255u);
}

// CL, CLZ: vertex colour in 8 bits per channel scaled by e / 256.
inline uint16_t LitVertexColour255(uint32_t r255, uint32_t g255, uint32_t b255, uint32_t e) {
  return Pack565((e * (r255 >> 16)) >> 11, (e * (g255 >> 16)) >> 10, (e * (b255 >> 16)) >> 11);
}
inline uint16_t LitVertexColour(uint32_t r, uint32_t g, uint32_t b, uint32_t e) {
  return LitVertexColour255(r * 255u, g * 255u, b * 255u, e);
}

// TC, TCZ: texel times vertex colour, (r * R5 * 8) >> 19 and so on. Each
// term keeps just the bits that reach the low 16 bits of the sum: red is bits
// 16-20 of r * R5 at bits 11-15, green bits 16-26 of g * G6 at bits 5-15, blue
// bits 16-28 of b * B5; the same sum as the rule, with fewer steps.
inline uint16_t ModulatedTexel(uint32_t t, uint32_t r, uint32_t g, uint32_t b) {
  const uint32_t red = ((r * (t >> 11)) >> 5) & 0xF800u;
  const uint32_t green = ((g * (t & 0x07E0u)) >> 16) & 0xFFE0u;
  const uint32_t blue = ((b * (t & 31u)) >> 16) & 0x1FFFu;
  return static_cast<uint16_t>(red + green + blue);
}

// TCL, TCLZ: texel times vertex colour, scaled by e / 256.
inline uint16_t LitModulatedTexel(uint32_t t, uint32_t r, uint32_t g, uint32_t b, uint32_t e) {
  uint32_t tr = (t >> 11) << 3, tg = ((t >> 5) & 63u) << 2, tb = (t & 31u) << 3;
  uint32_t rm = (r * tr) >> 16, gm = (g * tg) >> 16, bm = (b * tb) >> 16;
  return Pack565((e * rm) >> 11, (e * gm) >> 10, (e * bm) >> 11);
}

// Texel lookup: only the fractions of u and v count (the texture repeats),
// scaled by size - 1, and v runs from the last row in memory upwards.
// The element read always lies inside width x height for sizes >= 1.
struct TexelFetch {
  const uint16_t* lastRow;  // texels + (height - 1) * width
  uint32_t widthMinus1;
  uint32_t heightMinus1;
  intptr_t width;
  // Widths 2^k: ((h - 1) v >> 16) << k equals ((h - 1) 2^k v >> 16) with its
  // low k bits cleared, so the row offset takes a mask, not a multiply.
  bool widthIsPowerOfTwo;
  uint64_t heightMinus1TimesWidth;
  intptr_t rowMask;  // -width

  TexelFetch(const uint16_t* texels, int32_t w, int32_t h)
      : lastRow(texels + static_cast<intptr_t>(h - 1) * w),
        widthMinus1(static_cast<uint32_t>(w - 1)),
        heightMinus1(static_cast<uint32_t>(h - 1)),
        width(w),
        heightMinus1TimesWidth(static_cast<uint64_t>(heightMinus1) * static_cast<uint32_t>(w)),
        rowMask(-static_cast<intptr_t>(w)) {
    // The product times a 16-bit v must stay within 64 bits.
    widthIsPowerOfTwo = w > 0 && (w & (w - 1)) == 0 && heightMinus1TimesWidth < (uint64_t{1} << 47);
  }

  uint16_t operator()(uint32_t u, uint32_t v) const {
    uint32_t column = (widthMinus1 * (u & 0xFFFFu)) >> 16;
    uint32_t rowsUp = (heightMinus1 * (v & 0xFFFFu)) >> 16;
    return lastRow[static_cast<intptr_t>(column) - static_cast<intptr_t>(rowsUp) * width];
  }
};

// Colour key as a 32-bit value a texel can only equal while keying is on.
inline uint32_t KeyValue(uint16_t key, bool enabled) { return enabled ? key : 0x10000u; }

}  // namespace shade
}  // namespace swr
