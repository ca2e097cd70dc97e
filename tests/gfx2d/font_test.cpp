// Fonts: cutting images into glyph grids, printing, the built-in glyph set
// and the engine object's font methods.
#include "gfx2d/Font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/RgbaImage.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// RGB565 of the solid colour of cell k in CellImage.
uint16_t CellColour(int k) { return uint16_t((k & 31) << 11 | (k >> 5) << 5 | 1); }

// An image whose grid cells (cw x ch) are solid, cell k in CellColour(k).
void CellImage(RgbaImage& im, int w, int h, int cw, int ch) {
  ASSERT_TRUE(im.Resize(w, h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int k = (y / ch) * 16 + x / cw;
      uint8_t* p = im.PixelAt(x, y);
      p[0] = uint8_t((k & 31) << 3);
      p[1] = uint8_t(((k >> 5) & 63) << 2);
      p[2] = 8;
      p[3] = 255;
    }
  }
}

class Fonts : public testing::Test {
 protected:
  void SetUp() override {
    screen = &FreshScreen();
    Paint(7);
  }
  void Paint(uint16_t c) {
    for (int i = 0; i < 320 * 240; ++i) screen->drawBuffer[i] = c;
  }
  uint16_t At(int x, int y) const { return screen->drawBuffer[y * 320 + x]; }
  ScreenDevice* screen = nullptr;
};

TEST_F(Fonts, ImagesSplitIntoSixteenColumnGrids) {
  struct Case {
    int w, h;
    int count, gw, gh;
  } cases[] = {
      {256, 128, 128, 16, 16}, {128, 256, 256, 8, 16}, {128, 128, 128, 8, 16},
      {130, 64, 128, 8, 8},    {16, 8, 128, 1, 1},
  };
  for (auto& c : cases) {
    auto font = std::make_unique<Font>();
    RgbaImage im;
    CellImage(im, c.w, c.h, c.gw, c.gh);
    ASSERT_EQ(font->SplitGlyphs(im), 1) << c.w << "x" << c.h;
    EXPECT_EQ(font->glyphCount, c.count) << c.w << "x" << c.h;
    EXPECT_EQ(font->glyphWidth, c.gw) << c.w << "x" << c.h;
    EXPECT_EQ(font->glyphHeight, c.gh) << c.w << "x" << c.h;
    for (int k : {0, 17, c.count - 1}) {
      const Surface& g = font->glyphs[k];
      ASSERT_EQ(g.width, c.gw) << k;
      ASSERT_EQ(g.height, c.gh) << k;
      EXPECT_EQ(g.pixels[0], CellColour(k)) << k;
      EXPECT_EQ(g.pixels[c.gw * c.gh - 1], CellColour(k)) << k;
      EXPECT_EQ(g.colourKey, 0xFFFF) << k;  // no transparent pixel
    }
    if (c.count == 128) {
      EXPECT_EQ(font->glyphs[128].pixels, nullptr);
    }
  }
}

TEST_F(Fonts, ImageTooSmallForItsGridFailsAndLeavesTheFontEmpty) {
  auto font = std::make_unique<Font>();
  RgbaImage good, small;
  CellImage(good, 128, 64, 8, 8);
  ASSERT_EQ(font->SplitGlyphs(good), 1);
  CellImage(small, 15, 8, 1, 1);
  EXPECT_EQ(font->SplitGlyphs(small), 0);
  EXPECT_EQ(font->glyphWidth, 0);
  EXPECT_EQ(font->glyphHeight, 0);
  for (int k = 0; k < 128; ++k) ASSERT_EQ(font->glyphs[k].pixels, nullptr) << k;
  RgbaImage empty;
  EXPECT_EQ(font->SplitGlyphs(empty), 0);
}

TEST_F(Fonts, TransparentPixelsBecomeBlackKeyPixels) {
  auto font = std::make_unique<Font>();
  RgbaImage im;
  CellImage(im, 32, 16, 2, 2);
  memset(im.PixelAt(3, 0), 0, 4);  // glyph 1, top right pixel
  ASSERT_EQ(font->SplitGlyphs(im), 1);
  const Surface& g = font->glyphs[1];
  EXPECT_EQ(g.hasKey, 1);
  EXPECT_EQ(g.colourKey, 0x0000);
  EXPECT_EQ(g.pixels[1], 0x0000);
  EXPECT_EQ(g.rowHasKey[0], 1);
  EXPECT_EQ(g.rowHasKey[1], 0);
}

TEST_F(Fonts, PrintDrawsEveryByteAndAdvancesTheGlyphWidth) {
  auto font = std::make_unique<Font>();
  RgbaImage im;
  CellImage(im, 128, 64, 8, 8);
  ASSERT_EQ(font->SplitGlyphs(im), 1);
  // Five bytes, the newline included, on one line.
  font->Print("ab\ncd", 10, 20);
  const int codes[] = {'a', 'b', '\n', 'c', 'd'};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(At(10 + 8 * i, 20), CellColour(codes[i])) << i;
    EXPECT_EQ(At(17 + 8 * i, 27), CellColour(codes[i])) << i;
  }
  EXPECT_EQ(At(50, 20), 7);
  EXPECT_EQ(At(10, 28), 7);
  // With 128 glyphs the byte 193 prints glyph 65.
  font->Print("\xC1", 0, 100);
  EXPECT_EQ(At(0, 100), CellColour(65));
  // A picture taller than wide holds 256 glyphs (sixteen rows of sixteen),
  // one for every byte: the accented letters of the game's texts lie past 127.
  auto full = std::make_unique<Font>();
  RgbaImage all;
  CellImage(all, 128, 256, 8, 16);
  ASSERT_EQ(full->SplitGlyphs(all), 1);
  full->Print("\xC1\xE9\xFF\x80", 0, 110);
  EXPECT_EQ(At(0, 110), CellColour(193));
  EXPECT_EQ(At(8 + 7, 110 + 15), CellColour(233));
  EXPECT_EQ(At(16, 110), CellColour(255));
  EXPECT_EQ(At(24, 110), CellColour(128));
  // Clipped at the viewport; an empty font draws nothing.
  font->Print("xyz", -12, 200);
  EXPECT_EQ(At(0, 200), CellColour('y'));
  EXPECT_EQ(At(4, 200), CellColour('z'));
  font->Print(std::string(100, 'q').c_str(), 300, 0);
  EXPECT_EQ(At(319, 0), CellColour('q'));
  auto empty = std::make_unique<Font>();
  Paint(7);
  empty->Print("abc", 0, 0);
  EXPECT_EQ(At(0, 0), 7);
}

TEST_F(Fonts, BuiltInGlyphsAreWhiteWithADarkRim) {
  RgbaImage im;
  BuildDefaultFontImage(im);
  ASSERT_EQ(im.width, 128);
  ASSERT_EQ(im.height, 64);
  // Cell of code 127 at (120, 56): a hollow 5 x 6 box at (121..125, 57..62)
  // with the rim inside and out.
  auto cell = [&](int code) {
    std::vector<std::string> rows;
    for (int j = 0; j < 8; ++j) {
      std::string r;
      for (int k = 0; k < 8; ++k) {
        const uint8_t* p = im.PixelAt(8 * (code % 16) + k, 8 * (code / 16) + j);
        r += p[3] == 0 ? '.' : p[0] == 255 ? '#' : p[0] == 8 && p[1] == 8 && p[2] == 8 ? 'o' : '?';
      }
      rows.push_back(r);
    }
    return rows;
  };
  EXPECT_EQ(cell(127), (std::vector<std::string>{".ooooo..", "o#####o.", "o#ooo#o.", "o#o.o#o.", "o#o.o#o.",
                                                 "o#ooo#o.", "o#####o.", ".ooooo.."}));
  EXPECT_EQ(cell(32), std::vector<std::string>(8, "........"));
  EXPECT_EQ(cell(0), std::vector<std::string>(8, "........"));
  EXPECT_EQ(cell('|'), (std::vector<std::string>{"...o....", "..o#o...", "..o#o...", "..o#o...", "..o#o...",
                                                 "..o#o...", "..o#o...", "...o...."}));
  // Every printable code but the blank has a glyph, and no two are alike.
  for (int c = 33; c < 127; ++c) {
    EXPECT_NE(defaultFontBits[c - 32], 0u) << c;
    EXPECT_EQ(defaultFontBits[c - 32] >> 30, 0u) << c;
    for (int d = c + 1; d < 128; ++d)
      EXPECT_NE(defaultFontBits[c - 32], defaultFontBits[d - 32]) << c << " " << d;
  }
}

TEST_F(Fonts, EngineLoadsPrintsAndSizesFonts) {
  auto engine = std::make_unique<OpenGLRainbows>();
  engine->LoadDefaultFont(3);
  int32_t w = -1, h = -1;
  engine->GetFontSize(3, &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(engine->fonts[3].glyphCount, 128);
  EXPECT_EQ(engine->fonts[3].glyphs[int{'A'}].colourKey, 0x0000);
  EXPECT_EQ(engine->fonts[3].glyphs[int{'A'}].pixels[0 * 8 + 2], 0x0841);  // rim
  // Truncated toward zero: 10.9 draws at 10, -0.9 at 0.
  engine->PrintText(3, "\x7F", 10.9f, -0.9f);
  EXPECT_EQ(At(10, 0), 7);
  EXPECT_EQ(At(11, 0), 0x0841);
  EXPECT_EQ(At(11, 1), 0xFFFF);
  EXPECT_EQ(At(10, 1), 0x0841);
  engine->PrintText(3, "\x7F", -0.9f, 30.5f);
  EXPECT_EQ(At(1, 31), 0xFFFF);

  // A file of the font colour key; a missing file empties the font.
  TempFolder dir;
  WriteFileBytes(dir / "f.bmp", MakeBmp(Bmp(40, 32, 16, 32, {}, std::vector<Bytes>(16, Bytes(128, 0xFF)))));
  engine->fontColourKey = 0xFFFFFF;  // white
  EXPECT_EQ(engine->LoadFont(3, (dir / "f.bmp").c_str()), 1);
  engine->GetFontSize(3, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(engine->fonts[3].glyphs[5].hasKey, 1);
  CaptureStdout();
  EXPECT_EQ(engine->LoadFont(3, (dir / "missing.png").c_str()), 0);
  GetCapturedStdout();
  engine->GetFontSize(3, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(engine->fonts[3].glyphCount, 128);
  EXPECT_EQ(engine->LoadFont(32, (dir / "f.bmp").c_str()), 0);
}

}  // namespace

namespace {

// The game's own pictures: every one reads, and every font image splits.
TEST_F(Fonts, GameImagesReadAndGameFontsSplit) {
  namespace fs = std::filesystem;
  int images = 0;
  for (auto& e : fs::recursive_directory_iterator(KORVEX_ASSET_DIR)) {
    const std::string path = e.path().string(), ext = e.path().extension().string();
    if (ext != ".png" && ext != ".bmp") continue;
    RgbaImage im;
    const int ok = ext == ".bmp" ? im.LoadBmp(path.c_str(), 0x8000FF) : im.LoadPng(path.c_str(), 0x8000FF);
    EXPECT_EQ(ok, 1) << path;
    ++images;
    if (path.find("/fnt/") == std::string::npos && e.path().filename() != "smalfont.bmp") continue;
    auto font = std::make_unique<Font>();
    EXPECT_EQ(font->LoadFile(path.c_str(), 0), 1) << path;
    EXPECT_GT(font->glyphWidth, 0) << path;
    EXPECT_GT(font->glyphHeight, 0) << path;
  }
  EXPECT_GT(images, 0);
}

}  // namespace
