/*
 * Tests two parts of the game. The first is the language table that ReadLanguageFile fills from
 * lang.dat, which GameText(n) reads in the column chosen by CurrentLanguage. The second is
 * ApplyControls, which turns one frame's raw readings and three device flags into a ControlsState.
 * Part of that state, the hold counters, carries over from frame to frame, so the control tests
 * feed each result back in or start from a fresh {}.
 */
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "game/Controls.h"
#include "game/Language.h"
#include "tests/game/GameTestSupport.h"

namespace {

using LanguageTest = GameTest;

// Each kept line becomes the next entry in file order. The first piece is not an index, since
// "name" still lands at entry 1. The other six pieces are languages 0 to 5. Lines with an empty
// piece or the wrong count are dropped.
TEST_F(LanguageTest, OnlyLinesOfSevenPiecesMakeEntries) {
  FILE* f = fopen("lang.dat", "wb");
  ASSERT_NE(f, nullptr);
  fputs(
      "0,PLAY,JOUER,SPIELEN,JUGAR,GIOCA,SPELEN\r\n"  // entry 0 (CR dropped)
      "x,A,,B,C,D,E\n"                               // an empty text: 6 pieces
      ",A,B,C,D,E,F\n"                               // leading comma: 6 pieces
      "1,A,B,C,D,E,F,G\n"                            // 8 pieces
      "\n"
      "name,ONE,UN,EINS,UNO,UNO,EEN",  // entry 1, last line without an end
      f);
  fclose(f);
  // The table is emptied first so the count below holds only what this read added.
  LanguageTable.Dim(0);
  ASSERT_TRUE(ReadLanguageFile());
  // Only the first and last lines qualify.
  ASSERT_EQ(LanguageTable.dim0, 2);
  CurrentLanguage = 0;
  EXPECT_STREQ(GameText(0).CStr(), "PLAY");
  CurrentLanguage = 5;
  EXPECT_STREQ(GameText(0).CStr(), "SPELEN");
  EXPECT_STREQ(GameText(1).CStr(), "EEN");
  CurrentLanguage = 2;
  EXPECT_STREQ(GameText(1).CStr(), "EINS");
  // CurrentLanguage is global, so it is set back for the tests that follow.
  CurrentLanguage = 0;
}

TEST_F(LanguageTest, MissingFileIsReportedAndAddsNothing) {
  LanguageTable.Dim(0);
  EXPECT_FALSE(ReadLanguageFile());
  EXPECT_EQ(LanguageTable.dim0, 0);
  // An index into the empty table ends the process with exit code 0 after printing 9 on a line of
  // its own.
  EXPECT_EXIT((PrepareToDie(), GameText(14)), testing::ExitedWithCode(0), "\n9\n");
}

TEST_F(LanguageTest, AFolderNamedLikeTheTableAddsNothing) {
  ASSERT_EQ(mkdir("lang.dat", 0700), 0);
  LanguageTable.Dim(0);
  // Stdout is captured to keep the read's failure message out of the test output.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ReadLanguageFile());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(LanguageTable.dim0, 0);
}

// The three flags go to ApplyControls in this order.
struct Device {
  bool gp2x, desktop, pocket;
};
constexpr Device kConsole{true, false, false};
constexpr Device kDesktop{false, true, false};
constexpr Device kPocket{false, false, true};

// Takes the state by value, so each call updates and returns a copy.
ControlsState Apply(ControlsState s, const ControlReadings& in, Device d) {
  ApplyControls(s, in, d.gp2x, d.desktop, d.pocket);
  return s;
}

TEST(ControlsTest, HoldCountersTellANewPressFromAHeldOne) {
  ControlsState s;
  ControlReadings in;
  in.padCount = 1;
  // A worked trace: press gives 1, held frames give 2, release gives 0, and a new press starts
  // again at 1.
  const double pressed[] = {1, 1, 1, 1, 0, 1};
  const double expected[] = {1, 2, 2, 2, 0, 1};
  for (int f = 0; f < 6; ++f) {
    in.padButton[0] = pressed[f];  // button 1 on the console
    in.stickY = -0.5 * pressed[f];
    in.pointerButton2 = pressed[f];
    s = Apply(s, in, kConsole);
    EXPECT_EQ(s.hold[0], expected[f]) << f;
    EXPECT_EQ(s.holdY, expected[f]) << "negative values count as pressed";
    EXPECT_EQ(s.pointerHold2, expected[f]);
    // Button 2 is never pressed, so its counter stays 0.
    EXPECT_EQ(s.hold[1], 0);
  }
}

TEST(ControlsTest, PadButtonsFollowThePlatformsTable) {
  for (int b = 0; b < 10; ++b) {
    ControlReadings in;
    in.padCount = 1;
    // Each table maps logical button b to the raw pad index that feeds it. The console table is
    // used with the gp2x flag, the other with all flags clear.
    in.padButton[kPadButtonsConsole[b]] = 1;
    ControlsState console = Apply({}, in, kConsole);
    ControlReadings other;
    other.padCount = 1;
    other.padButton[kPadButtonsOther[b]] = 1;
    ControlsState elsewhere = Apply({}, other, Device{false, false, false});
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(console.button[i], i == b ? 1 : 0) << b << " " << i;
      EXPECT_EQ(elsewhere.button[i], i == b ? 1 : 0) << b << " " << i;
    }
  }
  EXPECT_EQ(kPadButtonsConsole[4], 9);
  EXPECT_EQ(kPadButtonsOther[6], 11);
}

TEST(ControlsTest, ArrowKeysStandInForTheStickInsideItsDeadZone) {
  // At ±0.1 the stick is inside the dead zone and arrow keys give ±1. At 0.11 or 0.5 the stick
  // value wins. With both keys held, Right beats Left and Down beats Up.
  const struct {
    double stickX, stickY;
    int keys[2];
    double moveX, moveY;
  } cases[] = {
      {0.1, 0, {kKeyRight, 0}, 1, 0},      {0.11, 0, {kKeyLeft, 0}, 0.11, 0}, {-0.1, 0, {kKeyLeft, 0}, -1, 0},
      {0, 0, {kKeyLeft, kKeyRight}, 1, 0}, {0, 0, {kKeyUp, kKeyDown}, 0, 1},  {0, -0.1, {kKeyUp, 0}, 0, -1},
      {0, 0.5, {kKeyUp, 0}, 0, 0.5},
  };
  for (const auto& c : cases) {
    ControlReadings in;
    in.padCount = 1;
    in.stickX = c.stickX;
    in.stickY = c.stickY;
    for (int k : c.keys) in.key[k] = k != 0;
    in.key[0] = false;
    const ControlsState s = Apply({}, in, kConsole);
    EXPECT_EQ(s.moveX, c.moveX) << c.stickX << "," << c.stickY;
    EXPECT_EQ(s.moveY, c.moveY) << c.stickX << "," << c.stickY;
  }
}

// On the desktop, Space and Enter give button 6, Z gives button 0, and the pointer is halved
// (600,400 → 300,200).
TEST(ControlsTest, DesktopAddsKeysAndHalvesThePointer) {
  ControlReadings in;
  in.padCount = 1;
  in.key[kKeySpace] = true;
  in.key[kKeyZ] = true;
  in.pointerX = 600;
  in.pointerY = 400;
  ControlsState s = Apply({}, in, kDesktop);
  EXPECT_EQ(s.button[6], 1);
  EXPECT_EQ(s.button[0], 1);
  EXPECT_EQ(s.pointerX, 300);
  EXPECT_EQ(s.pointerY, 200);
  in.key[kKeySpace] = false;
  in.key[kKeyEnter] = true;
  EXPECT_EQ(Apply({}, in, kDesktop).button[6], 1);
  EXPECT_EQ(Apply({}, in, kConsole).button[6], 0) << "keys count on the desktop only";
  EXPECT_EQ(Apply({}, in, kConsole).pointerX, 600);
}

// With no pad, the stick and pad buttons are ignored and buttons held from the last frame drop to
// 0. Only the arrow keys move.
TEST(ControlsTest, WithoutAPadOnlyTheArrowsMove) {
  ControlReadings in;
  in.padCount = 0;
  in.stickX = 0.9;
  in.padButton[0] = 1;
  in.key[kKeyDown] = true;
  ControlsState held;
  for (double& b : held.button) b = 1;
  const ControlsState s = Apply(held, in, kConsole);
  EXPECT_EQ(s.moveX, 0);
  EXPECT_EQ(s.moveY, 1);
  for (double b : s.button) EXPECT_EQ(b, 0);
}

// The pocket device takes Enter as button 0 and the arrows for movement, ignoring the stick and
// pad button 1.
TEST(ControlsTest, PocketReadsEnterAndTheArrowsOnly) {
  ControlReadings in;
  in.padCount = 1;
  in.stickX = 0.9;
  in.stickY = 0.9;
  in.padButton[1] = 1;
  in.key[kKeyEnter] = true;
  in.key[kKeyLeft] = true;
  const ControlsState s = Apply({}, in, kPocket);
  EXPECT_EQ(s.button[0], 1);
  EXPECT_EQ(s.button[1], 0);
  EXPECT_EQ(s.moveX, -1);
  EXPECT_EQ(s.moveY, 0);
}

}  // namespace
