// Decoded pictures: BMP and PNG files read into 8-bit RGBA pixels, the input
// of surfaces, fonts and textures. Main thread only (the PNG glue keeps one
// process-wide reader state).
#pragma once
#include <cstdint>

// Colour value meaning "no colour is made transparent".
constexpr uint32_t kNoColourKey = 0xFFFFFFFFu;

// Largest picture the readers accept, in pixels (64 MB of RGBA), so that no
// file can ask for an allocation the console could never hold.
constexpr int64_t kMaxImagePixels = int64_t(4096) * 4096;
// Longest side a sprite record's signed 16-bit sizes can hold.
constexpr int64_t kMaxImageSide = 32767;

// True when a grabbed or made side, of either sign (a grab may run leftwards),
// keeps its value in a sprite record.
constexpr bool SpriteSideFits(int64_t side) { return side >= -kMaxImageSide && side <= kMaxImageSide; }

// True for sizes the readers accept: both sides 1..kMaxImageSide and at most
// kMaxImagePixels in all.
inline bool ImageSizeFits(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

class RgbaImage {
 public:
  RgbaImage() = default;
  ~RgbaImage() { Free(); }
  RgbaImage(const RgbaImage&) = delete;
  RgbaImage& operator=(const RgbaImage&) = delete;

  // Both readers take a colour value 0x00BBGGRR, or kNoColourKey; an opaque
  // pixel with R + G*256 + B*65536 equal to it becomes (0, 0, 0, 0).
  // 1 on success. LoadBmp empties the image on failure; LoadPng leaves it.
  int LoadBmp(const char* name, uint32_t colour);
  int LoadPng(const char* name, uint32_t colour);

  // Sizes the image w x h (ImageSizeFits), reusing the
  // buffer when it is large enough, and clears its pixels to (0, 0, 0, 0).
  // False (image unchanged) when the size is refused or memory runs out.
  bool Resize(int32_t w, int32_t h);
  // Frees the buffer; all fields 0.
  void Free();

  uint8_t* PixelAt(int32_t x, int32_t y) { return pixels + (int64_t(y) * width + x) * 4; }
  const uint8_t* PixelAt(int32_t x, int32_t y) const { return pixels + (int64_t(y) * width + x) * 4; }

  int32_t width = 0;
  int32_t height = 0;
  uint8_t* pixels = nullptr;  // R, G, B, A per pixel, rows top to bottom
  int32_t capacity = 0;       // bytes in pixels
};

// The size the header of a BMP or PNG file at name gives (found as
// fopen_case finds it), without decoding; false when neither header is there
// or the readers would refuse the size.
bool ReadImageSize(const char* name, int32_t* width, int32_t* height);

// The PNG reading glue over libpng: one open file at a time.
// Opens name (case-insensitively), reads its header with the expansions to
// 8-bit grey, RGB or RGBA and reports the decoded geometry. 1 when accepted.
int pngio_open(const char* name, int32_t* width, int32_t* height, int32_t* rowBytes, int32_t* channels);
// Decodes the whole image into buffer (rowBytes x height bytes), filling
// rows with the row pointers. 1 on success, 0 when the data is damaged or
// nothing is open.
int pngio_read_rows(uint8_t* buffer, uint8_t** rows);
// Releases the library structures and closes the file.
void pngio_close();
