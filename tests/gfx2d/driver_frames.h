// The pictures the screen driver program draws, shared with the tests that
// check what the display showed.
#pragma once
#include <cstdint>

namespace driver {

constexpr int kSprite = 8;
constexpr uint16_t kKey = 0xF810;

inline uint16_t RectColour(int frame) { return static_cast<uint16_t>(0x0841 * (frame + 1) | 0x8000); }

// Sprite texel: a diagonal band of the key (transparent) through a gradient.
inline uint16_t SpriteTexel(int x, int y) {
  return (x + y) % 4 == 0 ? kKey : static_cast<uint16_t>((x << 11) | (y << 5) | 0x1F);
}

inline void RectOf(int frame, int* x, int* y, int* w, int* h) {
  *x = 6 + 5 * frame;  // odd and even starts
  *y = 20 + frame;
  *w = 31;
  *h = 40;
}

inline int SpriteX(int frame) { return 101 + frame; }
constexpr int kSpriteY = 150;

// The frame `frame` (1 on) as it must appear: black, a filled rectangle and
// the keyed sprite.
inline void Expected(int frame, uint16_t* out) {
  for (int i = 0; i < 320 * 240; ++i) out[i] = 0;
  int rx, ry, rw, rh;
  RectOf(frame, &rx, &ry, &rw, &rh);
  for (int y = ry; y < ry + rh; ++y) {
    for (int x = rx; x < rx + rw; ++x) out[y * 320 + x] = RectColour(frame);
  }
  for (int y = 0; y < kSprite; ++y) {
    for (int x = 0; x < kSprite; ++x) {
      uint16_t t = SpriteTexel(x, y);
      if (t != kKey) out[(kSpriteY + y) * 320 + SpriteX(frame) + x] = t;
    }
  }
}

}  // namespace driver
