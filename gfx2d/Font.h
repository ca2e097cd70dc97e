// Bitmap fonts: one image cut into a 16-column grid of glyph surfaces, drawn
// like small keyed sprites. The engine object holds the 32 fonts.
#pragma once
#include <array>
#include <cstdint>

#include "gfx2d/Surface.h"

class RgbaImage;

class Font {
 public:
  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Releases glyphs 0..glyphCount-1; glyph size 0, glyphCount kept.
  void Release();
  // Cuts the image into glyphCount glyphs: a 16 x 16 grid (256 glyphs) for
  // an image narrower than tall, else 16 x 8 (128). Transparent pixels become
  // key pixels with the key black. 1 on success; 0, with the font empty,
  // when the image is too small for its grid or a glyph cannot get memory.
  int SplitGlyphs(const RgbaImage& image);
  // Loads the image as BMP, else PNG, with colour made transparent, and
  // splits it. 0 (font empty) when neither reads it or the split fails.
  int LoadFile(const char* name, uint32_t colour);
  // Draws the bytes of text up to the terminating zero, glyph (byte mod
  // glyphCount) at the pen, which starts at (x, y) and advances glyphWidth
  // per byte; no byte has a special meaning.
  void Print(const char* text, int32_t x, int32_t y);

  int16_t glyphWidth = 0;
  int16_t glyphHeight = 0;
  Surface glyphs[256];
  int32_t glyphCount = 128;
};

// The built-in glyph set: one word per character code 32..127, bit x + 5*y
// set where the 5 x 6 glyph has a pixel (x from the left, y from the top).
extern const std::array<uint32_t, 96> defaultFontBits;

// The 128 x 64 built-in font picture: white glyphs with a dark rim in a
// 16 x 8 grid of 8 x 8 cells, the rest transparent.
void BuildDefaultFontImage(RgbaImage& image);
