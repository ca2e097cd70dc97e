#include "gfx2d/ImageWriters.h"

#include <png.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/FileAccess.h"
#include "gfx2d/Surface.h"

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// The 14-byte file header and 40-byte info header of a 24-bit BMP.
void BmpHeaders(uint8_t* h, int32_t width, int32_t height, uint32_t dataSize) {
  memset(h, 0, 54);
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, 54 + dataSize);
  Put32(h + 10, 54);
  Put32(h + 14, 40);
  Put32(h + 18, uint32_t(width));
  Put32(h + 22, uint32_t(height));
  Put16(h + 26, 1);
  Put16(h + 28, 24);
  Put32(h + 38, 10000);
  Put32(h + 42, 10000);
}

// Row stride and data size of a 24-bit BMP, or false when too large.
bool BmpLayout(int32_t width, int32_t height, int64_t* stride, int64_t* dataSize) {
  if (width <= 0 || height <= 0) return false;
  *stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
  *dataSize = *stride * height;
  return *dataSize <= 0x7FFFFFFF - 54;
}

// Writes a BMP built by fill(row buffer of stride bytes, image row i).
template <class Fill>
int WriteBmp(const char* name, int32_t width, int32_t height, const char* alsoSay, Fill fill) {
  int64_t stride, dataSize;
  if (!name || !BmpLayout(width, height, &stride, &dataSize)) return 0;
  ReplacingFile out(name);
  if (!out.stream()) {
    printf("can't write to file: %s\n", name);
    if (alsoSay) printf(alsoSay, name);
    return 0;
  }
  std::vector<uint8_t> data(size_t(54 + dataSize), 0);
  BmpHeaders(data.data(), width, height, uint32_t(dataSize));
  for (int32_t i = 0; i < height; ++i) fill(data.data() + 54 + (height - 1 - i) * stride, i);
  return out.Write(data.data(), data.size()) && out.Commit() ? 1 : 0;
}

}  // namespace

void pngio_write_cb(png_structp png, png_bytep data, png_size_t length) {
  if (length == 0) return;
  FILE* f = static_cast<FILE*>(png_get_io_ptr(png));
  if (!f) return;
  if (fwrite(data, 1, length, f) != length) png_error(png, "Write Error");
}

void pngio_flush_cb(png_structp) {}

namespace {

// The libpng part of a PNG save; errors return here through setjmp, so
// nothing with a destructor lives in this frame.
bool EncodePng(png_structp png, png_infop info, FILE* f, const uint8_t* pixels, int32_t width, int32_t height,
               png_bytep* rows, png_colorp palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, f, pngio_write_cb, pngio_flush_cb);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A suggested palette: the 3-3-2 colour cube.
  for (int i = 0; i < 256; ++i) {
    palette[i].red = png_byte((i >> 5) * 255 / 7);
    palette[i].green = png_byte(((i >> 2) & 7) * 255 / 7);
    palette[i].blue = png_byte((i & 3) * 255 / 3);
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int32_t i = 0; i < height; ++i) {
    rows[i] = const_cast<png_bytep>(pixels) + int64_t(i) * width * 4;
  }
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

int pngio_save(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
  if (!name || !pixels || width <= 0 || height <= 0) return 0;
  ReplacingFile out(name);
  if (!out.stream()) {
    printf("can't write to file: %s\n", name);
    return 0;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  std::vector<png_color> palette(256);
  const bool ok =
      info && EncodePng(png, info, out.stream(), pixels, width, height, rows.data(), palette.data());
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok && out.Commit() ? 1 : 0;
}

bool IsPngName(const char* name) {
  const size_t n = name ? strlen(name) : 0;
  return n > 4 && strcasecmp(name + n - 4, ".png") == 0;
}

int SaveBgrImage(const char* name, const uint8_t* bgr, int32_t width, int32_t height, int32_t rowLength,
                 uint32_t quantisedKey) {
  if (!name || !bgr || width <= 0 || height <= 0 || rowLength < width) return 0;
  const uint8_t kr = uint8_t(quantisedKey >> 24), kg = uint8_t(quantisedKey >> 16),
                kb = uint8_t(quantisedKey >> 8);
  auto isKey = [&](const uint8_t* p) { return p[0] == kb && p[1] == kg && p[2] == kr; };
  if (IsPngName(name)) {
    if (int64_t(width) * height > int64_t(0x7FFFFFFF) / 4) return 0;
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    uint8_t* d = px.data();
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* s = bgr + int64_t(y) * rowLength * 3;
      for (int32_t x = 0; x < width; ++x, s += 3, d += 4) {
        if (isKey(s)) {
          d[0] = 255, d[1] = 0, d[2] = 0, d[3] = 0;
        } else {
          d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
        }
      }
    }
    return pngio_save(name, px.data(), width, height);
  }
  return WriteBmp(name, width, height, nullptr, [&](uint8_t* row, int32_t i) {
    const uint8_t* s = bgr + int64_t(i) * rowLength * 3;
    for (int32_t x = 0; x < width; ++x, s += 3, row += 3) {
      if (isKey(s)) {
        row[0] = 0x80, row[1] = 0x00, row[2] = 0xFF;
      } else {
        row[0] = s[0], row[1] = s[1], row[2] = s[2];
      }
    }
  });
}

void Rgb565ToBgr(const uint16_t* pixels, int64_t count, uint8_t* out) {
  for (int64_t i = 0; i < count; ++i, out += 3) {
    const uint32_t p = pixels[i];
    out[0] = uint8_t((p & 0x1F) << 3);
    out[1] = uint8_t(((p >> 5) & 0x3F) << 2);
    out[2] = uint8_t((p >> 11) << 3);
  }
}

int Surface::SaveBmp(const char* name) const {
  if (!pixels) return 0;
  return WriteBmp(name, width, height, "can't open out file %s\n",
                  [&](uint8_t* row, int32_t i) { Rgb565ToBgr(pixels + int64_t(i) * width, width, row); });
}
