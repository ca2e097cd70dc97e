// Surfaces: building from images and the screen, keys and row flags, blits
// plain, keyed, blended, additive and stretched through the stand-in blitter
// and the pixel writers, rotation, grabs and pixel-exact collisions.
#include "gfx2d/Surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "gfx2d/RgbaImage.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class Surfaces : public testing::Test {
 protected:
  void SetUp() override { screen = &FreshScreen(); }
  void TearDown() override { screen->SetAlpha(0); }

  void Make(Surface& s, const std::vector<std::string>& art, uint32_t colour = 0) {
    RgbaImage im;
    ImageFromArt(im, art);
    s.SetFromImage(im, colour, nullptr);
  }
  void Paint(uint16_t c) {
    for (int i = 0; i < 320 * 240; ++i) screen->drawBuffer[i] = c;
  }
  uint16_t At(int x, int y) const { return screen->drawBuffer[y * 320 + x]; }
  // Screen pixels (x, y, w, h) as text; '.' for the paint colour p.
  std::vector<std::string> Screen(int x, int y, int w, int h, uint16_t p) const {
    return Art(screen->drawBuffer + y * 320 + x, w, h, 320, p);
  }
  ScreenDevice* screen = nullptr;
};

TEST_F(Surfaces, ImagePixelsBecomeRgb565AndTransparentOnesTheKey) {
  Surface s;
  EXPECT_EQ(s.colourKey, 0xF810);
  RgbaImage im;
  ASSERT_TRUE(im.Resize(3, 3));
  const uint8_t px[9][4] = {{255, 255, 255, 255}, {8, 4, 8, 1},     {7, 3, 7, 255},
                            {0, 0, 0, 0},         {255, 0, 0, 255}, {0, 0, 0, 0},
                            {0, 255, 0, 255},     {0, 0, 255, 255}, {0x80, 0x80, 0x80, 255}};
  memcpy(im.pixels, px, sizeof px);
  s.SetFromImage(im, 0x8000FF, nullptr);
  ASSERT_NE(s.pixels, nullptr);
  EXPECT_EQ(s.colourKey, 0xF810);
  EXPECT_EQ(s.hasKey, 1);
  // Any alpha but 0 is opaque; channels keep their top bits.
  const std::vector<uint16_t> want = {0xFFFF, 0x0821, 0x0000, 0xF810, 0xF800, 0xF810, 0x07E0, 0x001F, 0x8410};
  EXPECT_EQ(std::vector<uint16_t>(s.pixels, s.pixels + 9), want);
  EXPECT_EQ(std::vector<uint8_t>(s.rowHasKey, s.rowHasKey + 3), (std::vector<uint8_t>{0, 1, 0}));

  // No transparent pixel: no key, whatever the colour value.
  Make(s, {"WR", "GB"}, 0x00FF00);
  EXPECT_EQ(s.hasKey, 0);
  EXPECT_EQ(s.colourKey, 0xFFFF);
  EXPECT_EQ(std::vector<uint8_t>(s.rowHasKey, s.rowHasKey + 2), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(ColourToRgb565(0xFFFFFFFF), 0xFFFF);
  EXPECT_EQ(ColourToRgb565(0x00FF00), 0x07E0);
}

TEST_F(Surfaces, CropIsLoweredToTheImageAndWrittenBack) {
  RgbaImage im;
  ImageFromArt(im, {"KRGB", "WWWW", "BGRK"});
  Surface s;
  CropRect c{1, 9, 1, 7};
  s.SetFromImage(im, 0, &c);
  EXPECT_EQ(c.x2, 3);
  EXPECT_EQ(c.y2, 2);
  EXPECT_EQ(c.x1, 1);
  EXPECT_EQ(c.y1, 1);
  ASSERT_EQ(s.width, 3);
  ASSERT_EQ(s.height, 2);
  EXPECT_EQ(Art(s.pixels, 3, 2, 3, 0x1234), (std::vector<std::string>{"WWW", "GRK"}));

  // Empty crops and bad crops leave an empty surface; a zero size is a
  // failed request to the pool.
  CropRect zero{2, 1, 0, 0};
  CaptureStdout();
  s.SetFromImage(im, 0, &zero);
  EXPECT_EQ(GetCapturedStdout(), "UpperMalloc out of mem!Out of memory\n");
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.width, 0);
  for (CropRect bad : {CropRect{-1, 2, 0, 0}, CropRect{0, 2, -3, 0}, CropRect{3, 1, 0, 0}}) {
    s.SetFromImage(im, 0, &bad);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, 0);
  }
}

TEST_F(Surfaces, BlitClipsToTheViewportAndSkipsKeyPixelsThroughTheBlitter) {
  // A 64-wide strip whose pixel value is its column, with a key column.
  RgbaImage im;
  ASSERT_TRUE(im.Resize(64, 2));
  Surface s;
  Make(s, {std::string(64, 'W'), std::string(64, 'W')});
  for (int x = 0; x < 64; ++x) s.pixels[x] = s.pixels[64 + x] = uint16_t(100 + x);
  Paint(7);
  // Source columns 32..47 at x = -5: viewport column 0 shows source column 37.
  s.Blit(-5, 10, 32, 0, 48, 2);
  EXPECT_EQ(At(0, 10), 137);
  EXPECT_EQ(At(10, 11), 147);
  EXPECT_EQ(At(11, 10), 7);
  EXPECT_EQ(At(0, 12), 7);
  // Past the viewport's right edge the blit stops; the origin moves it.
  SetViewport(*screen, 20, 30, 100, 50);
  Paint(7);
  s.Blit(90, 49, 0, 0, 64, 2);
  EXPECT_EQ(At(110, 79), 100);
  EXPECT_EQ(At(119, 79), 109);
  EXPECT_EQ(At(120, 79), 7);
  EXPECT_EQ(At(110, 80), 7);

  // Keyed: every key-valued source pixel is skipped, flagged row or not.
  Surface k;
  Make(k, {"W.W", "WKW"});
  ASSERT_EQ(k.colourKey, 0x0000);
  SetViewport(*screen, 0, 0, 320, 240);
  Paint(7);
  k.Blit(0, 0, 0, 0, 3, 2);
  EXPECT_EQ(Screen(0, 0, 3, 2, 7), (std::vector<std::string>{"W.W", "W.W"}));
}

TEST_F(Surfaces, BlendedBlitsSkipKeyPixelsOnlyInFlaggedRows) {
  Surface k;
  Make(k, {"W.W", "WKW"});  // row 0 flagged; row 1 holds a key-valued opaque pixel
  struct Case {
    int16_t alpha;
    uint16_t white, black;  // what a white and a black pixel make over 0x8410
  } cases[] = {
      {-128, 0xBDF7, 0x4208},  // half and half
      {-255, 0xF7DE, 0x0000},
      {64, 0xBDF7, 0x8410},   // a quarter of white added
      {255, 0xFFFF, 0x8410},  // saturates
  };
  for (auto& c : cases) {
    Paint(0x8410);
    screen->SetAlpha(c.alpha);
    k.Blit(0, 0, 0, 0, 3, 2);
    EXPECT_EQ(At(0, 0), c.white) << c.alpha;
    EXPECT_EQ(At(1, 0), 0x8410) << c.alpha;   // skipped
    EXPECT_EQ(At(1, 1), c.black) << c.alpha;  // drawn: its row has no flag
  }
}

// Any other pixel writer the screen holds is called for every pixel drawn.
uint16_t* lastWritten = nullptr;
void WriteInverted(uint16_t* pixel, uint16_t colour) {
  *pixel = uint16_t(~colour);
  lastWritten = pixel;
}

TEST_F(Surfaces, BlendedDrawsGoThroughTheScreensCurrentWriter) {
  Surface k;
  Make(k, {"W.R"});
  Paint(7);
  screen->SetAlpha(-1);
  screen->writer = WriteInverted;
  k.Blit(0, 0, 0, 0, 3, 1);
  k.BlitStretched(0, 1, 3, 2);
  screen->SetAlpha(0);
  // The truncated step 65536 / 3 samples columns 0, 0, 1 at width 3.
  EXPECT_EQ(Screen(0, 0, 3, 2, 7), (std::vector<std::string>{"K.?", "KK."}));
  EXPECT_EQ(At(2, 0), uint16_t(~0xF800));
  EXPECT_EQ(lastWritten, screen->drawBuffer + 320 + 1);
}

TEST_F(Surfaces, StretchedBlitsScaleWithSixteenDotSixteenSteps) {
  Surface s;
  Make(s, {"RG", "BW"});
  Paint(7);
  s.BlitStretched(10, 10, 14, 14);
  const std::vector<std::string> twice = {"RRGG", "RRGG", "BBWW", "BBWW"};
  EXPECT_EQ(Screen(10, 10, 4, 4, 7), twice);
  EXPECT_EQ(At(14, 10), 7);
  EXPECT_EQ(At(10, 14), 7);
  Paint(7);
  s.BlitStretched(14, 14, 10, 10);  // corners in either order
  EXPECT_EQ(Screen(10, 10, 4, 4, 7), twice);
  Paint(7);
  s.BlitStretched(10, 10, 10, 50);  // no width: nothing
  s.BlitStretched(10, 10, 50, 10);
  EXPECT_EQ(At(10, 10), 7);
  // Clipped at the viewport's left and right edges.
  Paint(7);
  s.BlitStretched(-2, 0, 2, 4);
  EXPECT_EQ(Screen(0, 0, 3, 1, 7), (std::vector<std::string>{"GG."}));
  Paint(7);
  s.BlitStretched(318, 0, 322, 4);
  EXPECT_EQ(Screen(318, 0, 2, 1, 7), (std::vector<std::string>{"RR"}));

  // Blended, the key value is skipped even on a surface without key pixels,
  // so white (its key 0xFFFF) disappears.
  ASSERT_EQ(s.hasKey, 0);
  Paint(7);
  screen->SetAlpha(-255);
  s.BlitStretched(0, 0, 2, 2);
  EXPECT_NE(At(0, 0), 7);
  EXPECT_NE(At(1, 0), 7);
  EXPECT_NE(At(0, 1), 7);
  EXPECT_EQ(At(1, 1), 7);
  // Keyed and unblended: key pixels are left out.
  screen->SetAlpha(0);
  Surface k;
  Make(k, {"R.", ".W"});
  Paint(7);
  k.BlitStretched(0, 0, 4, 2);
  EXPECT_EQ(Screen(0, 0, 4, 2, 7), (std::vector<std::string>{"RR..", "..WW"}));
}

TEST_F(Surfaces, BackgroundCopiesToTheTopLeftIgnoringViewportAndKey) {
  Surface s;
  Make(s, {"R.", "GB"});
  SetViewport(*screen, 50, 50, 10, 10);
  Paint(7);
  s.BlitBackground();
  EXPECT_EQ(Screen(0, 0, 2, 2, 7), (std::vector<std::string>{"RK", "GB"}));
  // Nothing for a surface without pixels.
  Surface empty;
  empty.BlitBackground();
  empty.Blit(0, 0, 0, 0, 1, 1);
  empty.BlitStretched(0, 0, 5, 5);
}

TEST_F(Surfaces, CollisionsArePixelExact) {
  Surface solid, white, keyed, dot;
  Make(solid, {"RR", "RR"});
  Make(white, {"WW", "WW"});
  Make(keyed, {"W.", ".."});
  Make(dot, {"..", ".W"});
  struct Case {
    const char* what;
    const Surface* a;
    int ax, ay;
    const Surface* b;
    int bx, by;
    int want;
  } cases[] = {
      {"solid rectangles that only touch", &solid, 0, 0, &solid, 2, 0, 1},
      {"solid rectangles apart", &solid, 0, 0, &solid, 3, 0, 0},
      {"keyed rectangles that only touch", &keyed, 0, 0, &dot, 2, 0, 0},
      {"solid pixels on the same spot", &dot, 0, 0, &keyed, 1, 1, 1},
      {"overlap of transparent parts only", &dot, 0, 0, &keyed, 0, 0, 0},
      {"solid over a keyed pixel", &solid, 0, 0, &dot, -1, -1, 1},
      {"solid over keyed transparency", &solid, 0, 0, &dot, 1, 1, 0},
      {"keyed over a solid", &dot, 5, 5, &solid, 6, 6, 1},
      // A keyed surface compares the other's pixels with the other's key
      // even when it has none: white is the value 0xFFFF of "no key".
      {"keyed over unkeyed white", &dot, 5, 5, &white, 6, 6, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.a->Collide(c.ax, c.ay, *c.b, c.bx, c.by), c.want) << c.what;
  }
  // Cells: cell (1, 1, 1 x 1) of dot is solid, cell (0, 0, 1 x 1) is not.
  Surface sheet;
  Make(sheet, {"..W.", ".W.."});
  EXPECT_EQ(sheet.CollideCells(0, 0, 2, 0, 2, 2, dot, -1, -1, 0, 0, 2, 2), 1);
  EXPECT_EQ(sheet.CollideCells(0, 0, 0, 0, 2, 1, dot, 0, 0, 0, 0, 2, 2), 0);
  // A cell reaching past its surface reads no pixel outside it.
  EXPECT_EQ(sheet.CollideCells(0, 0, 3, 1, 40, 40, dot, 0, 0, 0, 0, 40, 40), 0);

  // The same overlap anywhere in the coordinate range, up to its last
  // positions: sums of position and size pass the 32-bit limit there.
  for (int32_t at : {0, -5, INT32_MAX - 1, INT32_MAX - 2, INT32_MIN + 1}) {
    EXPECT_EQ(dot.Collide(at, at, keyed, at + 1, at + 1), 1) << at;
    EXPECT_EQ(solid.Collide(at, at, solid, at + 1, at), 1) << at;
    EXPECT_EQ(dot.Collide(at, at, keyed, at, at), 0) << at;
    EXPECT_EQ(sheet.CollideCells(at, at, 2, 0, 2, 2, dot, at - 1, at - 1, 0, 0, 2, 2), 1) << at;
    EXPECT_EQ(sheet.CollideCells(at, at, 0, 0, 2, 1, dot, at, at, 0, 0, 2, 2), 0) << at;
  }
}

TEST_F(Surfaces, RotationTurnsCounterClockwiseIntoALargerSquare) {
  Surface s, d;
  Make(s, std::vector<std::string>(20, "WWWWWWWWWW"));
  s.Rotate(30, d);
  ASSERT_EQ(d.width, 28);
  ASSERT_EQ(d.height, 28);
  // Unkeyed source: its key 0xFFFF is the fill, so white pixels turn
  // transparent too.
  EXPECT_EQ(d.colourKey, 0xFFFF);
  EXPECT_EQ(d.hasKey, 1);
  EXPECT_EQ(d.pixels[0], 0xFFFF);
  EXPECT_EQ(d.pixels[27 * 28 + 27], 0xFFFF);

  Surface arrow;
  Make(arrow, {"R....", ".....", ".....", ".....", "....G"});
  arrow.Rotate(90, d);
  ASSERT_EQ(d.width, 7);
  // Turned counter-clockwise on screen: the top-left corner goes to the
  // bottom-left, the bottom-right to the top-right.
  EXPECT_EQ(d.pixels[1 * 7 + 5], 0x07E0);
  EXPECT_EQ(d.pixels[5 * 7 + 1], 0xF800);
  EXPECT_EQ(d.colourKey, 0x0000);
  EXPECT_EQ(d.rowHasKey[3], 1);

  // Rotating an empty surface, or a surface into itself.
  Surface empty;
  empty.Rotate(45, d);
  EXPECT_EQ(d.pixels, nullptr);
  EXPECT_EQ(d.width, 0);
  arrow.Rotate(0, arrow);
  EXPECT_EQ(arrow.width, 7);
  EXPECT_EQ(arrow.pixels[1 * 7 + 1], 0xF800);
}

TEST_F(Surfaces, GrabbedRectanglesKeyWhatLiesOutsideTheViewport) {
  Paint(0x1234);
  Surface g;
  g.GrabRect(-10, 0, 10, 10, 0x8000FF);
  ASSERT_EQ(g.width, 20);
  ASSERT_EQ(g.height, 10);
  EXPECT_EQ(g.hasKey, 1);
  EXPECT_EQ(g.colourKey, 0xF810);
  EXPECT_EQ(g.pixels[0], 0xF810);
  EXPECT_EQ(g.pixels[9], 0xF810);
  EXPECT_EQ(g.pixels[10], 0x1234);
  EXPECT_EQ(g.rowHasKey[9], 1);

  // Whole and inside: no key, unless a pixel has the key value.
  screen->drawBuffer[5 * 320 + 7] = 0xF810;
  g.GrabRect(10, 10, 0, 0, 0x8000FF);  // starts at (10, 10) whichever corner
  EXPECT_EQ(g.hasKey, 0);
  EXPECT_EQ(g.colourKey, 0xFFFF);
  g.GrabRect(0, 0, 10, 10, 0x8000FF);
  EXPECT_EQ(g.hasKey, 1);
  EXPECT_EQ(g.colourKey, 0xF810);
  EXPECT_EQ(std::vector<uint8_t>(g.rowHasKey + 4, g.rowHasKey + 7), (std::vector<uint8_t>{0, 1, 0}));

  // Wholly right of the viewport: a size without pixels, which draws nothing.
  g.GrabRect(400, 0, 420, 10, 0);
  EXPECT_EQ(g.width, 20);
  EXPECT_EQ(g.height, 10);
  EXPECT_EQ(g.pixels, nullptr);
  Paint(7);
  g.Blit(0, 0, 0, 0, 20, 10);
  EXPECT_EQ(At(0, 0), 7);

  // The viewport origin shifts what is grabbed.
  Paint(0);
  screen->drawBuffer[22 * 320 + 33] = 0xF800;
  SetViewport(*screen, 30, 20, 50, 50);
  g.GrabRect(0, 0, 5, 5, 0);
  EXPECT_EQ(g.pixels[2 * 5 + 3], 0xF800);
}

TEST_F(Surfaces, ScreenGrabCopyTransposeDefaultAndFile) {
  Paint(0x4321);
  screen->drawBuffer[239 * 320 + 319] = 0x0001;
  Surface g;
  g.GrabScreen();
  ASSERT_EQ(g.width, 320);
  ASSERT_EQ(g.height, 240);
  EXPECT_EQ(g.pixels[0], 0x4321);
  EXPECT_EQ(g.pixels[320 * 240 - 1], 0x0001);
  EXPECT_EQ(g.hasKey, 0);

  Surface s, c;
  Make(s, {"RG.", "BWK"});
  c.CopyFrom(s);
  EXPECT_EQ(Art(c.pixels, 3, 2, 3, c.colourKey), Art(s.pixels, 3, 2, 3, s.colourKey));
  EXPECT_EQ(c.hasKey, 1);
  EXPECT_NE(c.pixels, s.pixels);
  // The row flags come along: a blended draw of a copy skips its key pixels
  // as the original's does. Two sprites keyed in different rows, so that no
  // flags left in a reused block can pass for copied ones.
  Surface t;
  Make(t, {"RGB", "W.K"});
  for (Surface* from : {&s, &t}) {
    c.CopyFrom(*from);
    EXPECT_EQ(std::vector<uint8_t>(c.rowHasKey, c.rowHasKey + 2),
              std::vector<uint8_t>(from->rowHasKey, from->rowHasKey + 2));
    screen->SetAlpha(-255);
    Paint(0x8410);
    from->Blit(0, 0, 0, 0, 3, 2);
    const std::vector<std::string> original = Screen(0, 0, 3, 2, 0x8410);
    Paint(0x8410);
    c.Blit(0, 0, 0, 0, 3, 2);
    EXPECT_EQ(Screen(0, 0, 3, 2, 0x8410), original);
    screen->SetAlpha(0);
  }

  // Transposed: 2 x 3, rows rebuilt; a key pixel only in the last new row.
  s.Transpose();
  ASSERT_EQ(s.width, 2);
  ASSERT_EQ(s.height, 3);
  EXPECT_EQ(Art(s.pixels, 2, 3, 2, 0x1234), (std::vector<std::string>{"RB", "GW", "KK"}));
  EXPECT_EQ(std::vector<uint8_t>(s.rowHasKey, s.rowHasKey + 3), (std::vector<uint8_t>{0, 0, 1}));

  Surface d;
  d.MakeDefault();
  ASSERT_EQ(d.width, 14);
  EXPECT_EQ(d.hasKey, 0);
  EXPECT_EQ(d.colourKey, 0xFFFF);
  EXPECT_EQ(d.pixels[0], 0x001F);
  EXPECT_EQ(d.pixels[4 * 14 + 4], 0xFFFF);
  EXPECT_EQ(d.pixels[4 * 14 + 10], 0xFFFF);
  EXPECT_EQ(d.pixels[4 * 14 + 11], 0xFFFF);
  EXPECT_EQ(d.pixels[9 * 14 + 9], 0xFFFF);
  EXPECT_EQ(d.pixels[4 * 14 + 5], 0x001F);

  TempFolder dir;
  WriteFileBytes(dir / "Pic.BMP", MakeBmp(Bmp(40, 2, 1, 24, {}, {{0, 0, 255, 0, 255, 0}})));
  Surface f;
  CaptureStdout();
  f.LoadFile((dir / "pic.bmp").c_str(), 0x00FF00, nullptr);  // found whatever the case
  GetCapturedStdout();
  ASSERT_EQ(f.width, 2);
  EXPECT_EQ(f.pixels[0], 0xF800);
  EXPECT_EQ(f.pixels[1], 0x07E0);
  EXPECT_EQ(f.hasKey, 1);
  CaptureStdout();
  f.LoadFile((dir / "none.png").c_str(), 0, nullptr);
  GetCapturedStdout();
  EXPECT_EQ(f.pixels, nullptr);
  EXPECT_EQ(f.width, 0);
}

}  // namespace
