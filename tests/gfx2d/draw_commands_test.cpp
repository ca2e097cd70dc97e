// The 2D drawing and loading commands on a headless screen: each command
// leaves the same pixels as its engine method called with the numbers
// converted as the boundary converts them, and the commands that decide
// something of their own are checked at their pixels, outputs and state.
#include "gfx2d/DrawCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "HeadlessScreen.h"
#include "files/Crate.h"
#include "files/FilesTestSupport.h"
#include "gfx2d/OpenGLRainbows.h"
#include "runtime/RuntimeGlobals.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Set during static initialisation, before any SetUp opens the engine; SetUp asserts that setenv
// succeeded.
const bool kVirtualClock = [] { return setenv("KORVEX_VIRTUAL_CLOCK", "1", 1) == 0; }();

// Values in RGB565, as the screen stores them.
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kWhite = 0xFFFF;

// Opens a headless engine before each test and closes it after; folder gives each test its own
// scratch files.
class DrawCommands : public testing::Test, protected HeadlessScreen {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kVirtualClock);
    OpenEngine();
  }
  void TearDown() override { CloseEngine(); }
  // A PNG of the art; '.' in the default sprite key colour, 'M' in the key
  // colour 0x8000FF, 'G' pure green.
  std::string ArtFile(const std::string& name, const std::vector<std::string>& art) {
    std::vector<Bytes> rows;
    for (const std::string& line : art) {
      Bytes row;
      for (char c : line) {
        RgbaImage im;
        // Only the RGB of a single art character is wanted; key characters are rendered as 'K'
        // just to obtain an image, and their bytes are overwritten below.
        ImageFromArt(im, {std::string(1, c == '.' || c == 'M' ? 'K' : c)});
        const uint8_t* p = im.PixelAt(0, 0);
        const bool key = c == '.' || c == 'M';
        // '.' and 'M' write the same three bytes, so in the file they are one colour.
        row.push_back(key ? 0xFF : p[0]);
        row.push_back(key ? 0x00 : p[1]);
        row.push_back(key ? 0x80 : p[2]);
      }
      rows.push_back(row);
    }
    const std::string path = folder / name;
    // Width comes from the first art line and height from the line count, written as 8-bit RGB.
    EXPECT_TRUE(WritePng(path, Png(int(art[0].size()), int(art.size()), PNG_COLOR_TYPE_RGB, 8, rows)));
    return path;
  }
  // Loads through LOADSPRITE, so the key set by SETCOLOURKEY applies, and fails the test if the
  // slot is still empty.
  void Load(int n, const std::vector<std::string>& art) {
    RuntimeString name(ArtFile("s" + std::to_string(n) + ".png", art).c_str());
    LOADSPRITE(name, n);
    ASSERT_GT(graphics->sprites[n].width, 0);
  }

  TempFolder folder;
};

TEST_F(DrawCommands, FontSelectionKeepsWithinTheFontTable) {
  // Indices are truncated toward zero and clamped to 0..31: 30.9 gives 30, 0.5 gives 0, 40 and
  // 1e300 give 31, -2 and -1e300 give 0.
  const double in[] = {40, -2, 30.9, 31, 0.5, 1e300, -1e300};
  const int out[] = {31, 0, 30, 31, 0, 31, 0};
  for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i) {
    SELECTFONT(in[i]);
    EXPECT_EQ(currentFont, out[i]) << in[i];
  }
}

TEST_F(DrawCommands, TextAndNumbersPrintInTheCurrentFont) {
  RuntimeString none("");
  // An empty name with 5.7 truncates to font slot 5 and selects it.
  LOADFONTIMAGE(none, 5.7);  // the built-in glyphs
  ASSERT_EQ(currentFont, 5);
  OpenGLRainbows& e = *graphics;
  // The command takes doubles and the engine method floats; each pair is compared under its label.
  ExpectSameDrawing(
      "PRINTTEXT", [] { PRINTTEXT(RuntimeString("Ab~"), 10.9, 20.5); },
      [&] { e.PrintText(5, "Ab~", 10.9f, 20.5f); });
  struct Case {
    double number;
    const char* text;
  };
  // Number-to-text cases: 0.5 prints without a leading zero and whole numbers without a point; the
  // last label is only a label, since the expected text comes from RuntimeString(c.number).
  const Case numbers[] = {{0.5, ".5"},
                          {0, "0"},
                          {3.0, "3"},
                          {2.5, "2.5"},
                          {-1234.5678, "-1234.5678"},
                          {123456789012.0, "twelve digits"}};
  for (const Case& c : numbers)
    ExpectSameDrawing(
        c.text, [&] { PRINTNUMBER(c.number, 30, 40.5); },
        [&] { e.PrintText(5, RuntimeString(c.number).CStr(), 30, 40.5f); });
  // The built-in glyphs are 8 by 8.
  double w = 0, h = 0;
  QUERYFONTSIZE(w, h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
}

TEST_F(DrawCommands, FontLoadsFallBackToTheBuiltInGlyphs) {
  // A 32 x 16 picture splits into 16 x 8 glyphs of 2 x 2.
  const Bytes font = MakeBmp(Bmp(40, 32, 16, 32, {}, std::vector<Bytes>(16, Bytes(128, 0x40))));
  WriteFileBytes(folder / "f.bmp", font);
  WriteFileBytes(folder / "broken.bmp", Bytes{'B', 'M', 1, 2, 3});
  // The archive holds the same font under a bare name, which the lookup finds only through the
  // crate.
  WriteArchive(folder / "tarno.ram", {{"packed.bmp", std::string(font.begin(), font.end())}});
  struct Case {
    std::string name;
    int width;
  };
  // A font that loads gives 2-wide glyphs; a missing file, a broken file or an empty name falls
  // back to the built-in 8.
  const Case cases[] = {{folder / "f.bmp", 2},
                        {"packed.bmp", 2},
                        {folder / "missing.bmp", 8},
                        {folder / "broken.bmp", 8},
                        {"", 8}};
  for (const Case& c : cases) {
    // Each case reassigns the crate, releases font slot 3 and selects font 0, so LOADFONTIMAGE is
    // seen both filling and selecting slot 3.
    firstCrate->Assign((folder / "tarno.ram").c_str());
    graphics->fonts[3].Release();
    SELECTFONT(0);
    RuntimeString name(c.name.c_str());
    // Captured so that load messages stay out of the test log; their text is not checked.
    CaptureStdout();
    LOADFONTIMAGE(name, 3);
    GetCapturedStdout();
    EXPECT_EQ(currentFont, 3) << c.name;
    double w = 0, h = 0;
    QUERYFONTSIZE(w, h);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.width) << c.name;
    // A name found in the archive now holds the temporary file's path.
    if (c.name == "packed.bmp") {
      EXPECT_EQ(std::string(name.CStr()), firstCrate->lastTempFile);
    }
  }
}

TEST_F(DrawCommands, ScreenQueriesAndScreenSaving) {
  double w = 0, h = 0;
  QUERYSCREENSIZE(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  // The query follows the engine flag both when it is set and when it is cleared.
  graphics->SetScreenFlag();
  EXPECT_EQ(QUERYSCREENFLAG(), 1);
  graphics->ClearScreenFlag();
  EXPECT_EQ(QUERYSCREENFLAG(), 0);

  Paint(0x001F);
  screen->drawBuffer[10 * 320 + 20] = 0xFFFF;
  // The upper-case extension still yields a PNG, since the file is read back as one.
  const std::string png = folder / "shot.PNG";
  SAVESCREENIMAGE(RuntimeString(png.c_str()));
  int pw = 0, ph = 0;
  Bytes rgba;
  ASSERT_TRUE(ReadPngReference(png, &pw, &ph, &rgba));
  EXPECT_EQ(pw, 320);
  EXPECT_EQ(ph, 240);
  // 0xFFFF has a 6-bit green of 63, which widens to 252, while red and blue widen to 248.
  EXPECT_EQ(rgba[(10 * 320 + 20) * 4 + 1], 252);  // white as the screen stores it
  // Byte 2 is the blue of pixel (0, 0): 0x001F's 31 shifted left by 3 is 248.
  EXPECT_EQ(rgba[2], 248);                        // blue
  SAVESCREENIMAGE(RuntimeString((folder / "shot.bmp").c_str()));
  EXPECT_EQ(ReadFile(folder / "shot.bmp").substr(0, 2), "BM");
  CaptureStdout();
  // The failing save only reports on standard output; the test checks that it returns.
  SAVESCREENIMAGE(RuntimeString((folder / "no/such/folder.png").c_str()));  // only the saver says so
  GetCapturedStdout();
}

// Sprites of the scenes: 1 an asymmetric 6x4 picture, 2 a strip of four
// 4x4 cells, 3 a solid 32x16 block.
const std::vector<std::string> kSprite1 = {"RRRRRW", "R.GGGW", "RBBB.W", "WWWWWW"};
// An 8x4 strip of four 4x4 cells.
const std::vector<std::string> kSprite2 = {"RRRRGGGG", "R..RG..G", "BBBBWWWW", "B..BW..W"};

TEST_F(DrawCommands, SpriteSavingWritesTheSlotGiven) {
  Load(1, kSprite1);
  // The name is found as every file is: the sprite's own "s1.png" is replaced.
  SAVESPRITEIMAGE(RuntimeString((folder / "s1.PNG").c_str()), 1.9);
  const std::string png = folder / "s1.png";
  int pw = 0, ph = 0;
  Bytes rgba;
  ASSERT_TRUE(ReadPngReference(png, &pw, &ph, &rgba));
  EXPECT_EQ(pw, 6);
  EXPECT_EQ(ph, 4);
  // Pixel (0, 0) is 'R', saved as 248, 0, 0 and opaque.
  EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 4), (Bytes{248, 0, 0, 255}));      // red
  // Bytes 28 to 31 are pixel 7, which is (1, 1) in a 6-wide sprite, the '.' key: saved as blue 255
  // with alpha 0.
  EXPECT_EQ(Bytes(rgba.begin() + 28, rgba.begin() + 32), (Bytes{0, 0, 255, 0}));  // key
  SAVESPRITEIMAGE(RuntimeString((folder / "s1.bmp").c_str()), 1);
  EXPECT_EQ(ReadFile(folder / "s1.bmp").substr(0, 2), "BM");
  // An empty slot gives no file.
  SAVESPRITEIMAGE(RuntimeString((folder / "empty.png").c_str()), 5);
  // The helper's marker for a file that does not exist.
  EXPECT_EQ(ReadFile(folder / "empty.png"), "<missing>");
}

TEST_F(DrawCommands, EachDrawsAsItsEngineMethodWithConvertedNumbers) {
  Load(1, kSprite1);
  Load(2, kSprite2);
  // Sprite 2 gets 4x2 cells.
  graphics->SetFrameSize(2, 4, 2);
  OpenGLRainbows& e = *graphics;
  struct Case {
    const char* name;
    std::function<void()> command, method;
  };
  // Positions stay fractional as floats, while sprite and frame numbers truncate: 1.9 gives 1 and
  // 3.7 gives 3; ROTATESPRITE passes a zoom of 1.
  const Case cases[] = {
      {"BLITSPRITE", [] { BLITSPRITE(1, 10.75, 20.5); }, [&] { e.BlitSprite(1, 10.75f, 20.5f); }},
      {"BLITSTRETCHSPRITE", [] { BLITSTRETCHSPRITE(1.9, 30, 40, 13, 7); },
       [&] { e.StretchSprite(1, 30, 40, 13, 7); }},
      {"ROTATESPRITE", [] { ROTATESPRITE(1, 50, 60, 90); }, [&] { e.RotateZoomSprite(1, 50, 60, 90, 1); }},
      {"ROTATESCALESPRITE", [] { ROTATESCALESPRITE(1, 50.5, 60, 30, 2.5); },
       [&] { e.RotateZoomSprite(1, 50.5f, 60, 30, 2.5f); }},
      {"BLITFRAME", [] { BLITFRAME(2, 3.7, 70, 80); }, [&] { e.DrawFrame(2, 3, 70, 80); }},
      {"ROTATESCALEFRAME", [] { ROTATESCALEFRAME(2, 1, 90, 100, 45, 3); },
       [&] { e.RotateZoomFrame(2, 1, 90, 100, 45, 3); }},
      {"BLITSTRETCHFRAME", [] { BLITSTRETCHFRAME(2, 2, 110, 120, 20, 9); },
       [&] { e.StretchFrame(2, 2, 110, 120, 20, 9); }},
      {"PLOTPIXEL", [] { PLOTPIXEL(5.5, 6, 0xFF); }, [&] { e.SetPixel(5.5f, 6, 0xFF); }},
      {"PLOTLINE", [] { PLOTLINE(3, 4, 60, 30, 0xFF00); }, [&] { e.DrawLine(3, 4, 60, 30, 0xFF00); }},
      {"FILLBOX", [] { FILLBOX(12, 13, 40, 7, 0xFF0000); }, [&] { e.FillRect(12, 13, 40, 7, 0xFF0000); }},
      {"FILLBOX colour below 0", [] { FILLBOX(0, 0, 9, 9, -5); }, [&] { e.FillRect(0, 0, 9, 9, 0); }},
      {"FILLBOX colour above 32 bits", [] { FILLBOX(0, 0, 9, 9, 1e10); },
       [&] { e.FillRect(0, 0, 9, 9, 0xFFFFFFFF); }},
      {"SETDRAWAREA",
       [] {
         // 10.9 truncates to 10, so the fill below is clipped to the 100x50 area at (10, 20).
         SETDRAWAREA(10.9, 20, 100, 50);
         FILLBOX(-5, -5, 500, 500, 0xFF);
       },
       [&] {
         e.SetViewport(10, 20, 100, 50);
         e.FillRect(-5, -5, 500, 500, 0xFF);
       }},
      {"CAPTURESPRITE",
       [] {
         BLITSPRITE(1, 0, 0);
         // x 1.5 truncates to 1; the captured 5x3 patch is then drawn from the new slot 7.
         CAPTURESPRITE(7, 1.5, 1, 5, 3);
         BLITSPRITE(7, 200, 200);
       },
       [&] {
         e.BlitSprite(1, 0, 0);
         e.GrabSprite(7, 1, 1, 5, 3);
         e.BlitSprite(7, 200, 200);
       }},
      {"polygon",
       [] {
         BEGINPOLYGON(1);
         // The vertex x 100.9 truncates to 100, while the texture coordinates and colours pass as
         // they are.
         ADDPOLYVERTEX(100.9, 100, 0, 0, 0xFFFFFF);
         ADDPOLYVERTEX(100, 160, 0, 1, 0xFFFFFF);
         ADDPOLYVERTEX(160, 160, 1, 1, 0x00FFFF);
         ADDPOLYVERTEX(160, 100, 1, 0, 0xFFFFFF);
         FINISHPOLYGON();
       },
       [&] {
         e.BeginPolygon(1);
         e.AddPolygonVertex(100, 100, 0, 0, 0xFFFFFF);
         e.AddPolygonVertex(100, 160, 0, 1, 0xFFFFFF);
         e.AddPolygonVertex(160, 160, 1, 1, 0x00FFFF);
         e.AddPolygonVertex(160, 100, 1, 0, 0xFFFFFF);
         e.EndPolygon();
       }},
      {"offscreen",
       [] {
         MAKEOFFSCREEN(2, 9, 16, 12);
         // 2.5 selects offscreen 2, and a negative value ends offscreen drawing.
         SELECTOFFSCREEN(2.5);
         FILLBOX(0, 0, 100, 100, 0xFF00);
         SELECTOFFSCREEN(-0.5);
         BLITSPRITE(9, 150, 50);
       },
       [&] {
         e.CreateOffscreen(2, 9, 16, 12);
         e.UseOffscreen(2);
         e.FillRect(0, 0, 100, 100, 0xFF00);
         e.EndOffscreen();
         e.BlitSprite(9, 150, 50);
       }},
      {"CAPTUREBACKGROUND",
       [] {
         FILLBOX(20, 20, 30, 30, 0xFF);
         CAPTUREBACKGROUND();
         FILLBOX(0, 0, 320, 240, 0);
         // Both sides call DrawBackground directly, so only the capture goes through the command.
         graphics->DrawBackground(0);
       },
       [&] {
         e.FillRect(20, 20, 30, 30, 0xFF);
         e.GrabBackground(0);
         e.FillRect(0, 0, 320, 240, 0);
         e.DrawBackground(0);
       }},
  };
  // Each case draws by command and takes a snapshot, then resets the viewport and repaints; the
  // check that the pixels differ proves the command drew something before the method must
  // reproduce it; the final reset keeps SETDRAWAREA from reaching the next case.
  for (const Case& c : cases) {
    Paint();
    c.command();
    std::vector<uint16_t> byCommand = Pixels();
    e.SetViewport(0, 0, 0, 0);
    Paint();
    EXPECT_NE(byCommand, Pixels()) << c.name << " drew nothing";
    c.method();
    EXPECT_EQ(byCommand, Pixels()) << c.name;
    e.SetViewport(0, 0, 0, 0);
  }
}

TEST_F(DrawCommands, ZoomScalesAboutTheCentre) {
  Load(3, std::vector<std::string>(16, std::string(32, 'R')));
  Paint();
  // The 32x16 box at (100, 50) has its centre at (116, 58); scaled to 64x8 about that centre it
  // spans x 84..147 and y 54..61.
  BLITZOOMSPRITE(3, 100, 50, 2, 0.5);  // onto (84, 54, 64, 8)
  struct Probe {
    int x, y;
    bool drawn;
  };
  // The box's inner corners are drawn; one pixel beyond each edge is not.
  for (Probe p : {Probe{84, 54, true}, Probe{147, 61, true}, Probe{83, 54, false}, Probe{148, 61, false},
                  Probe{84, 53, false}, Probe{147, 62, false}})
    EXPECT_EQ(At(p.x, p.y) == kRed, p.drawn) << p.x << "," << p.y;
  Paint();
  // Sprite numbers out of range on either side draw nothing.
  BLITZOOMSPRITE(40000000, 100, 50, 2, 2);  // no such sprite: nothing
  BLITZOOMSPRITE(-1, 100, 50, 2, 2);
  EXPECT_EQ(At(100, 50), kPaint);
}

TEST_F(DrawCommands, BlendingValues) {
  struct Case {
    double value;
    int32_t alpha;
    float fraction;
  };
  // Alpha is value*255 truncated toward zero and clamped to ±255 (-0.5 gives -127), but ±0.001
  // give ±1, so a small nonzero setting does not become 0; the fraction is the magnitude capped at
  // 1, and 0 and NaN give alpha 0 with fraction 1.
  const Case cases[] = {{0.001, 1, 0.001f},    {-0.5, -127, 0.5f},  {2.0, 255, 1.0f},     {0, 0, 1.0f},
                        {1000, 255, 1.0f},     {-1000, -255, 1.0f}, {-0.001, -1, 0.001f}, {NAN, 0, 1.0f},
                        {INFINITY, 255, 1.0f}, {-1e300, -255, 1.0f}};
  for (const Case& c : cases) {
    SETBLENDALPHA(c.value);
    EXPECT_EQ(screen->alpha, c.alpha) << c.value;
    EXPECT_FLOAT_EQ(graphics->alphaFraction, c.fraction) << c.value;
  }
  // A positive setting adds onto the screen.
  // A positive setting adds onto the screen: the green and blue under a red
  // box stay.
  Paint(0x0841);
  SETBLENDALPHA(1);
  FILLBOX(0, 0, 4, 4, 0x0000F8);
  // Reset so that later drawing is not blended.
  SETBLENDALPHA(0);
  // Green and blue bits are unchanged while red rises above its painted 1.
  EXPECT_EQ(At(1, 1) & 0x07FF, 0x0041);
  EXPECT_GT(At(1, 1) >> 11, 1);
}

TEST_F(DrawCommands, QueriesAndPixelReads) {
  Load(1, kSprite1);
  double w = -1, h = -1;
  // 1.5 reads slot 1; the empty slot 5 gives 0 by 0.
  QUERYSPRITESIZE(1.5, w, h);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  QUERYSPRITESIZE(5, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  PLOTPIXEL(7, 8, 0xFFFFFF);
  // 0xFFFFFF stored as RGB565 reads back as 0xF8FCF8.
  EXPECT_EQ(READPIXEL(7.9, 8.2), 16317688);  // red 248, green 252, blue 248
  EXPECT_EQ(GetSpriteInfoWord(1), 0);
  EXPECT_EQ(GetSpriteInfoWord(-1), 0);

  // 25.9 gives the same frame period as a limit of 25.
  CAPFRAMERATE(25.9);
  const double period = graphics->frameTimer.framePeriod;
  graphics->SetFrameRateLimit(25);
  EXPECT_EQ(period, graphics->frameTimer.framePeriod);
}

TEST_F(DrawCommands, HitTestsTakeSpriteThenPosition) {
  Load(1, {"RRRRRR", "RRRRRR"});                  // 6 x 2
  Load(2, {"GG", "GG", "GG", "GG", "GG", "GG"});  // 2 x 6
  graphics->SetFrameSize(1, 3, 2);
  graphics->SetFrameSize(2, 2, 3);
  struct Case {
    int xa, ya, xb, yb;
    bool hit;
  };
  // Sprite 1 covers [xa, xa+6) x [ya, ya+2), sprite 2 [xb, xb+2) x [yb, yb+6).
  const Case sprites[] = {{10, 20, 12, 17, true},  {10, 20, 17, 20, false}, {10, 20, 15, 21, true},
                          {20, 10, 10, 20, false}, {10, 20, 10, 13, false}, {10, 20, 14, 15, true}};
  for (const Case& c : sprites)
    EXPECT_EQ(TESTSPRITEHIT(1, c.xa, c.ya, 2, c.xb, c.yb), c.hit ? 1 : 0)
        << c.xa << "," << c.ya << " " << c.xb << "," << c.yb;
  // Cell 1 of sprite 1 covers [xa, xa+3) x [ya, ya+2), cell 1 of sprite 2
  // [xb, xb+2) x [yb, yb+3).
  const Case cells[] = {{10, 20, 11, 19, true},
                        {10, 20, 14, 19, false},
                        {10, 20, 11, 24, false},
                        {20, 10, 11, 19, false},
                        {10, 20, 9, 21, true}};
  for (const Case& c : cells) {
    EXPECT_EQ(TESTFRAMEHIT(1, 1, c.xa, c.ya, 2, 1, c.xb, c.yb), c.hit ? 1 : 0)
        << c.xa << "," << c.ya << " " << c.xb << "," << c.yb;
  }
}

TEST_F(DrawCommands, SpriteLoadsUseTheirKeyAndEmptyTheSlotOnFailure) {
  const std::string file = ArtFile("keys.png", {"GGMM", "GGMM"});
  // LOADSPRITE keys the colour set by SETCOLOURKEY; the default-key load
  // always keys 0x8000FF.
  SETCOLOURKEY(0x00FF00);
  RuntimeString name(file.c_str());
  LOADSPRITE(name, 4);
  // A name found as a plain file is returned unchanged.
  EXPECT_EQ(name.Compare(file.c_str()), 0);  // a plain file is its own path
  Paint();
  BLITSPRITE(4, 0, 0);
  EXPECT_EQ(At(0, 0), kPaint);
  // Under key 0x00FF00 the 'G' columns vanish and the 'M' columns at x 2 and 3 are drawn.
  EXPECT_NE(At(3, 0), kPaint);
  LOADSPRITEDEFAULTKEY(name, 4);
  Paint();
  BLITSPRITE(4, 0, 0);
  EXPECT_EQ(At(0, 0), kGreen);
  EXPECT_EQ(At(3, 0), kPaint);

  // A failed lookup empties the slot, keeps the name and says so (the
  // default-key load says nothing).
  const std::string missing = folder / "none.png";
  for (bool defaultKey : {false, true}) {
    // The slot is loaded first, so that its emptying can be seen.
    LOADSPRITE(name, 4);
    RuntimeString gone(missing.c_str());
    CaptureStdout();
    if (defaultKey)
      LOADSPRITEDEFAULTKEY(gone, 4);
    else
      LOADSPRITE(gone, 4);
    // The lookup may say why first.
    const std::string out = GetCapturedStdout();
    const std::string line = "LOADSPRITE: failed to open file: " + missing + "\n";
    // LOADSPRITE's failure line is the last output; the default-key load prints no LOADSPRITE
    // text.
    EXPECT_EQ(out.find("LOADSPRITE"), defaultKey ? std::string::npos : out.size() - line.size()) << out;
    EXPECT_EQ(gone.Compare(missing.c_str()), 0);
    double w = -1, h = -1;
    QUERYSPRITESIZE(4, w, h);
    EXPECT_EQ(w, 0) << defaultKey;
  }
}

TEST_F(DrawCommands, LoadsFindArchiveEntriesAndFrameStripsKeepTheCallersName) {
  const std::string picture = ArtFile("p.png", kSprite2);
  const std::string archive = folder / "tarno.ram";
  WriteArchive(archive, {{"strip.png", ReadFile(picture)}});
  firstCrate->Assign(archive.c_str());

  RuntimeString name("strip.png");
  LOADFRAMESTRIP(name, 6, 4, 2);
  EXPECT_EQ(name.Compare("strip.png"), 0);
  EXPECT_EQ(graphics->spriteInfo[6].frameWidth, 4);
  EXPECT_EQ(graphics->spriteInfo[6].frameHeight, 2);
  Paint();
  BLITFRAME(6, 2, 0, 0);  // cells run along the rows: cell 2 is the strip's left half, row 2
  // Cell 2's pixel (0, 0) is the strip's (0, 2), a 'B', which is 0x001F.
  EXPECT_EQ(At(0, 0), 0x001F);

  // LOADSPRITE hands back the path it found: the archive entry's temporary file.
  LOADSPRITE(name, 8);
  EXPECT_NE(name.Compare("strip.png"), 0);
  // The name now holds the crate's last temporary file.
  EXPECT_EQ(std::string(name.CStr()), std::string(firstCrate->lastTempFile));
  double w = 0, h = 0;
  QUERYSPRITESIZE(8, w, h);
  EXPECT_EQ(w, 8);

  // A strip that does not load keeps its cell size.
  RuntimeString missing("none.png");
  CaptureStdout();
  LOADFRAMESTRIP(missing, 6, 1, 1);
  GetCapturedStdout();
  // The failed load leaves the 4-wide cells of slot 6.
  EXPECT_EQ(graphics->spriteInfo[6].frameWidth, 4);
}

TEST_F(DrawCommands, BackgroundPictureLoadsDrawAndFailuresLeaveABlackScreen) {
  // A blue 320x240 picture with a single white pixel at (20, 10).
  std::vector<std::string> art(240, std::string(320, 'B'));
  art[10][20] = 'W';
  const std::string file = ArtFile("bg.png", art);
  WriteFileBytes(folder / "broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2});
  struct Case {
    std::string file;
    std::string lines;
    bool loaded;
  };
  // A missing file prints "failed"; a broken PNG prints "OK?" and still leaves no picture.
  const Case cases[] = {
      {file, "OK?\n", true},
      {folder / "none.png", "failed\n", false},
      {folder / "broken.png", "OK?\n", false},
  };
  for (const Case& c : cases) {
    RuntimeString good(file.c_str());
    // Loads the good picture first, so a black screen proves that the failing load cleared it.
    Loadbmp(good);  // background 0 holds a picture before each case
    Paint();
    RuntimeString name(c.file.c_str());
    CaptureStdout();
    Loadbmp(name);
    std::string out = GetCapturedStdout();
    // The lookup and the reader may add lines of their own after the first two.
    EXPECT_EQ(out.rfind("Loadbmp\nCrating\n", 0), 0u) << out;
    EXPECT_NE(out.find("\n" + c.lines), std::string::npos) << c.file << ": " << out;
    EXPECT_EQ(At(20, 10), c.loaded ? kWhite : 0) << c.file;
    EXPECT_EQ(At(0, 0), c.loaded ? 0x001F : 0) << c.file;
    EXPECT_EQ(graphics->backgrounds[0].width, c.loaded ? 320 : 0) << c.file;
  }
  // WIPESCREEN drops the picture and clears the screen.
  Paint();
  WIPESCREEN();
  EXPECT_EQ(At(20, 10), 0);
  EXPECT_EQ(graphics->backgrounds[0].width, 0);
}

// Every number of every drawing command taken from the hostile end (NaN,
// the infinities, values past every integer range) draws or refuses without
// an undefined conversion; the sanitizer build checks the conversions.
TEST_F(DrawCommands, HostileNumbersInAnyPlace) {
  Load(1, kSprite1);
  graphics->SetFrameSize(1, 2, 2);
  struct Command {
    const char* name;
    std::vector<double> base;  // numbers that draw something
    std::function<void(const std::vector<double>&)> call;
  };
  const Command commands[] = {
      {"SETBLENDALPHA", {0.5}, [](auto& a) { SETBLENDALPHA(a[0]); }},
      {"SETRENDERFLAG", {1}, [](auto& a) { SETRENDERFLAG(a[0]); }},
      {"BLITSPRITE", {1, 10, 10}, [](auto& a) { BLITSPRITE(a[0], a[1], a[2]); }},
      {"BLITSTRETCHSPRITE",
       {1, 10, 10, 20, 20},
       [](auto& a) { BLITSTRETCHSPRITE(a[0], a[1], a[2], a[3], a[4]); }},
      {"BLITZOOMSPRITE", {1, 10, 10, 2, 2}, [](auto& a) { BLITZOOMSPRITE(a[0], a[1], a[2], a[3], a[4]); }},
      {"ROTATESPRITE", {1, 10, 10, 30}, [](auto& a) { ROTATESPRITE(a[0], a[1], a[2], a[3]); }},
      {"ROTATESCALESPRITE",
       {1, 10, 10, 30, 2},
       [](auto& a) { ROTATESCALESPRITE(a[0], a[1], a[2], a[3], a[4]); }},
      {"BLITFRAME", {1, 1, 10, 10}, [](auto& a) { BLITFRAME(a[0], a[1], a[2], a[3]); }},
      {"ROTATESCALEFRAME",
       {1, 1, 10, 10, 30, 2},
       [](auto& a) { ROTATESCALEFRAME(a[0], a[1], a[2], a[3], a[4], a[5]); }},
      {"BLITSTRETCHFRAME",
       {1, 1, 10, 10, 20, 20},
       [](auto& a) { BLITSTRETCHFRAME(a[0], a[1], a[2], a[3], a[4], a[5]); }},
      {"TESTSPRITEHIT",
       {1, 0, 0, 1, 2, 2},
       [](auto& a) { TESTSPRITEHIT(a[0], a[1], a[2], a[3], a[4], a[5]); }},
      {"TESTFRAMEHIT",
       {1, 0, 0, 0, 1, 1, 1, 1},
       [](auto& a) { TESTFRAMEHIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); }},
      {"CAPTURESPRITE", {5, 0, 0, 8, 8}, [](auto& a) { CAPTURESPRITE(a[0], a[1], a[2], a[3], a[4]); }},
      {"SETCOLOURKEY", {0xFF00FF}, [](auto& a) { SETCOLOURKEY(a[0]); }},
      {"SELECTFONT", {0}, [](auto& a) { SELECTFONT(a[0]); }},
      {"PRINTTEXT", {10, 10}, [](auto& a) { PRINTTEXT(RuntimeString("ab"), a[0], a[1]); }},
      {"PRINTNUMBER", {12.5, 10, 10}, [](auto& a) { PRINTNUMBER(a[0], a[1], a[2]); }},
      {"QUERYSPRITESIZE",
       {1},
       [](auto& a) {
         double w, h;
         QUERYSPRITESIZE(a[0], w, h);
       }},
      {"PLOTPIXEL", {5, 5, 0xFF}, [](auto& a) { PLOTPIXEL(a[0], a[1], a[2]); }},
      {"PLOTLINE", {1, 2, 30, 40, 0xFF}, [](auto& a) { PLOTLINE(a[0], a[1], a[2], a[3], a[4]); }},
      {"FILLBOX", {1, 2, 30, 40, 0xFF}, [](auto& a) { FILLBOX(a[0], a[1], a[2], a[3], a[4]); }},
      {"READPIXEL", {5, 5}, [](auto& a) { READPIXEL(a[0], a[1]); }},
      {"SETDRAWAREA", {0, 0, 320, 240}, [](auto& a) { SETDRAWAREA(a[0], a[1], a[2], a[3]); }},
      {"CAPFRAMERATE", {60}, [](auto& a) { CAPFRAMERATE(a[0]); }},
      {"MAKEOFFSCREEN", {3, 40, 16, 16}, [](auto& a) { MAKEOFFSCREEN(a[0], a[1], a[2], a[3]); }},
      {"SELECTOFFSCREEN", {-1}, [](auto& a) { SELECTOFFSCREEN(a[0]); }},
      {"polygon",
       {1, 5, 5, 0, 0, 0xFF},
       [](auto& a) {
         BEGINPOLYGON(a[0]);
         ADDPOLYVERTEX(a[1], a[2], a[3], a[4], a[5]);
         ADDPOLYVERTEX(60, 5, 1, 0, 0xFF);
         ADDPOLYVERTEX(5, 60, 0, 1, 0xFF);
         FINISHPOLYGON();
       }},
  };
  // NaN, the infinities, values beyond double's and float's range (±1e300, ±4e38) and values
  // beyond 32-bit integers (±3e9).
  const double hostile[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 3e9, -3e9, 4e38, -4e38};
  CaptureStdout();
  for (const Command& c : commands) {
    // One argument at a time takes each hostile value while the rest keep their drawing values, so
    // each position is reached on a call that could otherwise draw.
    for (size_t i = 0; i < c.base.size(); ++i) {
      for (double v : hostile) {
        std::vector<double> a = c.base;
        a[i] = v;
        c.call(a);
        // Resets offscreen, draw area, blend and render flag after every call, so no hostile
        // setting carries into the next call.
        SELECTOFFSCREEN(-1);
        SETDRAWAREA(0, 0, 320, 240);
        SETBLENDALPHA(0);
        SETRENDERFLAG(0);
      }
    }
  }
  GetCapturedStdout();
  // The engine still draws as before.
  Paint();
  // Colour word 0x0000FF draws kRed, the same as before all the hostile calls.
  FILLBOX(0, 0, 4, 4, 0x0000FF);
  EXPECT_EQ(At(1, 1), kRed);
}

}  // namespace
