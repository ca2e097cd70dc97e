// The pad, key and pointer commands, the wait loops and text entry, driven
// by scripted input on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx2d/InputCommands.h"
#include "gfx2d/TextEntry.h"
#include "input_fixture.h"
#include "platform/Clock.h"

namespace {

// Every command reads the mask already stored in in().buttonMask, so setting it is enough. The
// device reports the stick at ±32767 for these bits, and the expected values show the commands
// scaling that to ±1.
TEST_F(InputTest, PadCommandsScaleTheLastMask) {
  struct {
    uint32_t mask;
    double x, y, rx, rz;
    // stateX and stateY come from GETPADSTATE; button1 and button2 are its first two buttons, set
    // by mask bits 12 and 13.
    double stateX, stateY, button1, button2;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1u << 6, 1, 0, 0, 0, 1, 0, 0, 0},
      {1u << 1, -1, -1, 0, 0, -1, -1, 0, 0},
      {1u << 4 | 1u << 12, 0, 1, 0, 0, 0, 1, 1, 0},
      {1u << 11 | 1u << 13, 0, 0, 1, 0, 0, 0, 0, 1},
      {1u << 10 | 1u << 17, 0, 0, -1, 1, 0, 0, 0, 0},
  };
  for (auto c : cases) {
    in().buttonMask = c.mask;
    EXPECT_EQ(READPADX(0), c.x) << std::hex << c.mask;
    EXPECT_EQ(READPADY(7), c.y) << std::hex << c.mask;  // every pad number reads the pad
    EXPECT_EQ(READPADRX(0), c.rx) << std::hex << c.mask;
    EXPECT_EQ(READPADRZ(0), c.rz) << std::hex << c.mask;
    // Z, RY and both hat axes are expected to sum to 0 for every mask in the table.
    EXPECT_EQ(READPADZ(0) + READPADRY(0) + READPADHATX(0) + READPADHATY(0), 0);
    // The outputs start at 9, so any output GETPADSTATE leaves unwritten makes the check fail.
    double x = 9, y = 9, b1 = 9, b2 = 9;
    GETPADSTATE(x, y, b1, b2);
    EXPECT_TRUE(x == c.stateX && y == c.stateY && b1 == c.button1 && b2 == c.button2) << std::hex << c.mask;
  }
  in().buttonMask = 0xFFFFFFFFu;
  // With all bits set, numbers from 0 up to 10.9 truncate to one of the 11 buttons and read 1. The
  // value 11 and above, any negative value (even -0.5, which would truncate to 0) and NaN read 0.
  for (double b : {0.0, 10.0, 10.9}) EXPECT_EQ(READPADBUTTON(0, b), 1) << b;
  for (double b : {11.0, 31.0, 32.0, -1.0, -0.5, double(NAN)}) EXPECT_EQ(READPADBUTTON(0, b), 0) << b;
  EXPECT_EQ(QUERYPADCOUNT(), 1);
  EXPECT_STREQ(GETPADNAME(0).CStr(), "GP2X");
  EXPECT_STREQ(GETPADNAME(1).CStr(), "");
  SETPADOUTPUT(0, 1, 2, 3);
}

TEST_F(InputTest, TestKeyIsALevelAndReadKeyCharAnEdge) {
  UseScript("0 buttons right+start\n");
  // TESTKEY reports the level on every call, so three calls in a row while right is held all give
  // 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TESTKEY(205), 1) << i;
  EXPECT_STREQ(READKEYCHAR().CStr(), "\n");  // Enter comes before the arrow
  // A character is given once per press, so the second call gets nothing while start is still
  // held.
  EXPECT_STREQ(READKEYCHAR().CStr(), "");
  EXPECT_EQ(TESTKEY(284), 1);  // taken modulo 256: Enter
  // Fractions truncate, so 28.9 tests code 28.
  EXPECT_EQ(TESTKEY(28.9), 1);
  // Negative, huge and NaN codes read 0. Left (203) and code 30 are not held by this script.
  for (double code : {-5.0, 1e300, double(NAN), 203.0, 30.0}) EXPECT_EQ(TESTKEY(code), 0) << code;
  UseScript("0 buttons right\n");
  // lastKeyChar still holds the earlier character. Clearing it lets the held right arrow count as
  // a new press.
  lastKeyChar = 0;
  // 0xCD is 205: the right arrow's code is given back as its own character.
  EXPECT_STREQ(READKEYCHAR().CStr(), "\xCD");
  EXPECT_STREQ(READKEYCHAR().CStr(), "");
  EXPECT_EQ(TESTKEY(205), 1);
}

TEST_F(InputTest, PointerStateIsClampedToTheScreenAndStoredBack) {
  // The raw 500 is stored as given. Only GETPOINTERSTATE clamps it, to 0..319 and 0..239, and
  // writes the clamped values back.
  SETPOINTERPOSITION(500, -3);
  EXPECT_EQ(in().pointerX, 500);
  double x, y, b1, b2;
  GETPOINTERSTATE(x, y, b1, b2);
  EXPECT_TRUE(x == 319 && y == 0 && b1 == 0 && b2 == 0) << x << "," << y;
  EXPECT_TRUE(in().pointerX == 319 && in().pointerY == 0);
  const struct {
    double x, y, clampedX, clampedY;
  } edges[] = {{320, 240, 319, 239}, {319, 239, 319, 239}, {0, 0, 0, 0}, {-1, 1e12, 0, 239}};
  for (auto e : edges) {
    SETPOINTERPOSITION(e.x, e.y);
    GETPOINTERSTATE(x, y, b1, b2);
    EXPECT_TRUE(x == e.clampedX && y == e.clampedY) << e.x << "," << e.y << " gave " << x << "," << y;
  }

  UseScript("0 touch 50 60 9\n");
  GETPOINTERSTATE(x, y, b1, b2);
  // A touch in the script moves the pointer to the touched point and sets the first button.
  EXPECT_TRUE(x == 50 && y == 60 && b1 == 1 && b2 == 0) << x << "," << y;
}

TEST_F(InputTest, ReadPointerGivesOnePartOfAReading) {
  UseScript("0 touch 50 60 9\n");
  struct {
    double n, value;
  } reads[] = {{1, 60}, {0, 0}, {3, 1}, {4, 0}, {5, 0}, {2, 0}, {6, 0}, {-1, 0}, {NAN, 0}};
  // Each call takes a new reading and returns one part of it. The first read moves the pointer to
  // 50,60, so the next one sees no x movement. Parts 2 and 4 to 6, a negative part and NaN give 0.
  for (auto r : reads) EXPECT_EQ(READPOINTER(r.n), r.value) << r.n;  // in order: dx, dy move on
  UseScript("0 release\n");
  EXPECT_EQ(READPOINTER(3), 0);

  // The named device fails to open, so the reopened input has no touchscreen. The messages this
  // prints are captured and thrown away.
  setenv("KORVEX_FAIL_DEVICE", "/dev/touchscreen/wm97xx", 1);
  testing::internal::CaptureStdout();
  in().Close();
  in().Open();
  testing::internal::GetCapturedStdout();
  unsetenv("KORVEX_FAIL_DEVICE");
  UseScript("0 touch 10 20 9\n");
  EXPECT_EQ(READPOINTER(3), 0);
  // With no touchscreen the pointer is still set by hand, and 12.9 truncates to 12.
  SETPOINTERPOSITION(12.9, 30);
  double x, y, b1, b2;
  GETPOINTERSTATE(x, y, b1, b2);
  EXPECT_TRUE(x == 12 && y == 30 && b1 == 0) << x << "," << y;
}

// Milliseconds of the virtual clock that f takes: one per device read.
template <typename F>
double Elapsed(F f) {
  double start = platform::ClockMillis();
  f();
  return platform::ClockMillis() - start - 1;
}

TEST_F(InputTest, WaitForInputIsBoundedAndEndsOnAnyInput) {
  constexpr double kPass = 255;  // at least the key scan's reads a pass
  UseScript("100000 buttons a\n");
  double idle = Elapsed(WaitForInput);
  // The only input comes at 100000 ms, so the wait gives up on its own after 15 passes, each at
  // least kPass reads long.
  EXPECT_GT(idle, 15 * kPass);
  EXPECT_LT(idle, 16 * kPass);  // 15 passes, no more

  struct {
    const char* script;
    double by;  // the wait ends before this millisecond
  } cases[] = {
      {"0 buttons a\n", kPass},  // held from the start: the first pass
      {"0 buttons x\n", kPass},  // a key without a character is a key too
      {"0 buttons volup\n", kPass},
      {"1000 buttons b\n", 1000 + 2 * kPass},
      {"0 touch 5 5 5\n800 touch 9 5 5\n", 800 + 2 * kPass},  // the pointer moves
  };
  for (auto c : cases) {
    UseScript(c.script);
    EXPECT_LT(Elapsed(WaitForInput), c.by) << c.script;
  }
}

TEST_F(InputTest, WaitForInputEndsTheProgramOnTheExitCombination) {
  UseScript("0 buttons volup+voldown\n");
  exitComboEnabled = 0;
  // With the combination turned off, the held pair counts only as Escape and ends the wait.
  EXPECT_LT(Elapsed(WaitForInput), 255);  // Escape held
  exitComboEnabled = 1;
  // With the combination on, the process exits with code 0. EXPECT_EXIT runs the wait in a child
  // so the test goes on.
  EXPECT_EXIT(WaitForInput(), testing::ExitedWithCode(0), "");
}

TEST_F(InputTest, WaitKeyPressEndsOnAKeyWithACharacter) {
  UseScript("100 buttons x\n600 buttons x+start\n");
  double waited = Elapsed(WAITKEYPRESS);
  // From 100 ms x is held, but x gives no character. The wait lasts until start, which gives
  // Enter, appears at 600.
  EXPECT_GE(waited, 600);
  EXPECT_LT(waited, 600 + 2 * 255.0);
  EXPECT_EQ(TESTKEY(28), 1);  // ended while still held
}

TEST_F(InputTest, WaitPointerPressWaitsForTheNextTouch) {
  // The touch held from the start does not count: the wait ends only on the touch that begins at
  // 2000 after the release.
  UseScript("0 touch 50 60 9\n500 release\n2000 touch 70 80 9\n");
  double result = 0;
  double waited = Elapsed([&] { result = WAITPOINTERPRESS(); });
  EXPECT_EQ(result, 1);
  EXPECT_GE(waited, 2000);
  EXPECT_TRUE(in().pointerX == 70 && in().pointerY == 80);
}

// The frames text entry shows, as texts.
class RecordedScreen : public TextEntryScreen {
 public:
  void Open(const RuntimeString& text, float x, float y) override {
    opened = text.CStr();
    openX = x;
    openY = y;
  }
  void Show(const RuntimeString& text, int x, int y) override {
    shown.push_back(text.CStr());
    // The entry passes Show whole-number positions. The test checks them against showX and showY,
    // which are 12 and 30 while Open got 12.7 and 30.2.
    EXPECT_TRUE(x == showX && y == showY) << x << "," << y;
  }
  void Close() override { closed = true; }

  std::string opened;
  float openX = -1, openY = -1;
  int showX = 0, showY = 0;
  std::vector<std::string> shown;
  bool closed = false;
};

TEST_F(InputTest, TextEntryEditsWithThePadAndBlinksTheCursor) {
  // One frame a millisecond: a frame reads the buttons once.
  UseScript(
      "3 buttons b       # 32\n"
      "5 buttons none\n"
      "6 buttons a       # 44\n"
      "7 buttons click   # 57\n"
      "8 buttons none\n"
      "60 buttons start  # 10 ends\n");
  // The script's notes give each press's character: b adds a space, a a comma, click a 9, and
  // start the ending Enter.
  RecordedScreen screen;
  screen.showX = 12;
  screen.showY = 30;
  RuntimeString text;
  text = "ab";
  EditTextLine(text, 12.7, 30.2, screen);
  EXPECT_STREQ(text.CStr(), "ab ,9");
  EXPECT_EQ(screen.opened, "ab");
  EXPECT_TRUE(screen.openX == 12.7f && screen.openY == 30.2f);
  EXPECT_TRUE(screen.closed);
  ASSERT_EQ(screen.shown.size(), 59u);  // the frame of the ending character shows nothing
  EXPECT_EQ(screen.shown[2], "ab ");
  // The comma from a at 6 and the 9 from click at 7 are both in by frame 7.
  EXPECT_EQ(screen.shown[6], "ab ,9");
  // 21 frames without a new character show the cursor, 21 more hide it.
  EXPECT_EQ(screen.shown[22], "ab ,9");
  EXPECT_EQ(screen.shown[23], "ab ,9_");
  EXPECT_EQ(screen.shown[43], "ab ,9_");
  EXPECT_EQ(screen.shown[44], "ab ,9");
}

TEST_F(InputTest, NumberAndFileNameEntry) {
  UseScript(
      "1 buttons click\n2 buttons none\n3 buttons a\n4 buttons none\n5 buttons click\n"
      "6 buttons start\n");
  RecordedScreen screen;
  screen.showX = 4;
  screen.showY = 5;
  // The text "9,9" gives the number 9: the comma ends the number.
  EXPECT_EQ(EnterNumber(4, 5, screen), 9);  // "9,9"
  EXPECT_EQ(screen.shown.back(), "9,9");

  UseScript("0 buttons start\n");
  // The previous script ended on start, so lastKeyChar is cleared to let this held start count as
  // a new Enter.
  lastKeyChar = 0;
  RecordedScreen files;
  EXPECT_STREQ(EnterFileName(files).CStr(), "File:");
  EXPECT_TRUE(files.openX == 0 && files.openY == 100 && files.closed);
}

TEST_F(InputTest, OptionAndRuntimeFlags) {
  // Any nonzero value sets the flag to 1, even 0.5, which would truncate to 0.
  SETINPUTOPTION(0.5);
  EXPECT_EQ(in().optionFlag, 1);
  SETINPUTOPTION(0);
  EXPECT_EQ(in().optionFlag, 0);
  // A negative value also sets the flag to 1.
  SETRUNTIMEFLAG(-2);
  EXPECT_EQ(runtimeFlag, 1);
  SETRUNTIMEFLAG(0);
  EXPECT_EQ(runtimeFlag, 0);
  EXPECT_EQ(GetInputHandle(), 0);
}

}  // namespace
