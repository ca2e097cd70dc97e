// The input device: pad state from the button mask, emulated keys and their
// characters, touch readings with averaging and calibration, and the devices
// missing or not opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "input_fixture.h"

namespace {

// The mask bit of each of the 11 pad buttons, in button order: button i is pressed by bit
// kButtonBits[i].
constexpr int kButtonBits[11] = {12, 13, 14, 15, 18, 8, 9, 17, 16, 10, 11};

// When direction bits conflict, up and right each win over up-right, and all three together centre
// the stick. Bits 10 and 11 drive rx, and bits 16 and 17 drive rz.
TEST_F(InputTest, PadStateFromTheButtonMask) {
  struct {
    uint32_t mask;
    int x, y, rx, rz;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {1u << 0 | 1u << 7, 0, -32767, 0, 0},  // up with up-right: up
      {1u << 6 | 1u << 7, 32767, 0, 0, 0},   // right with up-right: right
      {1u << 0 | 1u << 6 | 1u << 7, 0, 0, 0, 0},
      {1u << 7, 32767, -32767, 0, 0},
      {1u << 1, -32767, -32767, 0, 0},
      {1u << 3, -32767, 32767, 0, 0},
      {1u << 5, 32767, 32767, 0, 0},
      {1u << 2, -32767, 0, 0, 0},
      {1u << 4, 0, 32767, 0, 0},
      {1u << 10 | 1u << 11, 0, 0, 0, 0},
      {1u << 11, 0, 0, 32767, 0},
      {1u << 10, 0, 0, -32767, 0},
      {1u << 16, 0, 0, 0, -32767},
      {1u << 17, 0, 0, 0, 32767},
      {0xFFF80000u, 0, 0, 0, 0},  // bits the console does not use
  };
  for (auto c : cases) {
    in().buttonMask = c.mask;
    PadState p;
    // Filling the state with 0x55 makes any field that GetPadState does not write show up as
    // wrong.
    memset(&p, 0x55, sizeof p);
    // Pad number 3 is accepted and reads the same single pad.
    EXPECT_EQ(in().GetPadState(&p, 3), 1);
    EXPECT_EQ(p.x, c.x) << std::hex << c.mask;
    EXPECT_EQ(p.y, c.y) << std::hex << c.mask;
    EXPECT_EQ(p.rx, c.rx) << std::hex << c.mask;
    EXPECT_EQ(p.rz, c.rz) << std::hex << c.mask;
    EXPECT_EQ(p.z | p.ry | p.slider[0] | p.slider[1], 0);
    for (int32_t h : p.hat) EXPECT_EQ(h, kHatCentred);
  }
  // Each button bit alone presses exactly one button, the one at its index in kButtonBits.
  for (int i = 0; i < 11; ++i) {
    in().buttonMask = 1u << kButtonBits[i];
    PadState p;
    in().GetPadState(&p, 0);
    for (int b = 0; b < 32; ++b) EXPECT_EQ(p.button[b], b == i) << "bit " << kButtonBits[i];
  }
  in().buttonMask = 0xFFFFFFFFu;
  PadState p;
  in().GetPadState(&p, 0);
  // With every bit set, exactly the first 11 of the 32 buttons are pressed.
  for (int b = 0; b < 32; ++b) EXPECT_EQ(p.button[b], b < 11) << b;
}

TEST_F(InputTest, EmulatedKeysFollowThePadControls) {
  struct {
    int code;
    uint32_t mask;
  } keys[] = {
      {1, 0x30000},    {15, 1u << 9},  {17, 1u << 15}, {28, 1u << 8},  {29, 1u << 14},
      {30, 1u << 12},  {31, 1u << 14}, {32, 1u << 13}, {42, 1u << 10}, {44, 1u << 12},
      {45, 1u << 13},  {54, 1u << 11}, {57, 1u << 18}, {58, 1u << 15}, {200, 1u << 0},
      {201, 1u << 16}, {203, 1u << 2}, {205, 1u << 6}, {208, 1u << 4}, {209, 1u << 17},
  };
  for (auto k : keys) {
    in().buttonMask = k.mask;
    EXPECT_TRUE(in().IsKeyActive(k.code)) << k.code;
    in().buttonMask = 0;
    EXPECT_FALSE(in().IsKeyActive(k.code)) << k.code;
  }
  in().buttonMask = 1u << 16;  // one half of the exit combination
  EXPECT_FALSE(in().IsKeyActive(1));
  in().buttonMask = 0xFFFFFFFFu;
  // With all bits set, every mapped key is active. The only exceptions are the four stick
  // directions, because opposite direction bits cancel to centre. No unmapped code is active.
  for (int code = 0; code < 256; ++code) {
    bool mapped = false;
    for (auto k : keys) mapped = mapped || k.code == code;
    bool stick = code == 200 || code == 203 || code == 205 || code == 208;  // all bits: centred
    EXPECT_EQ(in().IsKeyActive(code), mapped && !stick) << code;
  }
}

TEST(KeyCodeToChar, CharactersOfScanCodes) {
  struct {
    int code, character;
  } cases[] = {{14, 8},    {28, 10},   {156, 10}, {29, 0},   {42, 0},  {54, 0},  {56, 0},
               {58, 0},    {69, 0},    {221, 0},  {30, 0},   {1, 0},   {57, 57}, {32, 32},
               {200, 200}, {209, 209}, {270, 0},  {321, 65}, {-1, 255}};
  // Enter (28 and 156) gives 10 and 14 gives 8. Shift, control and similar codes give 0. Space
  // (57), 32 and the arrow codes come back unchanged.
  for (auto c : cases) EXPECT_EQ(key_code_to_char(c.code), c.character) << c.code;
}

TEST_F(InputTest, KeyCharactersComeOnceWhileHeld) {
  // Each ReadKeyChar takes one read, one millisecond. Start gives Enter at 1, nothing while held
  // at 2 and 3 or after the release at 4, and Enter again once pressed anew at 5.
  UseScript("0 buttons start\n4 buttons none\n5 buttons start\n");
  const int want[] = {10, 0, 0, 0, 10};
  for (int ms = 1; ms <= 5; ++ms) EXPECT_EQ(in().ReadKeyChar(), want[ms - 1]) << "at " << ms;

  struct {
    const char* buttons;
    int character;
  } held[] = {{"a+b", 32},         {"volup+voldown", 201}, {"x", 0},        {"select+l+r", 0},
              {"right+click", 57}, {"left", 203},          {"voldown", 209}};
  for (auto h : held) {
    UseScript(std::string("0 buttons ") + h.buttons + "\n");
    lastKeyChar = 0;
    EXPECT_EQ(in().ReadKeyChar(), h.character) << h.buttons;
    EXPECT_EQ(lastKeyChar, h.character);
  }
}

// Either shoulder button types a letter in upper case; nothing else changes.
TEST(PadKeyCase, EitherShoulderButtonMakesALetterUpperCase) {
  const struct {
    int c;
    bool l, r;
    int typed;
  } cases[] = {{'a', true, false, 'A'},  {'z', false, true, 'Z'}, {'m', true, true, 'M'},
               {'m', false, false, 'm'}, {'A', true, false, 'A'}, {'`', true, true, '`'},
               {'{', true, true, '{'},   {44, false, true, 44},   {0, true, true, 0}};
  for (const auto& k : cases) {
    // Zero-initialised, so only the two shoulder buttons differ between cases.
    PadState pad = {};
    pad.button[kPadL] = k.l;
    pad.button[kPadR] = k.r;
    EXPECT_EQ(PadKeyCase(k.c, pad), k.typed) << k.c << (k.l ? " with L" : "") << (k.r ? " with R" : "");
  }
}

struct Reading {
  int result;
  PointerState r;
};

// The result is filled with 0x55 first, so fields that ReadTouch leaves unset show up as wrong.
Reading Touch(InputDevice& in) {
  Reading t;
  memset(&t.r, 0x55, sizeof t.r);
  t.result = in.ReadTouch(&t.r);
  return t;
}

TEST_F(InputTest, TouchAveragesUpToNineSamplesAndMovesThePointer) {
  // Reads at 1 to 9: two samples, a lifted one (skipped), then six alike.
  UseScript("1 touch 10 20 5\n2 touch 12 22 5\n3 release\n4 touch 14 30 5\n19 release\n");
  Reading t = Touch(in());
  ASSERT_EQ(t.result, 1);
  EXPECT_EQ(t.r.button[0], 1);
  EXPECT_EQ(t.r.button[1] | t.r.button[2] | t.r.dz, 0);
  // Eight samples are kept, with the release skipped: x sums to 10 + 12 + 6 × 14 = 106 and y to 20
  // + 22 + 6 × 30 = 222. The division truncates, and the deltas are measured from a pointer at
  // 0,0.
  EXPECT_EQ(t.r.dx, 13);  // 106 / 8 = 13.25
  EXPECT_EQ(t.r.dy, 27);  // 222 / 8 = 27.75
  EXPECT_EQ(in().pointerX, 13);
  EXPECT_EQ(in().pointerY, 27);

  t = Touch(in());  // reads 10 to 18
  // Nine samples of 14,30 are averaged, then taken from the pointer at 13,27.
  EXPECT_EQ(t.r.dx, 1);
  EXPECT_EQ(t.r.dy, 3);
  EXPECT_TRUE(in().pointerX == 14 && in().pointerY == 30);

  t = Touch(in());  // lifted at 19: one read, no movement
  // A lifted touch still succeeds. It only reports no button and no movement.
  EXPECT_EQ(t.result, 1);
  EXPECT_EQ(t.r.button[0] | t.r.dx | t.r.dy, 0);
  EXPECT_TRUE(in().pointerX == 14 && in().pointerY == 30);
  EXPECT_FALSE(in().IsTouchPressed());
}

TEST_F(InputTest, TouchesOutsideTheConsoleScreenAreNotAccepted) {
  struct {
    int x, y;
    bool accepted;
  } cases[] = {{319, 239, true}, {0, 0, true}, {320, 10, false}, {10, 240, false}};
  for (auto c : cases) {
    UseScript("0 touch " + std::to_string(c.x) + " " + std::to_string(c.y) + " 1\n");
    in().pointerX = in().pointerY = 77;
    Reading t = Touch(in());
    // A touch outside 320 × 240 is still a successful read, but it presses nothing and leaves the
    // pointer where it was.
    EXPECT_EQ(t.result, 1);
    EXPECT_EQ(t.r.button[0], c.accepted) << c.x << "," << c.y;
    EXPECT_EQ(in().pointerX, c.accepted ? c.x : 77);
    EXPECT_EQ(in().pointerY, c.accepted ? c.y : 77);
  }
}

TEST_F(InputTest, CalibrationFromThePointercalFile) {
  struct {
    const char* file;  // null: no file
    int rawX, rawY;
    bool accepted;
    int x, y;
  } cases[] = {
      {nullptr, 1000, 2000, true, 71, 117},  // built in
      {"1 0 0 0 1 0 1\n", 10, 20, true, 10, 20},
      {"2  0   0 0 2 0 1", 10, 20, true, 20, 40},                // runs of blanks
      {"1 0 -1 0 1 0 65536", 0, 5, false, 0, 0},                 // -1 / 65536 floors to -1
      {"1 0 -1 0 1 0 65535", 0, 5, true, 0, 0},                  // -1 / 65535 truncates to 0
      {"6553 0 0", 1000, 2000, true, 99, 117},                   // the rest built in
      {"65536 0 0 0 65536 0 65536", 1000, 2000, true, 71, 117},  // would overflow: refused
      {"1 0 0 0 1 0 0", 1000, 2000, true, 71, 117},              // no divisor: refused
      {"99999999999 0 0 0 1 0 1", 1000, 2000, true, 71, 117},    // no 32-bit number: refused
      {"1 0 2147483647 0 1 0 1", 1000, 2000, true, 71, 117},     // c + a * 65535 overflows
  };
  for (auto c : cases) {
    if (c.file) {
      WritePointercal(c.file);
    } else {
      unlink(platform::HostPath("/etc/pointercal").c_str());
    }
    // A refused file leaves the calibration as it was, so each case starts again from the built-in
    // one.
    touchCalibration = kBuiltInCalibration;
    in().Close();
    // The file is read when the device opens, so the device is reopened after each change to it.
    in().Open();
    UseScript("0 touch " + std::to_string(c.rawX) + " " + std::to_string(c.rawY) + " 1\n");
    in().pointerX = in().pointerY = -5;
    Reading t = Touch(in());
    EXPECT_EQ(t.r.button[0], c.accepted) << (c.file ? c.file : "no file");
    if (c.accepted) {
      EXPECT_EQ(in().pointerX, c.x) << (c.file ? c.file : "no file");
      EXPECT_EQ(in().pointerY, c.y) << (c.file ? c.file : "no file");
    }
  }
  // Only the first 200 bytes are read: a seventh number beyond them is not.
  WritePointercal(("1 0 0 0 1 0" + std::string(195, ' ') + "7").c_str());
  touchCalibration = kBuiltInCalibration;
  in().Close();
  in().Open();
  // The first six numbers are read, so a becomes 1, while s, the seventh number, reads 65536
  // rather than 7.
  EXPECT_EQ(touchCalibration.s, 65536);
  EXPECT_EQ(touchCalibration.a, 1);
}

TEST_F(InputTest, MissingDevicesAreReportedAndReadAsNothing) {
  setenv("KORVEX_FAIL_DEVICE", "/dev/GPIO,/dev/touchscreen/wm97xx", 1);
  touchCalibration = kBuiltInCalibration;
  UseScript("0 buttons a\n0 touch 5 5 5\n");
  InputDevice device;
  testing::internal::CaptureStdout();
  device.Open();
  device.ReadButtons();
  EXPECT_EQ(device.ReadKeyChar(), 0);
  Reading t = Touch(device);
  // Both failed devices are reported when the device opens. The reads that follow each print a
  // read error rather than failing silently.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "GPIO device not present\nwm97xx device not present\n\nGPIO READ ERROR\nGPIO READ ERROR\n");
  unsetenv("KORVEX_FAIL_DEVICE");
  EXPECT_EQ(device.buttonMask, 0u);
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.r.button[0] | t.r.dx | t.r.dy | t.r.dz, 0);
  // The calibration file is read only when a touchscreen opens.
  EXPECT_EQ(touchCalibration.a, kBuiltInCalibration.a);  // not read without a touchscreen
  EXPECT_EQ(device.GetPadCount(), 1);
}

TEST_F(InputTest, AnUnopenedDeviceNeverReadsStandardInput) {
  int pipeFds[2];
  // The pipe takes the place of standard input, holding bytes that a read would take.
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "\xFF\xFF\xFF\xFF\x01\x00\x10\x00\x10\x00", 10), 10);
  int savedStdin = dup(0);
  dup2(pipeFds[0], 0);
  InputDevice device;
  testing::internal::CaptureStdout();
  // An unopened device holds descriptor numbers of 0, the number of standard input, so these reads
  // must not touch it.
  device.ReadButtons();
  Reading t = Touch(device);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "GPIO READ ERROR\n");
  EXPECT_EQ(device.buttonMask, 0u);
  EXPECT_EQ(t.result, 0);
  char left[16];
  // Non-blocking, so an emptied pipe would make read return at once instead of hanging the test.
  fcntl(0, F_SETFL, O_NONBLOCK);
  EXPECT_EQ(read(0, left, sizeof left), 10);  // all still there
  dup2(savedStdin, 0);
  close(savedStdin);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(InputTest, PadNameAndClose) {
  char name[8];
  InputDevice unopened;
  // The buffer is filled with 'x', so a name written without its terminator would show.
  memset(name, 'x', sizeof name);
  unopened.GetPadName(name, 0);
  EXPECT_STREQ(name, "");
  in().GetPadName(name, 0);
  EXPECT_STREQ(name, "GP2X");
  for (int pad : {1, -1}) {
    in().GetPadName(name, pad);
    EXPECT_STREQ(name, "") << pad;
  }
  int buttons = in().gpioFd, touch = in().touchFd;
  in().Close();
  // Close resets both descriptors to 0 and sets optionFlag to 1.
  EXPECT_EQ(in().gpioFd | in().touchFd, 0);
  EXPECT_EQ(in().optionFlag, 1);
  uint8_t bytes[16];
  // The old descriptors were closed, so reading them now fails.
  EXPECT_EQ(platform::ReadInputDevice(buttons, bytes, 4), -1);
  EXPECT_EQ(platform::ReadInputDevice(touch, bytes, 16), -1);
  in().Close();  // twice is harmless
}

}  // namespace
