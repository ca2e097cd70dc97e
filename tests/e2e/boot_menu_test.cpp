// The game from start-up to the end screen: the boot's output, the menu's
// keys, a language change by touching a flag, and a missing language file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GameRun.h"
#include "Xvfb.h"
#include "gfx2d/RgbaImage.h"

namespace {

constexpr uint32_t kWhite = 0xF8FCF8;  // white as the 16-bit screen shows it

// With no input the boot reaches the menu at about 10.8 s of script time and
// the letters fly in for about 5 s; button A puts them in place at once, and
// the menu reacts some 0.7 s later, once the big mouth has grown.
const char* const kSkipFlyIn =
    "12000 buttons a\n"
    "12100 buttons none\n";
// Touching the flag row on the fourth flag (language 3).
const char* const kTouchFourthFlag =
    "14000 touch 168 225 100\n"
    "14100 release\n";
// Four steps down (each press held a few frames, as holding repeats nothing),
// then A on the last item: quit.
const char* const kDownToQuit =
    "15000 buttons down\n15100 buttons none\n"
    "15300 buttons down\n15400 buttons none\n"
    "15600 buttons down\n15700 buttons none\n"
    "15900 buttons down\n16000 buttons none\n"
    "16300 buttons a\n16400 buttons none\n";

// The colour a picture's pixel has on the 16-bit screen.
uint32_t OnScreen(const RgbaImage& image, int x, int y) {
  const uint8_t* p = image.PixelAt(x, y);
  return uint32_t(p[0] & 0xF8) << 16 | uint32_t(p[1] & 0xFC) << 8 | (p[2] & 0xF8);
}

// The first frame ended at or after script time ms.
uint32_t FrameAt(const GameRun& run, double ms) {
  const TraceLine* t = run.Find([&](const TraceLine& l) { return l.ms >= ms; });
  return t ? t->frame : 0;
}

// A frame of the menu while it waits, after the letters and the big mouth
// are in place and before the first key.
constexpr double kSettledMenuMs = 13500;

TEST(BootAndMenu, BootsLoadsEverythingAndQuitsByTheMenuKeys) {
  GameSetup setup{std::string(kSkipFlyIn) + kDownToQuit};
  std::shared_ptr<GameRun> run = PlayGameAndCapture(setup, [](const GameRun& r) {
    return std::vector<uint32_t>{FrameAt(r, kSettledMenuMs), r.trace.empty() ? 0 : r.trace.back().frame};
  });
  const GameRun& g = *run;
  ExpectNormalEnd(g);

  std::vector<std::string> lines = g.OutLines();
  auto initOk = std::find(lines.begin(), lines.end(), "Init OK");
  ASSERT_NE(initOk, lines.end());
  int emptyStripLoads = 0;
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    if (*it == "LOADSPRITE: failed to open file: ") {
      EXPECT_GT(it, initOk);
      ++emptyStripLoads;
    }
    if (*it == "Loadbmp") {
      EXPECT_GT(it, initOk);
      ASSERT_LT(it + 2, lines.end());
      EXPECT_EQ(it[1], "Crating");
      EXPECT_EQ(it[2], "OK?") << "a background picture was not found";
    }
  }
  EXPECT_EQ(emptyStripLoads, 8);  // one per animation strip
  // Splash, title and end screen pictures.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loadbmp"), 3);

  EXPECT_EQ(g.MusicNumbers(), (std::vector<int>{1, 5}));
  ASSERT_FALSE(g.trace.empty());
  // The speed measured on the virtual clock's steady 60 frames a second.
  EXPECT_DOUBLE_EQ(g.trace.back()["speed"], 1.3);
  EXPECT_EQ(g.Changes("lang"), (std::vector<double>{0}));

  // The white box behind the current language's flag: its edge shows.
  Capture menu = g.Frame(FrameAt(g, kSettledMenuMs));
  ASSERT_TRUE(menu.loaded());
  EXPECT_EQ(menu.Pixel(87, 220), kWhite);
  EXPECT_NE(menu.Pixel(113, 220), kWhite);

  // The end screen is its picture.
  RgbaImage picture;
  ASSERT_TRUE(picture.LoadPng(AssetPath("tarno/img/bgEnd.png").c_str(), kNoColourKey));
  Capture end = g.Frame(g.trace.back().frame);
  ASSERT_TRUE(end.loaded());
  for (int y = 3; y < 240; y += 17) {
    for (int x = 5; x < 320; x += 19) {
      ASSERT_EQ(end.Pixel(x, y), OnScreen(picture, x, y)) << "at " << x << "," << y;
    }
  }
}

TEST(BootAndMenu, TouchingAFlagChangesTheLanguage) {
  GameSetup setup{std::string(kSkipFlyIn) + kTouchFourthFlag + kDownToQuit};
  uint32_t changed = 0;
  std::shared_ptr<GameRun> run = PlayGameAndCapture(setup, [&](const GameRun& r) {
    const TraceLine* t = r.Find([](const TraceLine& l) { return l["lang"] == 3; });
    changed = t ? t->frame + 10 : 0;
    return std::vector<uint32_t>{FrameAt(r, kSettledMenuMs), changed};
  });
  const GameRun& g = *run;
  ASSERT_NE(changed, 0u) << "the language never changed";
  EXPECT_EQ(g.Changes("lang"), (std::vector<double>{0, 3}));
  Capture before = g.Frame(FrameAt(g, kSettledMenuMs));
  Capture after = g.Frame(changed);
  ASSERT_TRUE(before.loaded() && after.loaded());
  EXPECT_EQ(before.Pixel(87, 220), kWhite);
  EXPECT_EQ(after.Pixel(165, 220), kWhite);
  EXPECT_NE(after.Pixel(87, 220), kWhite);
  // The item texts below the animated part of the menu are those of the new
  // language.
  int differing = 0;
  for (int y = 120; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) differing += before.Pixel(x, y) != after.Pixel(x, y);
  }
  EXPECT_GT(differing, 200);
  // Quitting works in the new language too.
  ExpectNormalEnd(g);
}

// What the README's run command does where a display is available.
class GameWindow : public WindowTest {};

TEST_F(GameWindow, OpensAWindowThatShowsTheGame) {
  GameSetup setup{std::string(kSkipFlyIn) + kDownToQuit};
  setup.display = server_->display();
  std::shared_ptr<GameRun> run = PlayGameAndCapture(
      setup, [](const GameRun& r) { return std::vector<uint32_t>{FrameAt(r, kSettledMenuMs)}; });
  EXPECT_NE(run->err.find("korvex: display in a window, 640x480"), std::string::npos) << run->err;
  // The picture read back from the window is the game's menu.
  Capture menu = run->Frame(FrameAt(*run, kSettledMenuMs));
  ASSERT_TRUE(menu.loaded());
  EXPECT_EQ(menu.Pixel(87, 220), kWhite);
  EXPECT_EQ(run->MusicNumbers(), (std::vector<int>{1, 5}));
  ExpectNormalEnd(*run);
}

TEST(MissingLanguageFile, ShowsTheErrorWaitsForAKeyAndEndsAfterTheSplash) {
  GameSetup setup{
      "3000 buttons start\n"
      "3200 buttons none\n"};
  setup.withoutLanguageFile = true;
  // The error is shown in the frame after "Loading...", the first one ended
  // by the game; the splash then ends the next frames.
  std::shared_ptr<GameRun> run = PlayGameAndCapture(setup, [](const GameRun& r) {
    return std::vector<uint32_t>{r.trace.size() > 1 ? r.trace[1].frame - 1 : 0};
  });
  ASSERT_GE(run->trace.size(), 2u);
  const uint32_t errorFrame = run->trace[1].frame - 1;
  EXPECT_EQ(errorFrame, run->trace[0].frame + 1);
  Capture error = run->Frame(errorFrame);
  ASSERT_TRUE(error.loaded());
  int lit = 0, litBelow = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) (y < 40 ? lit : litBelow) += error.Pixel(x, y) != 0;
  }
  EXPECT_GT(lit, 50) << "no text at the top left";
  EXPECT_EQ(litBelow, 0);
  // Nothing moves on until Start is pressed.
  EXPECT_LT(run->trace[0].ms, 3000);
  EXPECT_GE(run->trace[1].ms, 3000);

  EXPECT_EQ(run->out.find("LOADSPRITE"), std::string::npos);
  ExpectNormalEnd(*run);
  EXPECT_EQ(run->MusicNumbers(), (std::vector<int>{1}));
}

}  // namespace
