// The engine object's font methods.
#include <cstdint>

#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/RgbaImage.h"

namespace {

constexpr int32_t kFontCount = 32;

// Truncated toward zero; beyond the 32-bit range saturated, NaN 0.
int32_t ToPixel(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

int OpenGLRainbows::LoadFont(int32_t n, const char* name) {
  if (n < 0 || n >= kFontCount) return 0;
  return fonts[n].LoadFile(name, fontColourKey);
}

void OpenGLRainbows::LoadDefaultFont(int32_t n) {
  if (n < 0 || n >= kFontCount) return;
  RgbaImage image;
  BuildDefaultFontImage(image);
  fonts[n].SplitGlyphs(image);
}

void OpenGLRainbows::PrintText(int32_t n, const char* text, float x, float y) {
  if (n < 0 || n >= kFontCount) return;
  fonts[n].Print(text, ToPixel(x), ToPixel(y));
}

void OpenGLRainbows::GetFontSize(int32_t n, int32_t* width, int32_t* height) {
  const bool ok = n >= 0 && n < kFontCount;
  if (width) *width = ok ? fonts[n].glyphWidth : 0;
  if (height) *height = ok ? fonts[n].glyphHeight : 0;
}
