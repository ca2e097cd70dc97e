/*
 * Writes pictures as 24-bit BMP or 32-bit PNG. SaveBgrImage picks the format from the name, turns
 * pixels matching the key colour into transparency (PNG) or a fixed colour (BMP), and hands the
 * result to pngio_save or WriteBmp. WriteBmp builds the whole file in memory with bottom-up,
 * 4-byte-padded rows, then writes and commits it through ReplacingFile. Rgb565ToBgr converts
 * 16-bit pixels for these writers, and Surface::SaveBmp uses it row by row.
 */
#include "gfx2d/ImageWriters.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/FileAccess.h"
#include "gfx2d/Surface.h"
#include "platform/PngWriter.h"
#include "platform/Rgb565.h"

namespace {

// Little-endian byte order, as BMP headers require.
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
  // The pixel data starts right after the 54 header bytes.
  Put32(h + 10, 54);
  Put32(h + 14, 40);
  Put32(h + 18, uint32_t(width));
  // A positive height declares rows stored bottom-up, which WriteBmp's row placement follows.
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
  // Keeps the total file size within the header's 32-bit size field.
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
  // Zero-filled, so padding bytes are written as 0.
  std::vector<uint8_t> data(size_t(54 + dataSize), 0);
  BmpHeaders(data.data(), width, height, uint32_t(dataSize));
  // Image row 0 is placed last in the file, making the rows bottom-up.
  for (int32_t i = 0; i < height; ++i) fill(data.data() + 54 + (height - 1 - i) * stride, i);
  // Commit runs only after a successful Write.
  return out.Write(data.data(), data.size()) && out.Commit() ? 1 : 0;
}

}  // namespace

int pngio_save(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
  if (!name || !pixels || width <= 0 || height <= 0) return 0;
  ReplacingFile out(name);
  if (!out.stream()) {
    printf("can't write to file: %s\n", name);
    return 0;
  }
  const bool ok = platform::WritePng(out.stream(), pixels, width, height, platform::PngPixels::kBgra);
  return ok && out.Commit() ? 1 : 0;
}

bool IsPngName(const char* name) {
  const size_t n = name ? strlen(name) : 0;
  // Needs at least one character before ".png", and the match ignores case.
  return n > 4 && strcasecmp(name + n - 4, ".png") == 0;
}

int SaveBgrImage(const char* name, const uint8_t* bgr, int32_t width, int32_t height, int32_t rowLength,
                 uint32_t quantisedKey) {
  if (!name || !bgr || width <= 0 || height <= 0 || rowLength < width) return 0;
  // The key's blue, green and red are its top three bytes, compared against BGR pixels.
  const uint8_t kr = uint8_t(quantisedKey >> 24), kg = uint8_t(quantisedKey >> 16),
                kb = uint8_t(quantisedKey >> 8);
  auto isKey = [&](const uint8_t* p) { return p[0] == kb && p[1] == kg && p[2] == kr; };
  if (IsPngName(name)) {
    // Keeps the RGBA buffer's size within 0x7FFFFFFF bytes.
    if (int64_t(width) * height > int64_t(0x7FFFFFFF) / 4) return 0;
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    uint8_t* d = px.data();
    for (int32_t y = 0; y < height; ++y) {
      // rowLength, not width, steps between source rows, so a narrower picture can be cut from a
      // wider buffer.
      const uint8_t* s = bgr + int64_t(y) * rowLength * 3;
      for (int32_t x = 0; x < width; ++x, s += 3, d += 4) {
        if (isKey(s)) {
          // Key pixels become fully transparent.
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
        // Key pixels are written as this fixed BGR triple.
        row[0] = 0x80, row[1] = 0x00, row[2] = 0xFF;
      } else {
        row[0] = s[0], row[1] = s[1], row[2] = s[2];
      }
    }
  });
}

void Rgb565ToBgr(const uint16_t* pixels, int64_t count, uint8_t* out) {
  for (int64_t i = 0; i < count; ++i, out += 3) {
    const platform::Rgb8 c = platform::Rgb565To8(pixels[i]);
    out[0] = c.blue;
    out[1] = c.green;
    out[2] = c.red;
  }
}

int Surface::SaveBmp(const char* name) const {
  if (!pixels) return 0;
  // On an open failure this extra message follows the general one.
  return WriteBmp(name, width, height, "can't open out file %s\n",
                  [&](uint8_t* row, int32_t i) { Rgb565ToBgr(pixels + int64_t(i) * width, width, row); });
}
