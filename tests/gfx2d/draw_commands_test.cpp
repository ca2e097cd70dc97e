// The 2D drawing and loading commands on a headless screen: each command
// leaves the same pixels as its engine method called with the numbers
// converted as the boundary converts them, and the commands that decide
// something of their own are checked at their pixels, outputs and state.
#include "gfx2d/DrawCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "files/Crate.h"
#include "files/FilesTestSupport.h"
#include "gfx2d/OpenGLRainbows.h"
#include "runtime/RuntimeGlobals.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr uint16_t kPaint = 0x4208;

class DrawCommands : public testing::Test {
 protected:
  void SetUp() override {
    screen = &FreshScreen();
    graphics = new OpenGLRainbows;
    graphics->screenWidth = 320;  // as the screen set-up leaves them
    graphics->screenHeight = 240;
    currentFont = 0;
    firstCrate = new Crate;  // with no archive: plain files only
    firstCrate->Reset();
  }
  void TearDown() override {
    delete graphics;
    graphics = nullptr;
    Crate* c = firstCrate;
    firstCrate = nullptr;
    c->Reset();
    delete c;
  }
  void Paint(uint16_t c = kPaint) {
    for (int i = 0; i < 320 * 240; ++i) screen->drawBuffer[i] = c;
  }
  std::vector<uint16_t> Pixels() const {
    return std::vector<uint16_t>(screen->drawBuffer, screen->drawBuffer + 320 * 240);
  }
  // Runs the command and the method on the same painted screen: same pixels,
  // and something drawn.
  void ExpectSameDrawing(const std::string& what, const std::function<void()>& command,
                         const std::function<void()>& method) {
    Paint();
    command();
    std::vector<uint16_t> byCommand = Pixels();
    Paint();
    EXPECT_NE(byCommand, Pixels()) << what << " drew nothing";
    method();
    EXPECT_EQ(byCommand, Pixels()) << what;
  }

  TempFolder folder;
  ScreenDevice* screen = nullptr;
};

TEST_F(DrawCommands, FontSelectionKeepsWithinTheFontTable) {
  const double in[] = {40, -2, 30.9, 31, 0.5, 1e300, -1e300};
  const int out[] = {31, 0, 30, 31, 0, 31, 0};
  for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i) {
    SELECTFONT(in[i]);
    EXPECT_EQ(currentFont, out[i]) << in[i];
  }
}

TEST_F(DrawCommands, TextAndNumbersPrintInTheCurrentFont) {
  RuntimeString none("");
  LOADFONTIMAGE(none, 5.7);  // the built-in glyphs
  ASSERT_EQ(currentFont, 5);
  OpenGLRainbows& e = *graphics;
  ExpectSameDrawing(
      "PRINTTEXT", [] { PRINTTEXT(RuntimeString("Ab~"), 10.9, 20.5); },
      [&] { e.PrintText(5, "Ab~", 10.9f, 20.5f); });
  struct Case {
    double number;
    const char* text;
  };
  const Case numbers[] = {{0.5, ".5"}, {0, "0"}, {3.0, "3"}, {2.5, "2.5"}, {-1234.5678, "-1234.5678"},
                          {123456789012.0, "twelve digits"}};
  for (const Case& c : numbers)
    ExpectSameDrawing(
        c.text, [&] { PRINTNUMBER(c.number, 30, 40.5); },
        [&] { e.PrintText(5, RuntimeString(c.number).CStr(), 30, 40.5f); });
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
  WriteArchive(folder / "tarno.ram", {{"packed.bmp", std::string(font.begin(), font.end())}});
  struct Case {
    std::string name;
    int width;
  };
  const Case cases[] = {{folder / "f.bmp", 2},
                        {"packed.bmp", 2},
                        {folder / "missing.bmp", 8},
                        {folder / "broken.bmp", 8},
                        {"", 8}};
  for (const Case& c : cases) {
    firstCrate->Assign((folder / "tarno.ram").c_str());
    graphics->fonts[3].Release();
    SELECTFONT(0);
    RuntimeString name(c.name.c_str());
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
  graphics->SetScreenFlag();
  EXPECT_EQ(QUERYSCREENFLAG(), 1);
  graphics->ClearScreenFlag();
  EXPECT_EQ(QUERYSCREENFLAG(), 0);

  Paint(0x001F);
  screen->drawBuffer[10 * 320 + 20] = 0xFFFF;
  const std::string png = folder / "shot.PNG";
  SAVESCREENIMAGE(RuntimeString(png.c_str()));
  int pw = 0, ph = 0;
  Bytes rgba;
  ASSERT_TRUE(ReadPngReference(png, &pw, &ph, &rgba));
  EXPECT_EQ(pw, 320);
  EXPECT_EQ(ph, 240);
  EXPECT_EQ(rgba[(10 * 320 + 20) * 4 + 1], 252);  // white as the screen stores it
  EXPECT_EQ(rgba[2], 248);                        // blue
  SAVESCREENIMAGE(RuntimeString((folder / "shot.bmp").c_str()));
  EXPECT_EQ(ReadFile(folder / "shot.bmp").substr(0, 2), "BM");
  CaptureStdout();
  SAVESCREENIMAGE(RuntimeString((folder / "no/such/folder.png").c_str()));  // only the saver says so
  GetCapturedStdout();
}

}  // namespace
