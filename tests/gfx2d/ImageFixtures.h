// Small BMP and PNG files built by the tests themselves, a private folder
// for them, and a screen device ready for drawing.
#pragma once
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gfx2d/RgbaImage.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"
#include "tests/ScratchFolder.h"

using Bytes = std::vector<uint8_t>;

// A folder removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() { path_ = MakeScratchFolder("korvex-images"); }
  ~TempFolder() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path_;
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteFileBytes(const std::string& path, const Bytes& b) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
  fclose(f);
}

inline Bytes ReadFileBytes(const std::string& path) {
  Bytes b;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
  fclose(f);
  return b;
}

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// A BMP: file header, info header of infoSize (12 or 40) bytes, palette
// (B, G, R entries, written 3 or 4 bytes each by header form) and the rows
// given bottom row first, each padded to 4 bytes. dataOffset 0: computed.
struct BmpLayout {
  uint32_t infoSize = 40;
  int32_t width = 0, height = 0;
  uint16_t bits = 24;
  std::vector<std::vector<uint8_t>> palette;  // {B, G, R}
  std::vector<Bytes> fileRows;                // unpadded pixel bytes, as stored
  uint32_t dataOffset = 0;
};

inline BmpLayout Bmp(uint32_t infoSize, int32_t w, int32_t h, uint16_t bits,
                     std::vector<std::vector<uint8_t>> palette, std::vector<Bytes> fileRows,
                     uint32_t dataOffset = 0) {
  BmpLayout s;
  s.infoSize = infoSize;
  s.width = w;
  s.height = h;
  s.bits = bits;
  s.palette = std::move(palette);
  s.fileRows = std::move(fileRows);
  s.dataOffset = dataOffset;
  return s;
}

inline Bytes MakeBmp(const BmpLayout& s) {
  const int entry = s.infoSize == 12 ? 3 : 4;
  const uint32_t offset = s.dataOffset ? s.dataOffset : 14 + s.infoSize + uint32_t(s.palette.size()) * entry;
  Bytes b = {'B', 'M'};
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, s.infoSize);
  if (s.infoSize == 12) {
    Put16(b, uint16_t(s.width));
    Put16(b, uint16_t(s.height));
    Put16(b, 1);
    Put16(b, s.bits);
  } else {
    Put32(b, uint32_t(s.width));
    Put32(b, uint32_t(s.height));
    Put16(b, 1);
    Put16(b, s.bits);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (uint32_t i = 40; i < s.infoSize; ++i) b.push_back(0);
  }
  for (auto& e : s.palette) {
    b.insert(b.end(), e.begin(), e.end());
    if (entry == 4) b.push_back(0);
  }
  for (auto& r : s.fileRows) {
    b.insert(b.end(), r.begin(), r.end());
    while ((b.size() - offset) % 4) b.push_back(0xEE);  // padding the reader must skip
  }
  return b;
}

// A PNG written by libpng: rows of packed samples as the colour type and
// depth store them; optional palette {R, G, B}, transparency and interlace.
struct PngLayout {
  int width = 0, height = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  std::vector<Bytes> rows;
  std::vector<png_color> palette;
  Bytes trnsAlpha;          // palette alphas
  bool trnsColour = false;  // a tRNS colour for grey or RGB
  png_color_16 trnsValue{};
  bool interlaced = false;
  int bigTexts = 0;  // compressed texts of 7,000,000 bytes before the pixels, zTXt and iTXt in turn
};

inline PngLayout Png(int w, int h, int colourType, int depth, std::vector<Bytes> rows,
                     std::vector<png_color> palette = {}) {
  PngLayout s;
  s.width = w;
  s.height = h;
  s.colourType = colourType;
  s.depth = depth;
  s.rows = std::move(rows);
  s.palette = std::move(palette);
  return s;
}

inline bool WritePng(const std::string& path, const PngLayout& s) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty())
    png_set_PLTE(png, info, const_cast<png_color*>(s.palette.data()), int(s.palette.size()));
  if (!s.trnsAlpha.empty())
    png_set_tRNS(png, info, const_cast<uint8_t*>(s.trnsAlpha.data()), int(s.trnsAlpha.size()), nullptr);
  if (s.trnsColour) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&s.trnsValue));
  std::string text(7000000, 't');
  std::vector<png_text> texts(size_t(s.bigTexts));
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i].compression = i % 2 ? PNG_ITXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_zTXt;
    texts[i].key = const_cast<char*>("Comment");
    texts[i].text = &text[0];
    texts[i].text_length = text.size();
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (auto& r : s.rows) rows.push_back(const_cast<uint8_t*>(r.data()));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0;
}

// Reads any PNG through libpng alone as 8-bit RGBA rows (the reference the
// writer tests compare with).
inline bool ReadPngReference(const std::string& path, int* w, int* h, Bytes* rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) return false;
  *w = int(image.width);
  *h = int(image.height);
  return true;
}

// A shown frame captured as PNG, read back for checks in RGB565.
struct CapturedFrame {
  int w = 0, h = 0;
  Bytes rgba;
  bool Read(const std::string& path) { return ReadPngReference(path, &w, &h, &rgba) && w == 320 && h == 240; }
  // Widened channels carry zero low bits, so this is exact.
  uint16_t At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
    return uint16_t((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
  }
};

// Runs `program <dir>` headless on the virtual clock with the shown frames
// `frames` captured into dir; "" when it ends with status 0, else its output.
inline std::string RunCapturing(const std::string& program, const TempFolder& dir, const char* frames) {
  const std::string cmd = "env KORVEX_HEADLESS=1 KORVEX_VIRTUAL_CLOCK=1 KORVEX_CAPTURE_DIR=" + dir.path() +
                          " KORVEX_CAPTURE_FRAMES=" + frames + " " + program + " " + dir.path() + " >" +
                          (dir / "out") + " 2>&1";
  const int status = system(cmd.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  const Bytes out = ReadFileBytes(dir / "out");
  return "status " + std::to_string(status) + ": " + std::string(out.begin(), out.end());
}

// The file name of captured frame n.
inline std::string CaptureName(int n) {
  char name[32];
  snprintf(name, sizeof name, "frame-%06d.png", n);
  return name;
}

// The screen set up as by the engine, on a fresh upper-memory pool, with
// blending off and the whole screen as viewport; output of the set-up
// swallowed.
inline ScreenDevice& FreshScreen() {
  ScreenDevice& s = GetScreenDevice();
  CloseUpperMemory();
  testing::internal::CaptureStdout();
  s.Init(320, 240, 0);
  fflush(stdout);
  testing::internal::GetCapturedStdout();
  s.SetAlpha(0);
  return s;
}

inline void SetViewport(ScreenDevice& s, int x, int y, int w, int h) {
  s.originX = x;
  s.originY = y;
  s.viewWidth = w;
  s.viewHeight = h;
}

// An image from rows of text: '.' transparent, 'W' white, 'R' red, 'G'
// green, 'B' blue, 'K' opaque black, digits grey levels n*16.
inline void ImageFromArt(RgbaImage& im, const std::vector<std::string>& art) {
  ASSERT_TRUE(im.Resize(int32_t(art[0].size()), int32_t(art.size())));
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      uint8_t* p = im.PixelAt(x, y);
      const char c = art[y][x];
      uint8_t r = 0, g = 0, b = 0, a = 255;
      switch (c) {
        case '.':
          a = 0;
          break;
        case 'W':
          r = g = b = 255;
          break;
        case 'R':
          r = 255;
          break;
        case 'G':
          g = 255;
          break;
        case 'B':
          b = 255;
          break;
        case 'K':
          break;
        default:
          r = g = b = uint8_t((c - '0') * 16);
      }
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  }
}

// Surface pixels as text with the same letters ('.' for the key value, '?'
// for anything else).
inline std::vector<std::string> Art(const uint16_t* px, int w, int h, int pitch, uint16_t key) {
  std::vector<std::string> out;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const uint16_t v = px[y * pitch + x];
      row += v == key      ? '.'
             : v == 0xFFFF ? 'W'
             : v == 0xF800 ? 'R'
             : v == 0x07E0 ? 'G'
             : v == 0x001F ? 'B'
             : v == 0      ? 'K'
                           : '?';
    }
    out.push_back(row);
  }
  return out;
}
