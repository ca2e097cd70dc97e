// The engine object's font methods.
#include <cstdint>

#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/RgbaImage.h"
#include "runtime/Convert.h"

// Out-of-range font numbers return 0 without touching any font.
int OpenGLRainbows::LoadFont(int32_t n, const char* name) {
  if (n < 0 || n >= kFontCount) return 0;
  return fonts[n].LoadFile(name, fontColourKey);
}

void OpenGLRainbows::LoadDefaultFont(int32_t n) {
  if (n < 0 || n >= kFontCount) return;
  RgbaImage image;
  // The built-in picture is cut into glyphs exactly as a loaded image would be.
  BuildDefaultFontImage(image);
  fonts[n].SplitGlyphs(image);
}

void OpenGLRainbows::PrintText(int32_t n, const char* text, float x, float y) {
  if (n < 0 || n >= kFontCount) return;
  fonts[n].Print(text, SaturateToInt(x), SaturateToInt(y));
}

void OpenGLRainbows::GetFontSize(int32_t n, int32_t* width, int32_t* height) {
  // An out-of-range font reports a 0 x 0 glyph size.
  const bool ok = n >= 0 && n < kFontCount;
  if (width) *width = ok ? fonts[n].glyphWidth : 0;
  if (height) *height = ok ? fonts[n].glyphHeight : 0;
}
