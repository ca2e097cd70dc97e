// The 2D drawing engine: sprites, backgrounds, offscreen screens and fonts on
// the console's screen. One instance lives in the runtime's `graphics`.
#pragma once
#include <cstdint>

#include "gfx2d/Font.h"

class OpenGLRainbows {
 public:
  struct TimeOfDay {
    long seconds;
    long microseconds;
  };

  OpenGLRainbows();
  virtual ~OpenGLRainbows();

  int SetScreenFlag();
  int ClearScreenFlag();
  // The console has no window to close.
  int IsWindowOpen() const { return 1; }
  // Stores the time of day as the engine clock's origin.
  void ResetTimer();

  // Font n (0..31) from an image file, fontColourKey made transparent. 1 when
  // it loaded; 0 leaves the font empty.
  int LoadFont(int32_t n, const char* name);
  // Font n from the built-in glyph set.
  void LoadDefaultFont(int32_t n);
  // Text in font n with its first glyph's top-left corner at (x, y),
  // truncated toward zero.
  void PrintText(int32_t n, const char* text, float x, float y);
  // Font n's glyph cell size.
  void GetFontSize(int32_t n, int32_t* width, int32_t* height);

  // Saves a buffer of three-byte B, G, R pixels (rowLength per row), its
  // top-left width x height block, as PNG or 24-bit BMP by the name's
  // ending; pixels of the sprite colour key become transparent or 0x8000FF.
  int SaveImage(const char* name, const uint8_t* buffer, int32_t width, int32_t height,
                int32_t rowLength);
  // Saves the picture in the drawing buffer.
  int SaveScreen(const char* name);
  // spriteColourKey as the screen stores it: red in bits 24-31, green
  // 16-23, blue 8-15, each widened from RGB565; 0 when the key is 0.
  uint32_t QuantiseColour();

  TimeOfDay frameTimer{0, 0};  // origin of the engine clock; zero until ResetTimer
  float alphaFraction = 1.0f;
  uint8_t screenFlag = 0;
  Font fonts[32];
  uint32_t fontColourKey = 0;                 // colour made transparent when fonts load
  uint32_t spriteColourKey = 0x8000FF;        // colour made transparent when sprites load
  int32_t screenWidth = 0, screenHeight = 0;  // as given to the screen set-up
};
