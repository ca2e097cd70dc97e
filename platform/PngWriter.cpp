/*
 * Encodes 8-bit RGB or BGRA rows as PNG into a caller's open stream. WritePng creates the libpng
 * structures and the row and palette buffers, then Encode makes every libpng call under setjmp. A
 * libpng error jumps back there, Encode returns false, and WritePng still destroys the structures.
 */
#include "platform/PngWriter.h"

#include <png.h>

#include <vector>

namespace platform {

namespace {

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  if (length == 0) return;
  FILE* f = static_cast<FILE*>(png_get_io_ptr(png));
  if (!f) return;
  // png_error jumps back to Encode's setjmp, so a short write makes WritePng return false.
  if (fwrite(data, 1, length, f) != length) png_error(png, "Write Error");
}

void Flush(png_structp) {}

// The libpng part; errors return here through setjmp, so nothing with a
// destructor lives in this frame.
bool Encode(png_structp png, png_infop info, FILE* f, const uint8_t* pixels, int32_t width, int32_t height,
            PngPixels layout, png_bytep* rows, png_colorp palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  const bool bgra = layout == PngPixels::kBgra;
  png_set_write_fn(png, f, WriteData, Flush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               bgra ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (bgra) {
    // A suggested palette: the 3-3-2 colour cube.
    for (int i = 0; i < 256; ++i) {
      // For example, i = 0x25 gives red 1*255/7 = 36, green 1*255/7 = 36 and blue 1*255/3 = 85.
      palette[i].red = png_byte((i >> 5) * 255 / 7);
      palette[i].green = png_byte(((i >> 2) & 7) * 255 / 7);
      palette[i].blue = png_byte((i & 3) * 255 / 3);
    }
    png_set_PLTE(png, info, palette, 256);
  }
  png_write_info(png, info);
  if (bgra) png_set_bgr(png);
  // This is 64-bit, so i * rowBytes cannot overflow int; width 320 with BGRA gives 1280 bytes a
  // row.
  const int64_t rowBytes = int64_t(width) * (bgra ? 4 : 3);
  for (int32_t i = 0; i < height; ++i) rows[i] = const_cast<png_bytep>(pixels) + i * rowBytes;
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool WritePng(FILE* stream, const uint8_t* pixels, int32_t width, int32_t height, PngPixels layout) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // These buffers live here, outside Encode's setjmp frame, so a longjmp never skips their
  // destructors.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  std::vector<png_color> palette(256);
  const bool ok = info && Encode(png, info, stream, pixels, width, height, layout, rows.data(), palette.data());
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok;
}

}  // namespace platform
