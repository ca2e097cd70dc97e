// Sprites and backgrounds read with libpng: sizes, frame layout, transparency
// and the colours the screen key would swallow.
#include <gtest/gtest.h>

#include <string>

#include "assets/AssetFiles.h"

namespace {

using assets::Image;
using assets::Path;

// One sprite sheet, whose first count cells are laid out row by row.
struct SpriteFile {
  const char* file;
  int cellW, cellH, count;  // cellW 0: a single image
};

const SpriteFile kSprites[] = {
    {"tarno/img/sprTarno.png", 0, 0, 1},        {"tarno/img/sprTooth.png", 0, 0, 1},
    {"tarno/img/sprMsMouth.png", 25, 22, 8},    {"tarno/img/sprMsBotox.png", 50, 44, 8},
    {"tarno/img/sprZOLT.png", 64, 42, 8},       {"tarno/img/sprMs.png", 0, 0, 1},
    {"tarno/img/sprTrap.png", 0, 0, 1},         {"tarno/img/sprTitleMouths.png", 20, 20, 12},
    {"tarno/img/sprFlags.png", 24, 24, 6},      {"tarno/img/sprMousePointer.png", 0, 0, 1},
    {"tarno/img/mouseDir.png", 16, 16, 16},     {"tarno/img/sprTiles16.png", 16, 16, 64},
    {"tarno/img/sprFood20.png", 20, 20, 128},   {"tarno/img/sprGerms20.png", 20, 20, 192},
    {"tarno/img/sprMovements.png", 16, 16, 22},
};

// Pixel tallies of one frame; keyRange counts only among its opaque pixels.
struct Frame {
  int clear = 0, opaque = 0, keyRange = 0;
};

// The tallies cover the w x h rectangle at (x0, y0). SpriteClear splits clear from opaque by the
// file's alpha mode, and only the non-clear pixels are checked against the key range.
Frame Count(const Image& img, bool alpha, int x0, int y0, int w, int h) {
  Frame f;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint8_t* p = img.At(x, y);
      if (assets::SpriteClear(p, alpha)) {
        ++f.clear;
      } else {
        ++f.opaque;
        f.keyRange += assets::InKeyRange(p);
      }
    }
  return f;
}

class Sprites : public ::testing::TestWithParam<SpriteFile> {};

TEST_P(Sprites, FramesHaveTheirSizeCountAndTransparency) {
  const SpriteFile& s = GetParam();
  Image img;
  bool alpha = false;
  ASSERT_TRUE(assets::ReadPng(Path(s.file), &img, &alpha)) << s.file;
  // A zero cell size makes the whole image the single frame.
  int cw = s.cellW ? s.cellW : img.width, ch = s.cellH ? s.cellH : img.height;
  ASSERT_EQ(img.width % cw, 0) << "width not a multiple of the cell width";
  int perRow = img.width / cw;
  // Only whole rows of cells count, since a partial bottom row is dropped by the integer division:
  // with 8 cells per row, 192 frames need 24 full rows.
  ASSERT_GE(perRow * (img.height / ch), s.count);
  for (int k = 0; k < s.count; ++k) {
    // Frame k is at column k % perRow and row k / perRow.
    Frame f = Count(img, alpha, (k % perRow) * cw, (k / perRow) * ch, cw, ch);
    EXPECT_GT(f.clear, 0) << s.file << " frame " << k << " has no transparent pixel";
    EXPECT_GT(f.opaque, 0) << s.file << " frame " << k << " is empty";
    EXPECT_EQ(f.keyRange, 0) << s.file << " frame " << k << " has pixels in the key's colour range";
  }
}

INSTANTIATE_TEST_SUITE_P(AllSprites, Sprites, ::testing::ValuesIn(kSprites));

TEST(SpriteLayout, ImagesFitWhereTheGameDrawsThem) {
  Image img;
  bool alpha = false;
  // The jaws: four teeth blocks across 320 px, off-screen once moved 120 px.
  ASSERT_TRUE(assets::ReadPng(Path("tarno/img/sprTooth.png"), &img, &alpha));
  EXPECT_EQ(img.width, 80);
  EXPECT_LE(img.height, 120);
  // The pointer's tip is pixel (2, 2).
  ASSERT_TRUE(assets::ReadPng(Path("tarno/img/sprMousePointer.png"), &img, &alpha));
  EXPECT_FALSE(assets::SpriteClear(img.At(2, 2), alpha));
  // The logo is drawn centred on the 320 x 240 screen.
  ASSERT_TRUE(assets::ReadPng(Path("tarno/img/sprTarno.png"), &img, &alpha));
  EXPECT_LE(img.width, 320);
  EXPECT_LE(img.height, 240);
}

TEST(SpriteLayout, MouthCollisionFrameCoversTheChewingFrames) {
  // Frame 7 of the mouth strips is the collision mask: it should hold the
  // body that frames 0-6 show, so a germ touching the mouth hits it.
  for (auto [file, w, h] : {std::make_tuple("tarno/img/sprMsMouth.png", 25, 22),
                            std::make_tuple("tarno/img/sprMsBotox.png", 50, 44)}) {
    Image img;
    bool alpha = false;
    ASSERT_TRUE(assets::ReadPng(Path(file), &img, &alpha));
    int shown = 0, covered = 0;
    // The chewing frames 0-6 sit side by side on one row, and frame 7 follows at x = 7 * w. A
    // pixel solid in several chewing frames counts once for each of them.
    for (int k = 0; k < 7; ++k)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (!assets::SpriteClear(img.At(k * w + x, y), alpha)) {
            ++shown;
            covered += !assets::SpriteClear(img.At(7 * w + x, y), alpha);
          }
    // More than 90% of the solid chewing pixels must also be solid in frame 7: with 1000 shown, at
    // least 901 must be covered.
    EXPECT_GT(covered * 10, shown * 9) << file;
  }
}

TEST(SpriteLayout, GermsAndMouthOverlapAtTheirCentres) {
  // A germ standing on the mouth's cell must hit the mouth's collision frame,
  // so both are solid where their centres meet.
  Image mouth, germs;
  bool alpha = false;
  ASSERT_TRUE(assets::ReadPng(Path("tarno/img/sprMsMouth.png"), &mouth, &alpha));
  // This is the centre of mouth frame 7 within its 25 x 22 cell.
  EXPECT_FALSE(assets::SpriteClear(mouth.At(7 * 25 + 12, 11), alpha));
  // This reuses alpha, so from here on it describes the germ sheet.
  ASSERT_TRUE(assets::ReadPng(Path("tarno/img/sprGerms20.png"), &germs, &alpha));
  int perRow = germs.width / 20;
  // Every frame from 3 up to the last of the 192 listed in kSprites is checked at its 20 x 20
  // cell's centre, (10, 10).
  for (int frame = 3; frame < 192; ++frame)
    EXPECT_FALSE(assets::SpriteClear(germs.At((frame % perRow) * 20 + 10, (frame / perRow) * 20 + 10), alpha))
        << "germ frame " << frame;
}

const char* const kBackgrounds[] = {"tarno/img/splash.png", "tarno/img/bgTitle.png", "tarno/img/bgEnd.png",
                                    "tarno/img/bgGame.png", "tarno/img/bgLevelEd.png"};

class Backgrounds : public ::testing::TestWithParam<const char*> {};

TEST_P(Backgrounds, AreOpaqueScreensOutsideTheKeyRange) {
  Image img;
  bool alpha = false;
  ASSERT_TRUE(assets::ReadPng(Path(GetParam()), &img, &alpha));
  EXPECT_EQ(img.width, 320);
  EXPECT_EQ(img.height, 240);
  int clear = 0, key = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Any alpha other than 255 counts. A file without an alpha channel reads as 255 everywhere,
      // so only files with one can fail here.
      clear += img.At(x, y)[3] != 255;
      // Counted over every pixel; InKeyRange itself ignores pixels whose alpha is 0.
      key += assets::InKeyRange(img.At(x, y));
    }
  EXPECT_EQ(clear, 0);
  EXPECT_EQ(key, 0);
}

INSTANTIATE_TEST_SUITE_P(AllBackgrounds, Backgrounds, ::testing::ValuesIn(kBackgrounds));

}  // namespace
