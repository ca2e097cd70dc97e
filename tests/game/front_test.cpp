// The game's start-up services, screens and menu on a headless screen with
// scripted input under the virtual clock, over the game's own files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameEngineFixture.h"
#include "files/Crate.h"
#include "game/GameFrame.h"
#include "game/GameGlobals.h"
#include "game/GameMath.h"
#include "start/GameMain.h"
#include "game/Language.h"
#include "game/LevelBank.h"
#include "game/MainMenu.h"
#include "game/Play.h"
#include "game/ReadControls.h"
#include "game/Screens.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/InputCommands.h"
#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/RgbaImage.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "runtime/FrameCommands.h"
#include "runtime/RuntimeGlobals.h"
#include "runtime/TextCommands.h"
#include "tests/FileProbes.h"
#include "tests/ScratchFolder.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

uint32_t Presented() { return platform::PresentedFrameCount(); }

// The menus and screens, over the engine as the start-up leaves it.
class Front : public GameEngineTest {
 protected:
  static const uint16_t* Shown() { return platform::ShownPixels(); }
  // Pixels of the shown frame in the rectangle that are not black.
  static int LitPixels(int x, int y, int w, int h) {
    int lit = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) lit += Shown()[j * 320 + i] != 0;
    return lit;
  }
};

// A private working folder for the tests that write or miss files.
class InFolder {
 public:
  InFolder() {
    folder_ = MakeScratchFolder("korvex-front");
    EXPECT_EQ(chdir(folder_.c_str()), 0);
  }
  ~InFolder() {
    EXPECT_EQ(chdir(KORVEX_ASSET_DIR), 0);
    EXPECT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
  }

 private:
  std::string folder_;
};

std::string ReadFile(const char* name) {
  std::string bytes;
  if (FILE* f = fopen(name, "rb")) {
    for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(char(c));
    fclose(f);
  }
  return bytes;
}

TEST_F(Front, CalibrationPresents92FramesAndGivesTheConsoleItsFactor) {
  for (const char* platformName : {"GP2X", "LINUX"}) {
    PlatformName = platformName;
    const uint32_t before = Presented();
    const double factor = CalibrateSpeed();
    EXPECT_EQ(Presented() - before, 92u);
    EXPECT_DOUBLE_EQ(factor, PlatformName == "GP2X" ? 1.3 : 1.0) << platformName;
  }
  PlatformName = "GP2X";
}

TEST_F(Front, TitleFadeTakesFewerFramesAtHigherSpeed) {
  const struct {
    double speed;
    uint32_t fadeFrames;
  } cases[] = {{1, 38}, {1.3, 30}, {2, 19}};
  for (const auto& c : cases) {
    SpeedFactor = c.speed;
    const uint32_t before = Presented();
    ShowTitle();
    EXPECT_EQ(Presented() - before, 1 + c.fadeFrames) << c.speed;
  }
}

TEST_F(Front, SplashAndIntroPresentTheirFramesAndWaitWithoutInput) {
  const struct {
    const char* name;
    double (*show)();
    uint32_t frames;
    double waitedMs;  // time spent beyond the presented frames
  } screens[] = {{"splash", ShowSplash, 92 + 1 + 92, 2000}, {"intro", ShowIntro, 32 + 19 + 21 + 32, 3200}};
  for (const auto& s : screens) {
    const uint32_t before = Presented();
    const double start = GETELAPSEDMS();
    s.show();
    EXPECT_EQ(Presented() - before, s.frames) << s.name;
    // Frames after a wait may be shown at once: between 15 and 17.5 ms each.
    EXPECT_GE(GETELAPSEDMS() - start, s.waitedMs + s.frames * 15) << s.name;
    EXPECT_LT(GETELAPSEDMS() - start, s.waitedMs + s.frames * 17.5) << s.name;
  }
  EXPECT_DOUBLE_EQ(SpeedFactor, 1.3);
  EXPECT_EQ(DrawSettings.tint, 16777215);
}

TEST_F(Front, TeethBelowTheScreenDrawNothingButSwitchBlendingOff) {
  for (double y : {-121.0, -100.0}) {
    WIPESCREEN();
    SETBLENDALPHA(-0.5);
    DrawTeeth(y);
    FILLBOX(160, 120, 1, 1, 0xFFFFFF);  // drawn opaque: blending is off
    PRESENTFRAME();
    EXPECT_EQ(Shown()[120 * 320 + 160], 0xFFFF) << y;
    // The upper jaw reaches into the top rows and the lower jaw into the bottom ones.
    EXPECT_EQ(LitPixels(0, 0, 320, 10) > 0, y > -121) << y;
    EXPECT_EQ(LitPixels(0, 230, 320, 10) > 0, y > -121) << y;
    EXPECT_EQ(DrawSettings.angle, 0);
  }
}

TEST_F(Front, EndScreenIgnoresEarlyAndHeldPressesAndEndsOnANewOne) {
  struct Case {
    const char* script;
    double lowMs, highMs;  // how long the screen stayed
  };
  const Case cases[] = {
      {"0 buttons none\n", 10500, 10600},
      // Held from before the screen: never a new press.
      {"0 buttons a\n", 10500, 10600},
      // Pressed within the first two seconds, then released.
      {"0 buttons none\n1000 buttons a\n1200 buttons none\n", 10500, 10600},
      {"0 buttons none\n3000 buttons x\n", 2950, 3100},
      {"0 buttons none\n4000 buttons volup+voldown\n", 3950, 4100},
  };
  for (const Case& c : cases) {
    UseScript(c.script);
    ReadControls(Controls);
    const double start = GETELAPSEDMS();
    ShowEndScreen();
    const double stayed = GETELAPSEDMS() - start;
    EXPECT_GE(stayed, c.lowMs) << c.script;
    EXPECT_LT(stayed, c.highMs) << c.script;
  }
}

TEST_F(Front, ControlsFollowTheConsolePadAndTouchscreenFrameByFrame) {
  UseScript("0 buttons a+right\n0 touch 100 60 50\n100 buttons right\n100 release\n200 buttons none\n");
  const double t0 = GETELAPSEDMS();
  struct Step {
    double atMs, moveX, holdX, button1, hold1, pointerButton1, pointerHold1;
  };
  const Step steps[] = {
      {10, 1, 1, 1, 1, 1, 1},
      {40, 1, 2, 1, 2, 1, 2},
      {120, 1, 2, 0, 0, 0, 0},
      {220, 0, 0, 0, 0, 0, 0},
  };
  for (const Step& s : steps) {
    while (GETELAPSEDMS() - t0 < s.atMs) {
    }
    PRESENTFRAME();
    ReadControls(Controls);
    SCOPED_TRACE(s.atMs);
    EXPECT_EQ(Controls.moveX, s.moveX);
    EXPECT_EQ(Controls.holdX, s.holdX);
    EXPECT_EQ(Controls.button[0], s.button1);
    EXPECT_EQ(Controls.hold[0], s.hold1);
    EXPECT_EQ(Controls.pointerButton1, s.pointerButton1);
    EXPECT_EQ(Controls.pointerHold1, s.pointerHold1);
    // The pointer stays where it was last touched.
    EXPECT_EQ(Controls.pointerX, 100);
    EXPECT_EQ(Controls.pointerY, 60);
  }
}

TEST_F(Front, MissingLanguageFileIsShownUntilAKeyAndStopsTheGame) {
  InFolder empty;
  const int32_t entries = LanguageTable.dim0;
  UseScript("0 buttons none\n30 buttons start\n60 buttons none\n");
  WIPESCREEN();
  Running = 1;
  LoadLanguageTable();
  EXPECT_EQ(Running, 0);
  EXPECT_EQ(LanguageTable.dim0, entries);
  EXPECT_GT(LitPixels(0, 0, 160, 8), 0);
  EXPECT_EQ(LitPixels(0, 40, 320, 200), 0);
  Running = 1;
}

TEST_F(Front, LevelBankSaveShowsItsMessageAndAFailedSaveKeepsTheOldFile) {
  InFolder folder;
  if (BankCount() == 0) AllocBank(0, kLevelBankBytes);
  ClearBank(0, kLevelBankBytes);
  PokeBank(0, 5, 77);
  WIPESCREEN();
  EXPECT_EQ(SaveLevelBank(0), 0);
  EXPECT_GT(LitPixels(48, 2, 100, 8), 0);  // "SAVING, PLEASE WAIT..."
  const std::string saved = ReadFile("level.dat");
  ASSERT_EQ(saved.size(), size_t(kLevelBankBytes));
  EXPECT_EQ(saved[5], 77);

  PokeBank(0, 5, 78);
  CaptureStdout();
  {
    FileSizeCeiling ceiling(1000);  // the bank cannot be written whole
    EXPECT_EQ(SaveLevelBank(0), 1);
  }
  EXPECT_EQ(GetCapturedStdout(), "SaveLevelBank: could not write level.dat: File too large\n");
  EXPECT_EQ(ReadFile("level.dat"), saved);
  EXPECT_EQ(PeekBank(0, 5), 78);
  LoadLevelBank(0);
  EXPECT_EQ(PeekBank(0, 5), 77);
}

TEST_F(Front, MenuItemsAreCentredInTheLanguageChosen) {
  double w = 0, h = 0;
  SELECTFONT(1);
  QUERYFONTSIZE(w, h);
  for (double language : {0.0, 3.0}) {
    CurrentLanguage = language;
    BuildMenuItems();
    ASSERT_EQ(MenuItems.dim0, 5);
    for (int i = 0; i < 5; ++i) {
      const MenuItem& item = MenuItems.At(i);
      EXPECT_EQ(item.text == LanguageTable.At(i + 1).text[int(language)], 1);
      EXPECT_EQ(item.x, 160 - item.text.length * w / 2);
      EXPECT_EQ(item.y, 120 + 15 * i);
    }
  }
  CurrentLanguage = 0;
  BuildMenuItems();
}

TEST_F(Front, PointerOnAnItemHighlightsItAndAClickChoosesIt) {
  double w = 0, h = 0;
  SELECTFONT(1);
  QUERYFONTSIZE(w, h);
  CurrentLanguage = 0;
  BuildMenuItems();
  const MenuItem& item2 = MenuItems.At(2);
  const double right = item2.x + item2.text.length * w;
  struct Case {
    double px, py, click, selectedAfter, result;
  };
  const Case cases[] = {
      {item2.x, item2.y, 0, 2, -1},          // corners are inside
      {right, item2.y + h, 1, 2, 2},         // a click there chooses it
      {right + 1, item2.y, 1, 0, -1},        // just beside it
      {item2.x, item2.y + h + 1, 1, 0, -1},  // just below (between items)
  };
  for (const Case& c : cases) {
    double selected = 0;
    Controls.pointerButton1 = c.click;
    EXPECT_EQ(DrawMenuItems(0, selected, c.px, c.py), c.result) << c.px << "," << c.py;
    EXPECT_EQ(selected, c.selectedAfter) << c.px << "," << c.py;
  }
  double selected = 3;
  EXPECT_EQ(DrawMenuItems(1, selected, item2.x, item2.y), 0);
  EXPECT_EQ(selected, 3);
  Controls.pointerButton1 = 0;
  // A pointer at rest on an item leaves the highlight where the keys put it.
  EXPECT_EQ(DrawMenuItems(0, selected, item2.x, item2.y, false), -1);
  EXPECT_EQ(selected, 3);
}

TEST_F(Front, FlagRowMapsTouchesToLanguages) {
  const struct {
    double px, py, language;
  } cases[] = {{85, 225, 0},    {110.9, 216, 0},  {111, 230, 1},  {240, 239, 5},
               {84.9, 225, -1}, {240.1, 225, -1}, {165, 215, -1}, {165, 225, 3}};
  for (const auto& c : cases) EXPECT_EQ(MenuFlagAt(c.px, c.py), c.language) << c.px << "," << c.py;
}

TEST_F(Front, MenuLanguageFlagAndQuitByTheStick) {
  SpeedFactor = 1.3;
  CurrentLanguage = 0;
  BuildMenuItems();
  // A press during the fly-in only places the letters; the touch on the
  // fourth flag and four steps down then reach quit.
  UseScript(
      "0 buttons none\n50 buttons a\n100 buttons none\n"
      "1000 touch 165 225 50\n1050 release\n"
      "1100 buttons down\n1150 buttons none\n1200 buttons down\n1250 buttons none\n"
      "1300 buttons down\n1350 buttons none\n1400 buttons down\n1450 buttons none\n"
      "1500 buttons a\n1550 buttons none\n");
  EXPECT_EQ(RunMainMenu(), 0);
  EXPECT_EQ(CurrentLanguage, 3);
  EXPECT_EQ(MenuItems.At(4).text == LanguageTable.At(5).text[3], 1);
  EXPECT_EQ(Shown()[214 * 320 + 87 + 26 * 3], 0xFFFF);  // the box behind the chosen flag
  CurrentLanguage = 0;
  BuildMenuItems();
}

// A picture's pixel as the 16-bit screen shows it.
uint16_t As565(const uint8_t* rgba) {
  return uint16_t((rgba[0] >> 3) << 11 | (rgba[1] >> 2) << 5 | rgba[2] >> 3);
}

// The jaws at y against the tooth picture: the upper row, from x 0, 80, 160
// and 240 down from y, shows the picture's own colours; the lower row, from
// x 79, 159, 239 and 319 at 240 - y, is the picture turned half round
// (resampled, so only where it lies is compared: the runtime turns about the
// hotspot's corner, one column left of the mirror; the first tooth, clipped
// by the left edge, lands a column further right and is left out). With
// `clear`, the lower row's see-through pixels must be unlit too. Returns the
// pixels compared.
int ExpectTeethAt(double y, const uint16_t* shown, bool clear) {
  RgbaImage tooth;
  EXPECT_EQ(tooth.LoadPng("tarno/img/sprTooth.png", kNoColourKey), 1);
  int compared = 0;
  auto onScreen = [](int sx, int sy) { return sx >= 0 && sx < 320 && sy >= 0 && sy < 240; };
  for (int r = 0; r < tooth.height; ++r)
    for (int c = 0; c < tooth.width; ++c) {
      const uint8_t* p = tooth.PixelAt(c, r);
      for (int k = 0; k < 4; ++k) {
        const int ux = 80 * k + c, uy = int(y) + r, lx = 80 * k + 78 - c, ly = 240 - int(y) - r;
        if (p[3] != 0 && onScreen(ux, uy)) {
          ++compared;
          EXPECT_EQ(shown[uy * 320 + ux], As565(p))
              << "upper jaw at y " << y << ", pixel " << ux << "," << uy;
        }
        if (k > 0 && (p[3] != 0 || (clear && lx >= 80)) && onScreen(lx, ly)) {
          ++compared;
          EXPECT_EQ(shown[ly * 320 + lx] != 0, p[3] != 0)
              << "lower jaw at y " << y << ", pixel " << lx << "," << ly;
        }
      }
    }
  return compared;
}

TEST_F(Front, TeethHangFromTheEdgesAndOpenByY) {
  for (double y : {0.0, -30.0, -104.0}) {
    WIPESCREEN();
    DrawTeeth(y);
    PRESENTFRAME();
    EXPECT_GT(ExpectTeethAt(y, Shown(), true), 200) << y;
    // Between the jaws nothing is drawn.
    EXPECT_EQ(LitPixels(0, 110 + int(y), 320, 20 - 2 * int(y)), 0) << y;
  }
}

// At these speeds the veil thins in two frames, and the last one still
// shows the jaws, opened by 5 S a frame.
TEST_F(Front, TitleJawsOpenFiveTimesTheSpeedEachFrame) {
  const struct { double speed, lastY; } cases[] = {{20, -100}, {21, -105}};
  for (const auto& c : cases) {
    SpeedFactor = c.speed;
    const uint32_t before = Presented();
    ShowTitle();
    EXPECT_EQ(Presented() - before, 3u) << c.speed;
    EXPECT_GT(ExpectTeethAt(c.lastY, Shown(), false), 100) << c.speed;
  }
}

// The popup's letters stand the glyph width less 16 apart, centred on x 160;
// only their heights wave, so the columns they light are those of the same
// letters printed level at those places.
TEST_F(Front, PopupLettersStandGlyphWidthLessSixteenApart) {
  auto litColumns = [&] {
    std::vector<bool> lit(320);
    for (int x = 0; x < 320; ++x) lit[x] = LitPixels(x, 0, 1, 240) > 0;
    return lit;
  };
  for (const char* text : {"WAVE", "STAGE COMPLETE"}) {
    const RuntimeString s(text);
    WIPESCREEN();
    ShowPopupText(s, -1);
    PRESENTFRAME();
    const std::vector<bool> shown = litColumns();
    SELECTFONT(0);
    double w = 0, h = 0;
    QUERYFONTSIZE(w, h);
    ASSERT_GT(w, 16);
    const double step = w - 16, x0 = 160 - s.length * step / 2;
    WIPESCREEN();
    for (uint32_t i = 0; i < s.length; ++i) PRINTTEXT(GETSUBTEXT(s, i, 1), x0 + i * step, 90);
    PRESENTFRAME();
    EXPECT_EQ(shown, litColumns()) << text;
  }
}

TEST_F(Front, MenuSpeedKeysStopAtOneAndThree) {
  const struct {
    double start;
    const char* keys;  // l lowers, r raises
    double after;
  } cases[] = {{1.0, "l", 1.0}, {1.05, "ll", 0.95}, {2.95, "rr", 3.05}, {3.0, "r", 3.0}, {1.5, "lrr", 1.6}};
  for (const auto& c : cases) {
    SpeedFactor = c.start;
    std::string script = "0 buttons a\n50 buttons none\n";
    int ms = 1500;
    for (const char* k = c.keys; *k != 0; ++k, ms += 200)
      script += std::to_string(ms) + " buttons " + *k + "\n" + std::to_string(ms + 100) + " buttons none\n";
    script += std::to_string(ms + 500) + " buttons a\n" + std::to_string(ms + 600) + " buttons none\n";
    UseScript(script);
    EXPECT_EQ(RunMainMenu(), 1) << c.keys;
    EXPECT_NEAR(SpeedFactor, c.after, 1e-9) << c.start << " " << c.keys;
  }
}

// One press of Select or of the stick moves the highlight one item, however
// many frames it is held.
TEST_F(Front, MenuHighlightStepsOncePerPress) {
  // Every device read takes a millisecond of the scripted clock; a menu frame
  // makes about this many (its buttons, stick and keys).
  constexpr int kFrameMs = 17;
  const struct {
    const char* button;
    int frames;
    int presses;
    double chosen;  // RunMainMenu's answer for the highlighted item
  } cases[] = {{"select", 1, 1, 2}, {"select", 12, 1, 2}, {"select", 12, 2, 3},
               {"down", 1, 1, 2},   {"down", 12, 1, 2},   {"down", 12, 2, 3}};
  for (const auto& c : cases) {
    std::string script = "0 buttons a\n50 buttons none\n";
    int ms = 1500;
    for (int p = 0; p < c.presses; ++p, ms += 400) {
      script += std::to_string(ms) + " buttons " + c.button + "\n" +
                std::to_string(ms + c.frames * kFrameMs) + " buttons none\n";
    }
    script += std::to_string(ms + 500) + " buttons a\n" + std::to_string(ms + 600) + " buttons none\n";
    UseScript(script);
    EXPECT_EQ(RunMainMenu(), c.chosen)
        << c.button << " held " << c.frames << " frames, " << c.presses << " presses";
  }
}

// A point inside menu item i (centred on x 160, 15 apart from y 120).
constexpr double kItemX = 160;
constexpr double ItemY(int i) { return 120 + 15 * i + 4; }
// Away from the items and the flags.
constexpr double kAwayX = 300, kAwayY = 100;

// Presses of the given buttons, each held the given frames, from the given
// time (once the menu has grown in); then a press of `choose`. Should the
// menu still run after that, a touch on QUIT ends it, so a wrong highlight
// fails the test instead of hanging it.
std::string MenuPresses(const std::vector<std::string>& buttons, int frames, int from = 1500,
                        const std::string& choose = "a") {
  constexpr int kFrameMs = 17;  // device reads of one menu frame, as above
  int ms = from;
  std::string script;
  for (const std::string& b : buttons) {
    script += std::to_string(ms) + " buttons " + b + "\n" + std::to_string(ms + frames * kFrameMs) +
              " buttons none\n";
    ms += frames * kFrameMs + 200;
  }
  script +=
      std::to_string(ms + 300) + " buttons " + choose + "\n" + std::to_string(ms + 400) + " buttons none\n";
  script += std::to_string(ms + 3000) + " touch 160 " + std::to_string(int(ItemY(4))) + " 100\n";
  return script;
}

// A touch on menu item i at ms.
std::string TouchItem(int ms, int i) {
  return std::to_string(ms) + " touch 160 " + std::to_string(int(ItemY(i))) + " 100\n";
}

// The menu's items in language 0, with the pointer resting away from them
// unless a case puts it elsewhere.
class MenuKeys : public Front {
 protected:
  void SetUp() override {
    Front::SetUp();
    CurrentLanguage = 0;
    BuildMenuItems();
    SETPOINTERPOSITION(kAwayX, kAwayY);
  }
  void TearDown() override {
    SETPOINTERPOSITION(kAwayX, kAwayY);
    Front::TearDown();
  }
};

// Up, like down, steps one item a push however long the stick is held.
TEST_F(MenuKeys, StickUpStepsOncePerPush) {
  const struct {
    std::vector<std::string> buttons;
    int frames;
    double chosen;
  } cases[] = {{{"select", "select", "select", "up"}, 1, 3},
               {{"select", "select", "select", "up"}, 12, 3},
               {{"down", "down", "down", "up", "up"}, 12, 2},
               {{"down", "up", "up", "up"}, 12, 1}};
  for (const auto& c : cases) {
    std::string presses;
    for (const std::string& b : c.buttons) presses += b + " ";
    UseScript("0 buttons a\n50 buttons none\n" + MenuPresses(c.buttons, c.frames));
    EXPECT_EQ(RunMainMenu(), c.chosen) << presses << "each held " << c.frames << " frames";
  }
}

// A level start leaves the pointer on the mouth's start cell, often inside an
// item, and a click on LANGUAGE leaves it there: a pointer at rest does not
// take the highlight back from the keys. One that presses still picks.
TEST_F(MenuKeys, MoveTheHighlightUnderAPointerAtRest) {
  const std::string skip = "0 buttons a\n50 buttons none\n";
  const std::string clickLanguage = TouchItem(1200, 3) + "1250 release\n";
  const struct {
    const char* what;
    double restX, restY;
    std::string script;
    double chosen;
  } cases[] = {
      // Level 2's start cell puts the pointer at (160, 131), on ONE PLAYER.
      {"select under a pointer on ONE PLAYER", 160, 131, skip + MenuPresses({"select"}, 3), 2},
      {"down twice under a pointer on ONE PLAYER", 160, 131, skip + MenuPresses({"down", "down"}, 3), 3},
      {"select, down, up under a pointer on TWO PLAYERS", kItemX, ItemY(1),
       skip + MenuPresses({"select", "down", "up"}, 3), 2},
      {"nothing under a pointer on QUIT", kItemX, ItemY(4), skip + MenuPresses({}, 3), 1},
      {"up after a click on LANGUAGE", kAwayX, kAwayY, skip + clickLanguage + MenuPresses({"up"}, 3), 3},
      {"up twice after a click on LANGUAGE", kAwayX, kAwayY,
       skip + clickLanguage + MenuPresses({"up", "up"}, 3), 2},
      // What the pointer does when it presses stays (QUIT touched last, should
      // the touch pick nothing).
      {"a touch on TWO PLAYERS after select", 160, 131,
       skip + "1500 buttons select\n1550 buttons none\n" + TouchItem(2000, 1) + "2050 release\n" +
           TouchItem(5000, 4),
       2},
      {"a touch held from the fly-in on LEVEL EDITOR", kAwayX, kAwayY,
       TouchItem(0, 2) + "1500 release\n" + TouchItem(5000, 4), 3},
  };
  for (const auto& c : cases) {
    SETPOINTERPOSITION(c.restX, c.restY);
    UseScript(c.script);
    EXPECT_EQ(RunMainMenu(), c.chosen) << c.what;
  }
}

// The press that puts the letters in place, or one begun while the menu grows
// in, is no choice however long it is held; a new press of A or X chooses.
TEST_F(MenuKeys, PressHeldFromBeforeTheMenuTakesChoicesIsNoChoice) {
  const struct {
    const char* what;
    std::string script;
  } cases[] = {
      {"A held from the fly-in", "0 buttons a\n1500 buttons none\n"},
      {"X held from the fly-in", "0 buttons x\n1500 buttons none\n"},
      {"A tapped, then held while the menu grows",
       "0 buttons a\n50 buttons none\n300 buttons a\n1500 buttons none\n"},
      {"X tapped, then A held while the menu grows",
       "0 buttons x\n50 buttons none\n300 buttons a\n1500 buttons none\n"},
  };
  for (const auto& c : cases) {
    for (const char* choose : {"a", "x"}) {
      UseScript(c.script + MenuPresses({"select"}, 3, 2000, choose));
      // Select steps to TWO PLAYERS first; a held press would have chosen ONE PLAYER.
      EXPECT_EQ(RunMainMenu(), 2) << c.what << ", then " << choose;
    }
  }
}

// The small figure falls from y -10 at up to 1 a frame from the frame after
// the letters are placed, and on touching the first letter (at x 69, bobbing)
// is thrown up at 1.6 and lifted by 2. The model steps it frame by frame; the
// last frame shown must hold the figure where the model ends.
TEST_F(Front, MenuFigureFallsAndBouncesOnTheFirstLetter) {
  for (int end : {1200, 2000, 2400}) {
    // A touch far from the figure places the letters in frame 0.
    UseScript("0 touch 300 200 20\n20 release\n" + std::to_string(end) + " buttons a\n" +
              std::to_string(end + 100) + " buttons none\n");
    const uint32_t before = Presented();
    EXPECT_EQ(RunMainMenu(), 1);
    const uint32_t frames = Presented() - before;
    const std::vector<uint16_t> menu(Shown(), Shown() + 320 * 240);

    double y = -10, speed = 1;
    int bounces = 0;
    for (uint32_t n = 1; n < frames; ++n) {
      const double bob = int(10 * FastSin(10.0 * n)) + 10;
      speed = speed + 0.1 > 1 ? 1 : speed + 0.1;
      y += speed;
      if (SpritesCollide(sprMs, 0, 55, y, sprZOLT, 0, 69, 60 - bob) != 0) {
        speed = -1.6;
        y -= 2;
        ++bounces;
      }
    }
    EXPECT_GT(bounces, 0) << end;

    WIPESCREEN();
    DrawSprite(sprMs, 55, y, 0);
    PRESENTFRAME();
    // The speed text, printed last at 0, 8, may cover part of it.
    SELECTFONT(4);
    double w = 0, h = 0;
    QUERYFONTSIZE(w, h);
    const double textRight = (RuntimeString("SPEED: X") + RuntimeString(SpeedFactor)).length * w;
    int compared = 0;
    for (int j = 0; j < 240; ++j)
      for (int i = 0; i < 320; ++i) {
        const uint16_t figure = Shown()[j * 320 + i];
        if (figure == 0 || (i < textRight && j >= 8 && j < 8 + h)) continue;
        ++compared;
        EXPECT_EQ(menu[j * 320 + i], figure)
            << "at " << i << "," << j << " with the figure at y " << y << " after " << frames << " frames";
      }
    EXPECT_GT(compared, 20) << end;
  }
}

}  // namespace
