// Commands that run frames of their own through the frame call: text entry
// over the saved screen and the background cross-fade. Every shown frame is
// captured, so the fade's frames can be looked at one by one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/Crate.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/RgbaImage.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/TextEntry.h"
#include "gfx2d/UpperMemory.h"
#include "input_fixture.h"
#include "platform/Display.h"
#include "tests/ScratchFolder.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Set before the display opens (at the first shown frame); removed with the
// captures when the program ends.
struct CaptureFolder {
  CaptureFolder() {
    path = MakeScratchFolder("korvex-frames");
    setenv("KORVEX_CAPTURE_FRAMES", "all", 1);
    setenv("KORVEX_CAPTURE_DIR", path.c_str(), 1);
  }
  ~CaptureFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};
const CaptureFolder captures;
const std::string& kCaptureDir = captures.path;

constexpr int kPixels = 320 * 240;

class FrameCommands : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    CloseUpperMemory();
    CaptureStdout();
    graphics->InitGraphics("Zabbermaw", 320, 240, 0, 60, 0, 1);
    fflush(stdout);
    GetCapturedStdout();
    currentFont = 0;
    graphics->LoadDefaultFont(0);
    firstCrate = new Crate;  // no archive: plain files only
    firstCrate->Reset();
  }
  void TearDown() override {
    delete firstCrate;
    firstCrate = nullptr;
    GetScreenDevice().SetAlpha(0);
    InputTest::TearDown();
  }

  std::vector<uint16_t> Shown() { return {platform::ShownPixels(), platform::ShownPixels() + kPixels}; }
  std::vector<uint16_t> Drawn() {
    const uint16_t* p = GetScreenDevice().drawBuffer;
    return {p, p + kPixels};
  }

  // Captured frame n (counted from the process's first shown frame) at (x, y),
  // as 8-bit red, green and blue.
  std::vector<int> CapturedAt(uint32_t n, int x, int y) {
    char name[64];
    snprintf(name, sizeof name, "/frame-%06u.png", n);
    RgbaImage im;
    if (!im.LoadPng((kCaptureDir + name).c_str(), kNoColourKey)) return {};
    const uint8_t* p = im.PixelAt(x, y);
    return {p[0], p[1], p[2]};
  }
};

TEST_F(FrameCommands, TextEntryDrawsOverTheSavedScreenAndFreesIt) {
  graphics->FillRect(0, 0, 320, 240, 0x606060);
  // Frames are paced at 60 a second: the pad's "9" comes once, then Start ends.
  UseScript("40 buttons click\n60 buttons none\n150 buttons start\n");
  RuntimeString text("ab");
  ENTERTEXT(text, 20.7, 30.2);
  EXPECT_STREQ(text.CStr(), "ab9");
  EXPECT_EQ(graphics->backgrounds[3].height, 0);

  // The last frame shown: the saved screen with the text at (20, 30).
  std::vector<uint16_t> shown = Shown();
  graphics->FillRect(0, 0, 320, 240, 0x606060);
  PRINTTEXT(RuntimeString("ab9"), 20, 30);
  EXPECT_TRUE(shown == Drawn());
  EXPECT_NE(shown[30 * 320 + 20] | shown[31 * 320 + 21], 0) << "no text drawn";
}

TEST_F(FrameCommands, NumberAndFileNameEntries) {
  UseScript("40 buttons click\n60 buttons a\n80 buttons click\n100 buttons none\n150 buttons start\n");
  EXPECT_EQ(ENTERNUMBER(5, 6), 9);                  // "9,9"
  UseScript("0 buttons none\n20 buttons start\n");  // Start released in between
  EXPECT_STREQ(ENTERFILENAME().CStr(), "File:");
}

TEST_F(FrameCommands, FadeCrossesFromTheScreenToThePictureInOneAndAHalfSeconds) {
  // The new picture: red on the left half, green on the right.
  graphics->FillRect(0, 0, 160, 240, 0x0000FF);
  graphics->FillRect(160, 0, 160, 240, 0x00FF00);
  const std::string path = kCaptureDir + "/picture.png";
  CaptureStdout();
  ASSERT_EQ(graphics->SaveScreen(path.c_str()), 1);
  GetCapturedStdout();
  // The old screen: blue all over.
  graphics->FillRect(0, 0, 320, 240, 0xFF0000);

  const uint32_t first = platform::PresentedFrameCount();
  RuntimeString name(path.c_str());
  FADEINBACKGROUND(name);
  const uint32_t frames = platform::PresentedFrameCount() - first;
  EXPECT_GE(frames, 85u);  // 1.5 s at 60 a second, then one frame of the picture
  EXPECT_LE(frames, 95u);

  // First faded frame: old at 0.9, new at 0.1, added on black (in the
  // screen's 5-bit red and blue, 6-bit green).
  std::vector<int> px = CapturedAt(first, 40, 100);
  ASSERT_EQ(px.size(), 3u);
  EXPECT_NEAR(px[2] >> 3, 0.9 * 31, 1.5);
  EXPECT_NEAR(px[0] >> 3, 0.1 * 31, 1.5);
  // Halfway the old picture weakens and the new one strengthens.
  px = CapturedAt(first + frames / 2, 200, 100);
  ASSERT_EQ(px.size(), 3u);
  EXPECT_NEAR(px[2] >> 3, 0.5 * 31, 2.5);
  EXPECT_NEAR(px[1] >> 2, 0.5 * 63, 5);
  // The end: the picture as background 0, opaque, shown and kept for the next frames.
  EXPECT_EQ(graphics->backgrounds[1].height, 0);
  EXPECT_EQ(graphics->backgrounds[2].height, 0);
  EXPECT_EQ(graphics->backgrounds[0].height, 240);
  std::vector<uint16_t> shown = Shown();
  EXPECT_EQ(shown[100 * 320 + 40], 0xF800);
  EXPECT_EQ(shown[100 * 320 + 200], 0x07E0);
  EXPECT_EQ(GetScreenDevice().drawBuffer[100 * 320 + 40], 0xF800);
  EXPECT_EQ(graphics->alphaFraction, 1.0f);
}

TEST_F(FrameCommands, FadeOfAMissingPictureDoesNothing) {
  graphics->FillRect(0, 0, 320, 240, 0xFF0000);
  const uint32_t first = platform::PresentedFrameCount();
  RuntimeString name("no-such-picture.png");
  CaptureStdout();
  FADEINBACKGROUND(name);
  GetCapturedStdout();  // only the lookup's own message
  EXPECT_EQ(platform::PresentedFrameCount(), first);
  EXPECT_STREQ(name.CStr(), "no-such-picture.png");
  EXPECT_EQ(GetScreenDevice().drawBuffer[0], 0x001F);
}

}  // namespace
