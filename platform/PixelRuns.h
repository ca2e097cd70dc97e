// Whole-buffer fills and copies of 16-bit pixels (depth clears, the
// presented frame, full-screen copies) in explicit 16-byte moves, as the
// console's block stores do them. The library's memset and memcpy turn
// buffers this size into string instructions that step one byte at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

typedef uint16_t PixelBlock8 __attribute__((vector_size(16)));

// n pixels of d set to v.
inline void FillPixels(uint16_t* d, size_t n, uint16_t v) {
  PixelBlock8 c = PixelBlock8{} + v;
  // Hidden from the compiler, so the loop does not become a memset call.
  __asm__("" : "+x"(c));
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
#pragma GCC unroll 8
    for (int k = 0; k < 64; k += 8) memcpy(d + i + k, &c, 16);
  }
  for (; i + 8 <= n; i += 8) memcpy(d + i, &c, 16);
  for (; i < n; ++i) d[i] = v;
}

// n pixels from s to d; the two runs must not overlap.
inline void CopyPixels(uint16_t* d, const uint16_t* s, size_t n) {
  const size_t whole = n & ~size_t(63);
  for (size_t i = 0; i < whole; i += 64) {
    PixelBlock8 a, b, c, e, f, g, h, j;
    memcpy(&a, s + i, 16);
    memcpy(&b, s + i + 8, 16);
    memcpy(&c, s + i + 16, 16);
    memcpy(&e, s + i + 24, 16);
    memcpy(&f, s + i + 32, 16);
    memcpy(&g, s + i + 40, 16);
    memcpy(&h, s + i + 48, 16);
    memcpy(&j, s + i + 56, 16);
    // Opaque to the compiler, so the loop does not become a memcpy call.
    __asm__("" : "+x"(a), "+x"(b), "+x"(c), "+x"(e), "+x"(f), "+x"(g), "+x"(h), "+x"(j));
    memcpy(d + i, &a, 16);
    memcpy(d + i + 8, &b, 16);
    memcpy(d + i + 16, &c, 16);
    memcpy(d + i + 24, &e, 16);
    memcpy(d + i + 32, &f, 16);
    memcpy(d + i + 40, &g, 16);
    memcpy(d + i + 48, &h, 16);
    memcpy(d + i + 56, &j, 16);
  }
  for (size_t i = whole; i < n; ++i) d[i] = s[i];
}

}  // namespace platform
