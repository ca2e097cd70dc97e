// RGB565 pixels (red in bits 11-15, green 5-10, blue 0-4) widened to 8 bits a
// channel: each field moved to the top of its byte, the new low bits 0. The
// one widening every reader of pixels uses, so all agree on it.
#pragma once
#include <cstdint>

namespace platform {

struct Rgb8 {
  uint8_t red, green, blue;
};

inline Rgb8 Rgb565To8(uint16_t p) {
  return {uint8_t((p >> 11) << 3), uint8_t(((p >> 5) & 0x3F) << 2), uint8_t((p & 0x1F) << 3)};
}

}  // namespace platform
