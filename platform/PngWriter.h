// The program's one PNG encoder: 8-bit rows handed to libpng and written into
// an open stream. The frame captures (platform/Display.h) and the picture
// saves (gfx2d/ImageWriters.h) both go through it.
#pragma once
#include <cstdint>
#include <cstdio>

namespace platform {

// What the pixels handed to WritePng hold, and so what the file gets.
enum class PngPixels {
  kRgb,   // three bytes R, G, B: an RGB file
  kBgra,  // four bytes B, G, R, A: an RGBA file that also carries the 3-3-2
          // colour cube as its suggested palette
};

// Encodes width x height pixels, rows top to bottom and width pixels apart,
// into stream. False when libpng fails, a short write among its failures; the
// stream stays open either way.
bool WritePng(FILE* stream, const uint8_t* pixels, int32_t width, int32_t height, PngPixels layout);

}  // namespace platform
