// BMP and PNG readers: every accepted depth and header form read pixel for
// pixel, the colour key, buffer reuse and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "ProcessHeap.h"
#include "gfx2d/RgbaImage.h"

namespace {

using Pixel = std::array<uint8_t, 4>;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Copies the four bytes at (x, y) into a Pixel, in red, green, blue, alpha order, so whole pixels
// can be compared with EXPECT_EQ.
Pixel At(const RgbaImage& im, int x, int y) {
  const uint8_t* p = im.PixelAt(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// All pixels of an image, rows top to bottom.
std::vector<Pixel> All(const RgbaImage& im) {
  // Filled row by row, so a pixel's index is y * width + x; an image with zero width or height
  // gives an empty vector.
  std::vector<Pixel> v;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) v.push_back(At(im, x, y));
  return v;
}

// What a colour-keyed pixel becomes: all four bytes zero, alpha included.
constexpr Pixel kClear = {0, 0, 0, 0};

// Every test gets its own TempFolder. BmpFile and PngFile write to fixed names inside it, so a
// second file under the same name replaces the first; load each file before writing the next.
class ImageReaders : public testing::Test {
 protected:
  std::string BmpFile(const BmpLayout& s) {
    std::string p = dir / "t.bmp";
    WriteFileBytes(p, MakeBmp(s));
    return p;
  }
  // The name parameter lets a file such as good.png stay on disk while bad.png is rewritten.
  // EXPECT_TRUE is used here because ASSERT_* cannot appear in a function that returns a value.
  std::string PngFile(const PngLayout& s, const char* name = "t.png") {
    std::string p = dir / name;
    EXPECT_TRUE(WritePng(p, s));
    return p;
  }
  TempFolder dir;
};

TEST_F(ImageReaders, BmpDepthsAndHeaderFormsReadPixelForPixel) {
  // Two rows of three pixels: red green blue on top, white, black, (1,2,3) below.
  const std::vector<Pixel> want = {{255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255},
                                   {255, 255, 255, 255}, {0, 0, 0, 255},   {1, 2, 3, 255}};
  // BMP rows are stored bottom row first, with each pixel as blue, green, red. So bottom24 holds
  // white, black and (1,2,3), written as 3,2,1, and top24 begins with 0,0,255, which is red.
  const Bytes bottom24 = {255, 255, 255, 0, 0, 0, 3, 2, 1}, top24 = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  // Every 32-bit pixel carries a fourth byte of 9; the wanted alpha of 255 shows the reader must
  // ignore it.
  const Bytes bottom32 = {255, 255, 255, 9, 0, 0, 0, 9, 3, 2, 1, 9};
  const Bytes top32 = {0, 0, 255, 9, 0, 255, 0, 9, 255, 0, 0, 9};
  // Palette entries are also blue, green, red. The 8-bit rows {3,4,5} (bottom) and {0,1,2} (top)
  // therefore give the same six pixels as the 24-bit cases.
  const std::vector<std::vector<uint8_t>> pal = {{0, 0, 255},     {0, 255, 0}, {255, 0, 0},
                                                 {255, 255, 255}, {0, 0, 0},   {3, 2, 1}};
  // Padding the palette to 256 entries moves the pixel data to 14 + 40 + 256 * 4 = 1078, which the
  // checks after the loop confirm.
  std::vector<std::vector<uint8_t>> pal256 = pal;
  pal256.resize(256, {7, 7, 7});
  struct Case {
    const char* what;
    BmpLayout layout;
  } cases[] = {
      {"24-bit, 40-byte header", Bmp(40, 3, 2, 24, {}, {bottom24, top24})},
      {"24-bit, 12-byte header", Bmp(12, 3, 2, 24, {}, {bottom24, top24})},
      {"32-bit, fourth byte ignored", Bmp(40, 3, 2, 32, {}, {bottom32, top32})},
      {"8-bit, 40-byte header, 6 entries", Bmp(40, 3, 2, 8, pal, {{3, 4, 5}, {0, 1, 2}})},
      {"8-bit, 40-byte header, offset 1078", Bmp(40, 3, 2, 8, pal256, {{3, 4, 5}, {0, 1, 2}})},
      {"8-bit, 12-byte header, 256 entries", Bmp(12, 3, 2, 8, pal256, {{3, 4, 5}, {0, 1, 2}})},
      {"negative height: stored top-down", Bmp(40, 3, -2, 24, {}, {top24, bottom24})},
  };
  for (auto& c : cases) {
    RgbaImage im;
    ASSERT_EQ(im.LoadBmp(BmpFile(c.layout).c_str(), kNoColourKey), 1) << c.what;
    EXPECT_EQ(im.width, 3) << c.what;
    EXPECT_EQ(im.height, 2) << c.what;
    EXPECT_EQ(All(im), want) << c.what;
  }
  // The pixel-data offset sits little-endian at file bytes 10 and 11: 1078 is 0x436, so the bytes
  // are 0x36 and 0x04.
  BmpLayout s = Bmp(40, 3, 2, 8, pal256, {{3, 4, 5}, {0, 1, 2}});
  EXPECT_EQ(MakeBmp(s)[10], uint8_t(1078 & 0xFF));
  EXPECT_EQ(MakeBmp(s)[11], uint8_t(1078 >> 8));
}

TEST_F(ImageReaders, BmpColourValueClearsMatchingPixelsOnly) {
  // 0x00FF00 is green; (0, 255, 1) differs in blue and stays.
  RgbaImage im;
  // In file order the second pixel's bytes 1,255,0 are blue, green, red, and they read back as
  // {0,255,1}.
  ASSERT_EQ(im.LoadBmp(BmpFile(Bmp(40, 2, 1, 24, {}, {{0, 255, 0, 1, 255, 0}})).c_str(), 0x00FF00), 1);
  EXPECT_EQ(All(im), (std::vector<Pixel>{kClear, {0, 255, 1, 255}}));
  // A value with bits above bit 23 matches nothing, not even black.
  ASSERT_EQ(im.LoadBmp(BmpFile(Bmp(40, 1, 1, 24, {}, {{0, 0, 0}})).c_str(), 0x1000000), 1);
  EXPECT_EQ(At(im, 0, 0), (Pixel{0, 0, 0, 255}));
}

// A refused BMP must actively empty an image that held a picture: width and height go to 0, the
// buffer is released and the capacity drops to 0.
TEST_F(ImageReaders, BmpRefusalsEmptyTheImage) {
  const Bytes row24 = {1, 2, 3};
  // cut drops the last n bytes. cut(good, good.size() - 20) keeps only the first 20 bytes, fewer
  // than the 14-byte file header plus the 40-byte info header.
  auto cut = [](Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  // with overwrites four little-endian bytes at offset at. At offset 10 this is the pixel-data
  // offset: 54 + 1028 claims 257 four-byte palette entries, and 54 + 1024 claims 256 entries in a
  // file too short to hold them.
  auto with = [](Bytes b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    return b;
  };
  const Bytes good = MakeBmp(Bmp(40, 1, 2, 24, {}, {row24, row24}));
  Bytes notBm = good;
  notBm[1] = 'A';
  // A 108-byte info header; only the 40- and 12-byte forms are accepted.
  BmpLayout v5 = Bmp(108, 1, 1, 24, {}, {row24});
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty file", {}},
      {"not BM", notBm},
      {"header cut short", cut(good, good.size() - 20)},
      {"108-byte info header", MakeBmp(v5)},
      {"16 bits per pixel", MakeBmp(Bmp(40, 1, 1, 16, {}, {{1, 2}}))},
      {"width 0", MakeBmp(Bmp(40, 0, 1, 24, {}, {{}}))},
      {"negative width", MakeBmp(Bmp(40, -1, 1, 24, {}, {row24}))},
      {"height 0", MakeBmp(Bmp(40, 1, 0, 24, {}, {}))},
      {"height INT_MIN", MakeBmp(Bmp(40, 1, INT_MIN, 24, {}, {row24}))},
      {"pixel rows past the end", cut(good, 1)},
      {"size product overflows", MakeBmp(Bmp(40, 0x7FFFFFFF, 0x7FFFFFFF, 32, {}, {{1, 2, 3, 4}}))},
      {"8-bit without palette", MakeBmp(Bmp(40, 1, 1, 8, {}, {{0}}))},
      {"index beyond the palette", MakeBmp(Bmp(40, 2, 1, 8, {{1, 2, 3}}, {{0, 1}}))},
      {"palette of 257 entries", with(MakeBmp(Bmp(40, 1, 1, 24, {}, {row24})), 10, 54 + 1028)},
      {"palette longer than the file", with(MakeBmp(Bmp(40, 1, 1, 8, {}, {{0}})), 10, 54 + 1024)},
      {"12-byte header, 24 bits and a palette", MakeBmp(Bmp(12, 1, 1, 24, {}, {row24}, 60))},
      // Wider or taller than a sprite record's 16-bit sizes hold.
      {"32768 pixels wide", MakeBmp(Bmp(40, 32768, 1, 32, {}, {Bytes(32768 * 4, 9)}))},
      {"32768 pixels tall", MakeBmp(Bmp(40, 1, 32768, 32, {}, std::vector<Bytes>(32768, Bytes(4, 9))))},
  };
  for (auto& c : cases) {
    std::string p = dir / "bad.bmp";
    WriteFileBytes(p, c.file);
    RgbaImage im;
    // The good 1 x 1 load comes first so that a refusal has a buffer to free, which the capacity
    // check then proves.
    ASSERT_EQ(im.LoadBmp(BmpFile(Bmp(40, 1, 1, 24, {}, {row24})).c_str(), kNoColourKey), 1);
    EXPECT_EQ(im.LoadBmp(p.c_str(), kNoColourKey), 0) << c.what;
    EXPECT_EQ(im.width, 0) << c.what;
    EXPECT_EQ(im.height, 0) << c.what;
    EXPECT_EQ(im.pixels, nullptr) << c.what;
    EXPECT_EQ(im.capacity, 0) << c.what;
  }
  RgbaImage im;
  // Any message the reader prints for the missing file is captured and thrown away; only the 0
  // return is checked.
  CaptureStdout();
  EXPECT_EQ(im.LoadBmp((dir / "missing.bmp").c_str(), kNoColourKey), 0);
  GetCapturedStdout();
}

TEST_F(ImageReaders, LargerBufferIsReusedAndKeepsItsCapacity) {
  RgbaImage im;
  // 12 bytes is one row of four 24-bit pixels, so the image is 4 x 2 and its buffer is 4 * 2 * 4 =
  // 32 bytes; capacity is counted in bytes.
  Bytes row(3 * 4, 9);
  ASSERT_EQ(im.LoadBmp(BmpFile(Bmp(40, 4, 2, 24, {}, {row, row})).c_str(), kNoColourKey), 1);
  uint8_t* buffer = im.pixels;
  ASSERT_EQ(im.capacity, 32);
  // A 1 x 1 image needs only 4 bytes, so both this PNG and the following BMP must reuse the
  // 32-byte buffer, same pointer and same capacity.
  ASSERT_EQ(im.LoadPng(PngFile(Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{5}})).c_str(), kNoColourKey), 1);
  EXPECT_EQ(im.pixels, buffer);
  EXPECT_EQ(im.capacity, 32);
  EXPECT_EQ(All(im), (std::vector<Pixel>{{5, 5, 5, 255}}));
  ASSERT_EQ(im.LoadBmp(BmpFile(Bmp(40, 1, 1, 24, {}, {{1, 2, 3}})).c_str(), kNoColourKey), 1);
  EXPECT_EQ(im.pixels, buffer);
  EXPECT_EQ(im.capacity, 32);
}

TEST_F(ImageReaders, PngFormsExpandToGreyRgbOrRgba) {
  // The tRNS colour (10,20,30) matches only the first pixel of rgbTrns, so that pixel alone gets
  // alpha 0.
  png_color_16 rgbKey{};
  rgbKey.red = 10, rgbKey.green = 20, rgbKey.blue = 30;
  PngLayout rgbTrns = Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30, 40, 50, 60}});
  rgbTrns.trnsColour = true;
  rgbTrns.trnsValue = rgbKey;
  PngLayout palette = Png(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{2, 0, 1}}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  // 4-bit indices are packed high nibble first: 0x21 gives indices 2 and 1, and the high nibble of
  // 0x00 gives 0, so the pixels are {7,8,9}, {4,5,6}, {1,2,3}.
  PngLayout palette4 =
      Png(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x21, 0x00}}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  PngLayout paletteTrns = palette;
  // Alpha is given only for indices 0 and 1; index 2 has no entry and stays opaque. With data
  // {2,0,1} the alphas come out as 255, 0 and 128.
  paletteTrns.trnsAlpha = {0, 128};
  // Interlaced rows arrive in passes and must be put back into plain row order, which the want
  // list checks.
  PngLayout interlaced = Png(3, 3, PNG_COLOR_TYPE_GRAY, 8, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  interlaced.interlaced = true;
  // Low grey depths are scaled up to 8 bits: 2-bit 0x60 holds 1 and 2, giving 85 and 170; 4-bit
  // 0xF1 gives 15 * 17 = 255 and 1 * 17 = 17. 16-bit samples keep their high byte, so 0x1234
  // becomes 0x12.
  struct Case {
    const char* what;
    PngLayout layout;
    std::vector<Pixel> want;
  } cases[] = {
      {"RGB 8",
       Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 250, 251, 252}}),
       {{1, 2, 3, 255}, {250, 251, 252, 255}}},
      {"RGBA 8",
       Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 0, 4, 5, 6, 77}}),
       {{1, 2, 3, 0}, {4, 5, 6, 77}}},
      {"RGB 16 stripped to 8",
       Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}}),
       {{0x12, 0xAB, 0xFF, 255}}},
      {"grey 8", Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 200}}), {{0, 0, 0, 255}, {200, 200, 200, 255}}},
      {"grey 1",
       Png(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}}),
       {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"grey 2", Png(2, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x60}}), {{85, 85, 85, 255}, {170, 170, 170, 255}}},
      {"grey 4", Png(2, 1, PNG_COLOR_TYPE_GRAY, 4, {{0xF1}}), {{255, 255, 255, 255}, {17, 17, 17, 255}}},
      {"palette 8", palette, {{7, 8, 9, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}}},
      {"palette 4", palette4, {{7, 8, 9, 255}, {4, 5, 6, 255}, {1, 2, 3, 255}}},
      {"palette with transparency keeps its alpha",
       paletteTrns,
       {{7, 8, 9, 255}, {1, 2, 3, 0}, {4, 5, 6, 128}}},
      {"RGB with a transparent colour", rgbTrns, {{10, 20, 30, 0}, {40, 50, 60, 255}}},
      {"interlaced grey",
       interlaced,
       {{1, 1, 1, 255},
        {2, 2, 2, 255},
        {3, 3, 3, 255},
        {4, 4, 4, 255},
        {5, 5, 5, 255},
        {6, 6, 6, 255},
        {7, 7, 7, 255},
        {8, 8, 8, 255},
        {9, 9, 9, 255}}},
  };
  for (auto& c : cases) {
    RgbaImage im;
    ASSERT_EQ(im.LoadPng(PngFile(c.layout).c_str(), kNoColourKey), 1) << c.what;
    EXPECT_EQ(im.width, c.layout.width) << c.what;
    EXPECT_EQ(im.height, c.layout.height) << c.what;
    EXPECT_EQ(All(im), c.want) << c.what;
  }
}

// The key is applied only to RGB pictures. RGBA keeps its own alpha of 99 even though its colour
// matches, and grey gets a key of 0 while its black pixel stays opaque.
TEST_F(ImageReaders, PngColourValueAppliesToRgbOnly) {
  const uint32_t green = 0x00FF00;
  struct Case {
    const char* what;
    PngLayout layout;
    Pixel want;
  } cases[] = {
      {"RGB", Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {{0, 255, 0}}), kClear},
      {"RGBA", Png(1, 1, PNG_COLOR_TYPE_RGBA, 8, {{0, 255, 0, 99}}), {0, 255, 0, 99}},
      {"grey", Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{0}}), {0, 0, 0, 255}},
  };
  for (auto& c : cases) {
    RgbaImage im;
    // Picks key 0 for the grey case, whose name starts with 'g', and green for the others.
    ASSERT_EQ(im.LoadPng(PngFile(c.layout).c_str(), c.what[0] == 'g' ? 0 : green), 1) << c.what;
    EXPECT_EQ(At(im, 0, 0), c.want) << c.what;
  }
}

// Unlike the BMP reader, a refused PNG leaves the earlier picture untouched: width 8 and opaque
// grey 7 at (7, 7).
TEST_F(ImageReaders, PngRefusalsLeaveTheImageAsItWas) {
  PngLayout greyTrns = Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{3}});
  greyTrns.trnsColour = true;
  const std::string good =
      PngFile(Png(8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<Bytes>(8, Bytes(24, 7))), "good.png");
  const Bytes goodBytes = ReadFileBytes(good);
  Bytes badCrc = goodBytes;
  // The 8-byte signature, then IHDR's length, type and 13 data bytes end at 29, so byte 29 is the
  // first byte of IHDR's CRC.
  badCrc[29] ^= 0xFF;                                      // inside the header chunk
  Bytes cutData(goodBytes.begin(), goodBytes.end() - 20);  // the image data ends early
  Bytes damagedData = goodBytes;
  for (size_t i = 45; i < 55; ++i) damagedData[i] ^= 0x5A;  // inside IDAT, CRC left wrong
  struct Case {
    const char* what;
    Bytes file;
    // Refusals marked silent must print nothing; the others may print a decoder message, which is
    // captured and discarded.
    bool silent;
  } cases[] = {
      {"32768 pixels wide",
       ReadFileBytes(PngFile(Png(32768, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes(32768, 5)}), "w.png")), true},
      {"32768 pixels tall",
       ReadFileBytes(
           PngFile(Png(1, 32768, PNG_COLOR_TYPE_GRAY, 8, std::vector<Bytes>(32768, Bytes(1, 5))), "t.png")),
       true},
      {"grey with alpha", ReadFileBytes(PngFile(Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{1, 2}}), "a.png")),
       true},
      {"grey with a transparency chunk", ReadFileBytes(PngFile(greyTrns, "b.png")), true},
      {"not a PNG", {'B', 'M', 0, 0}, false},
      {"empty file", {}, false},
      {"header CRC wrong", badCrc, false},
      {"image data cut off", cutData, false},
      {"image data damaged", damagedData, false},
  };
  for (auto& c : cases) {
    std::string p = dir / "bad.png";
    WriteFileBytes(p, c.file);
    RgbaImage im;
    // good.png is loaded again before every bad file, so the checks after the refusal see its 8 x
    // 8 picture.
    ASSERT_EQ(im.LoadPng(good.c_str(), kNoColourKey), 1);
    CaptureStdout();
    EXPECT_EQ(im.LoadPng(p.c_str(), kNoColourKey), 0) << c.what;
    const std::string out = GetCapturedStdout();
    if (c.silent) {
      EXPECT_EQ(out, "") << c.what;
    }
    EXPECT_EQ(im.width, 8) << c.what;
    EXPECT_EQ(At(im, 7, 7), (Pixel{7, 7, 7, 255})) << c.what;
  }
  // A good file still reads after all of that.
  RgbaImage im;
  EXPECT_EQ(im.LoadPng(good.c_str(), kNoColourKey), 1);
  CaptureStdout();
  EXPECT_EQ(im.LoadPng((dir / "missing.png").c_str(), kNoColourKey), 0);
  GetCapturedStdout();
}

// A PNG's texts are passed over: a 1 x 1 picture carrying six compressed
// texts of 7,000,000 bytes (about 7 KB apiece in the file) takes the heap of
// its picture, libpng's own blocks counted, where each text once was
// inflated and kept.
TEST_F(ImageReaders, PngTextChunksCostNoMemory) {
  PngLayout layout = Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30}});
  layout.bigTexts = 6;
  const std::string path = PngFile(layout);
  // The file stays under 100000 bytes because the texts are compressed; inflated they would total
  // 42,000,000 bytes.
  ASSERT_LT(ReadFileBytes(path).size(), 100000u);
  RgbaImage im;
  process_heap::PeakScope peak;
  ASSERT_EQ(im.LoadPng(path.c_str(), kNoColourKey), 1);
  // 256 << 10 is 262144 bytes, far below even one inflated 7,000,000-byte text.
  EXPECT_LE(peak.Growth(), 256u << 10);
  EXPECT_EQ(At(im, 0, 0), (Pixel{10, 20, 30, 255}));
}

// The size probe reads what the decoders decode, in every header form and
// for pictures far from square (a side read for the other once passed every
// square picture).
TEST_F(ImageReaders, SizeProbeAgreesWithTheDecoders) {
  // 16384 rows of 64 bytes serve both as 8-bit grey PNG rows and as 8-bit BMP index rows, where
  // index 9 falls inside the 16-entry palette.
  std::vector<Bytes> tallGrey(16384, Bytes(64, 9));
  struct Case {
    const char* what;
    Bytes file;
    int32_t width, height;
  } cases[] = {
      {"PNG 64 x 16384", ReadFileBytes(PngFile(Png(64, 16384, PNG_COLOR_TYPE_GRAY, 8, tallGrey), "tall.png")),
       64, 16384},
      {"PNG 3 x 1", ReadFileBytes(PngFile(Png(3, 1, PNG_COLOR_TYPE_GRAY, 8, {{1, 2, 3}}), "wide.png")), 3, 1},
      {"BMP info 40, 64 x 16384",
       MakeBmp(Bmp(40, 64, 16384, 8, std::vector<std::vector<uint8_t>>(16, {1, 2, 3}), tallGrey)), 64, 16384},
      {"BMP info 40 top-down, 3 x 2", MakeBmp(Bmp(40, 3, -2, 24, {}, {Bytes(9, 1), Bytes(9, 2)})), 3, 2},
      {"BMP info 12, 2 x 5", MakeBmp(Bmp(12, 2, 5, 24, {}, std::vector<Bytes>(5, Bytes(6, 4)))), 2, 5},
  };
  for (auto& c : cases) {
    const std::string p = dir / "probe";
    WriteFileBytes(p, c.file);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadImageSize(p.c_str(), &w, &h)) << c.what;
    EXPECT_EQ(w, c.width) << c.what;
    EXPECT_EQ(h, c.height) << c.what;
    RgbaImage im;
    // Each file is either a BMP or a PNG. LoadBmp refuses a PNG, so LoadPng is tried next; either
    // way the decoded size must match the probe.
    ASSERT_TRUE(im.LoadBmp(p.c_str(), kNoColourKey) || im.LoadPng(p.c_str(), kNoColourKey)) << c.what;
    EXPECT_EQ(im.width, w) << c.what;
    EXPECT_EQ(im.height, h) << c.what;
  }
  // Files the decoders refuse at their headers give no size either.
  const Bytes good = MakeBmp(Bmp(40, 2, 2, 24, {}, {Bytes(6, 1), Bytes(6, 1)}));
  Bytes otherInfo = good;
  otherInfo[14] = 108;
  // Thirty bytes stop inside the 40-byte info header. Byte 14 is the low byte of the info-header
  // size, set here to the refused 108 form. The signature alone and an empty file complete the
  // cases.
  const Bytes cases2[] = {Bytes(good.begin(), good.begin() + 30), otherInfo, {'B', 'M'}, {}};
  for (const Bytes& file : cases2) {
    const std::string p = dir / "probe";
    WriteFileBytes(p, file);
    int32_t w = 0, h = 0;
    // The file size tells the four cases apart in a failure message.
    EXPECT_FALSE(ReadImageSize(p.c_str(), &w, &h)) << file.size();
  }
}

}  // namespace
