// The runtime's RGB565 bitmap: sprites, backgrounds, font glyphs and grabbed
// or rotated pictures. Pixels and row flags live in upper memory, so that the
// blitter reads them by physical address. Drawing works in viewport
// coordinates of the one ScreenDevice. Main thread only.
#pragma once
#include <cstdint>

class RgbaImage;

// RGB565 of a colour value 0x00BBGGRR: the top five bits of red, six of
// green, five of blue; -1 gives 0xFFFF.
constexpr uint16_t ColourToRgb565(uint32_t c) {
  return uint16_t(((c << 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 19) & 0x001F));
}
inline uint16_t RgbaToRgb565(const uint8_t* p) {
  return uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
}

// Image coordinates, all bounds inclusive.
struct CropRect {
  int32_t x1, x2, y1, y2;
};

class Surface {
 public:
  Surface() = default;
  ~Surface() { Release(); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Frees both blocks; size and hasKey 0, colourKey kept.
  void Release();

  // The (cropped) image as RGB565; pixels with alpha 0 become colourKey (the
  // RGB565 of colour). A crop reaching past the image is lowered, and the
  // lowered bounds are written back into it.
  void SetFromImage(const RgbaImage& image, uint32_t colour, CropRect* crop);
  // BMP first, then PNG; empty when neither reads the file.
  void LoadFile(const char* name, uint32_t colour, CropRect* crop);
  // The 14x14 placeholder picture: blue with a white cross, no key.
  void MakeDefault();

  // Source columns sx0..sx1-1 and rows sy0..sy1-1, with (sx0, sy0) at
  // viewport position (x, y), clipped to the viewport. Blitter while the
  // screen's alpha is 0 (keyed when hasKey), else the pixel writer.
  void Blit(int32_t x, int32_t y, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1);
  // The whole surface scaled onto the rectangle between the two corners.
  void BlitStretched(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Copies the surface to the drawing buffer's top-left corner.
  void BlitBackground();

  // 1 when the two surfaces at (ax, ay) and (bx, by) share a solid position.
  int Collide(int32_t ax, int32_t ay, const Surface& other, int32_t bx, int32_t by) const;
  // The same for cells (acx, acy, aw x ah) and (bcx, bcy, bw x bh).
  int CollideCells(int32_t ax, int32_t ay, int32_t acx, int32_t acy, int32_t aw, int32_t ah,
                   const Surface& other, int32_t bx, int32_t by, int32_t bcx, int32_t bcy, int32_t bw,
                   int32_t bh) const;
  // The pixel test over positions [x0, x1) x [y0, y1), this surface placed
  // at (aox, aoy) and the other at (box, boy); 64-bit, since sums of
  // positions and sizes near the ends of the 32-bit range do not fit 32 bits.
  int TestPixels(int64_t aox, int64_t aoy, const Surface& other, int64_t box, int64_t boy, int64_t x0,
                 int64_t x1, int64_t y0, int64_t y1) const;

  // destination = this picture turned by angle degrees (counter-clockwise on
  // screen) in a square of 1.42 times the longer side.
  void Rotate(float angle, Surface& destination) const;
  // The viewport rectangle from (x1, y1), |x1-x2| x |y1-y2| pixels; parts
  // outside the viewport become key pixels.
  void GrabRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
  void GrabScreen();
  Surface& CopyFrom(const Surface& other);
  // Rows and columns exchanged.
  void Transpose();

  // Writes the surface as a 24-bit BMP. 1 on success.
  int SaveBmp(const char* name) const;

  // The key of a picture without key pixels: white, the RGB565 of colour -1.
  static constexpr uint16_t kNoKey = 0xFFFF;

  int32_t width = 0;
  int32_t height = 0;
  uint16_t colourKey = 0xF810;
  uint8_t hasKey = 0;
  uint16_t* pixels = nullptr;
  // One flag per row, held exactly when pixels are. With blending on, key
  // pixels are skipped in flagged rows only (the blitter's keyed copy tests
  // every pixel). A picture from an image flags the rows that hold a
  // transparent pixel, so an opaque pixel of the key's value is drawn; the
  // other builders flag the rows that hold a pixel equal to the key (a
  // partial grab flags every row), a screen grab none, a copy as its source.
  uint8_t* rowHasKey = nullptr;

 private:
  // Both blocks for width x height; prints "Out of memory" and releases
  // when either cannot be had.
  bool Allocate();
};
