// The colour arithmetic of the blend and additive pixel writers, inline so
// that row loops can expand it instead of calling a writer per pixel.
#pragma once
#include <cstdint>

// source weighted w/256 (w = -alpha, 1..255) over the destination.
inline uint16_t BlendRgb565(uint32_t s, uint32_t d, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t r = ((((s & 0xF800) * w) >> 8) + (((d & 0xF800) * v) >> 8)) & 0xF800;
  const uint32_t g = ((((s & 0x07E0) * w) >> 8) + (((d & 0x07E0) * v) >> 8)) & 0x07E0;
  const uint32_t b = ((((s & 0x001F) * w) >> 8) + (((d & 0x001F) * v) >> 8)) & 0x001F;
  return static_cast<uint16_t>(r | g | b);
}

// source scaled by a/256 (a = alpha, 1..255) added to the destination, each
// channel saturating.
inline uint16_t AddRgb565(uint32_t s, uint32_t d, uint32_t a) {
  uint32_t r = (d & 0xF800) + (((s & 0xF800) * a) >> 8);
  r = r <= 0xF800 ? (r & 0xF800) : 0xF800;
  uint32_t g = (d & 0x07E0) + (((s & 0x07E0) * a) >> 8);
  g = g <= 0x07E0 ? (g & 0x07E0) : 0x07E0;
  uint32_t b = (d & 0x001F) + (((s & 0x001F) * a) >> 8);
  b = b <= 0x001F ? b : 0x001F;
  return static_cast<uint16_t>(r | g | b);
}
