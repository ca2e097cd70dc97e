// The stand-in's button device and touchscreen driven by an input script,
// the checks on the script, and the device files themselves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ScriptedInput.h"
#include "platform/ConsoleRegisters.h"
#include "platform/Input.h"
#include "platform/SystemPaths.h"

namespace {

// The four bytes are read little-endian. Because b starts zeroed, a short read fails the
// expectation and leaves the missing bytes as 0 in the mask.
uint32_t ReadMask(int fd) {
  uint8_t b[4] = {};
  EXPECT_EQ(platform::ReadInputDevice(fd, b, 4), 4);
  return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

// A touch sample holds pressure, x and y, each as two little-endian bytes and in that order,
// although the script gives them as x, y, pressure.
struct Touch {
  unsigned pressure, x, y;
  bool operator==(const Touch& o) const { return pressure == o.pressure && x == o.x && y == o.y; }
};

// Filling the buffer with 0xAA first means any of bytes 6 to 15 that the device does not write as
// zero fails the check.
Touch ReadSample(int fd) {
  uint8_t b[16];
  memset(b, 0xAA, sizeof b);
  EXPECT_EQ(platform::ReadInputDevice(fd, b, 16), 16);
  for (int i = 6; i < 16; ++i) EXPECT_EQ(b[i], 0) << "unused byte " << i;
  return {unsigned(b[0] | b[1] << 8), unsigned(b[2] | b[3] << 8), unsigned(b[4] | b[5] << 8)};
}

// Opens both devices for each test. TearDown passes nullptr to UseInputScript so the next test
// does not inherit this test's script.
class InputScript : public testing::Test {
 protected:
  void SetUp() override {
    buttons_ = platform::OpenButtonDevice();
    touch_ = platform::OpenTouchDevice();
    // A descriptor of 3 or more cannot be stdin, stdout or stderr.
    ASSERT_GE(buttons_, 3);
    ASSERT_GE(touch_, 3);
  }
  void TearDown() override {
    platform::CloseInputDevice(buttons_);
    platform::CloseInputDevice(touch_);
    platform::UseInputScript(nullptr);
  }
  int buttons_ = -1, touch_ = -1;
};

// The n-th read sees the script's state at millisecond n. Blank lines, # comments, extra spaces,
// tabs and a CRLF ending are all accepted.
TEST_F(InputScript, ButtonEventsApplyFromTheirMillisecond) {
  UseScript(
      "# held buttons over time\n"
      "\n"
      "0 buttons none\n"
      "2   buttons\tup+a   # names joined by '+'\n"
      "4 buttons 0x40000\n"
      "4 buttons downright+start  # the later line of one time wins\n"
      "7 buttons none\r\n");
  // At read 2, "up+a" gives 0x1 | 0x1000 = 0x1001. At 4, the second line for that time replaces
  // 0x40000 with downright+start, 0x120. The value holds until the "none" at 7.
  const uint32_t want[] = {0, 0x1001, 0x1001, 0x120, 0x120, 0x120, 0, 0};
  for (int ms = 1; ms <= 8; ++ms) EXPECT_EQ(ReadMask(buttons_), want[ms - 1]) << "at " << ms;
}

// Each name of the script format reads the button of that name: the names
// follow the buttons, not the order the buttons are declared in.
TEST_F(InputScript, EachButtonNameReadsItsOwnButton) {
  using B = console::Button;
  const struct {
    const char* name;
    B button;
  } names[] = {
      {"up", B::kUp},       {"upleft", B::kUpLeft},
      {"left", B::kLeft},   {"downleft", B::kDownLeft},
      {"down", B::kDown},   {"downright", B::kDownRight},
      {"right", B::kRight}, {"upright", B::kUpRight},
      {"start", B::kStart}, {"select", B::kSelect},
      {"l", B::kL},         {"r", B::kR},
      {"a", B::kA},         {"b", B::kB},
      {"x", B::kX},         {"y", B::kY},
      {"volup", B::kVolUp}, {"voldown", B::kVolDown},
      {"click", B::kClick},
  };
  // Name i is set at millisecond i + 1, so read i + 1 sees that button alone.
  std::string script;
  for (size_t i = 0; i < std::size(names); ++i)
    script += std::to_string(i + 1) + " buttons " + names[i].name + "\n";
  UseScript(script);
  for (const auto& n : names) EXPECT_EQ(ReadMask(buttons_), console::MaskOf(n.button)) << n.name;
}

// A release keeps the last x and y and drops the pressure to 0. x = 65535 is the largest accepted
// touch value.
TEST_F(InputScript, TouchEventsGiveSamplesAndReleaseKeepsThePlace) {
  UseScript(
      "1 touch 10 20 300\n"
      "3 release\n"
      "5 touch 65535 0 1\n");
  const Touch want[] = {{300, 10, 20}, {300, 10, 20}, {0, 10, 20}, {0, 10, 20}, {1, 65535, 0}};
  for (int ms = 1; ms <= 5; ++ms) EXPECT_EQ(ReadSample(touch_), want[ms - 1]) << "at " << ms;
}

// The mask is stored little-endian, so a two-byte read gives 1 and 2, and b[2] keeps its 0 because
// bytes past the requested count are not written.
TEST_F(InputScript, ShortReadsGiveTheLeadingBytes) {
  UseScript("0 buttons 0x04030201\n");
  uint8_t b[4] = {};
  EXPECT_EQ(platform::ReadInputDevice(buttons_, b, 2), 2);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 2);
  EXPECT_EQ(b[2], 0);
}

TEST_F(InputScript, MalformedLinesEndTheRunWithTheirNumber) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"0 buttons none\n5 jump\n", "line 2: \"jump\" is no event"},
      {"1 buttons up+fly\n",
       "line 1: \"fly\" is no button \\(names: up upleft left downleft down downright right upright start "
       "select l r a "
       "b x y volup voldown click, or none, or a 0x mask\\)"},
      {"1 buttons 12\n", "line 1: \"12\" is no button"},
      {"1 buttons up+\n", "line 1: \"\" is no button"},
      {"1 buttons 0x1FFFFFFFF\n", "line 1: \"0x1FFFFFFFF\" is not a mask"},
      {"1 buttons 0xG\n", "line 1: \"0xG\" is not a mask"},
      {"5 buttons up\n\n# c\n3 buttons none\n", "line 4: time 3 is earlier than the line before"},
      {"-1 buttons up\n", "line 1: \"-1\" is not a time"},
      {"1.5 buttons up\n", "line 1: \"1.5\" is not a time"},
      {"buttons up\n", "line 1: \"buttons\" is not a time"},
      {"2\n", "line 1: no event after the time"},
      {"2 buttons\n", "line 1: buttons is missing a value"},
      {"2 touch 1 2\n", "line 1: touch is missing a value"},
      {"2 touch 1 2 3 4\n", "line 1: \"4\" is one word too many"},
      {"2 touch 1 70000 3\n", "line 1: \"70000\" is not a touch value 0 to 65535"},
      {"2 touch 1 -2 3\n", "line 1: \"-2\" is not a touch value"},
      {"2 release now\n", "line 1: \"now\" is one word too many"},
  };
  for (auto c : cases) {
    std::string path = WriteInputScript(c.text);
    EXPECT_EXIT(platform::UseInputScript(path.c_str()), testing::ExitedWithCode(2),
                "korvex: input script .*input-script.txt: " + std::string(c.message))
        << c.text;
  }
  EXPECT_EXIT(platform::UseInputScript("/nonexistent/script"), testing::ExitedWithCode(2),
              "input script /nonexistent/script: cannot be read");
}

// A closed descriptor reads -1, and so does descriptor 0, which was never opened as a device.
// Closing 0 must leave it open, as fcntl confirms.
TEST(InputDevices, DescriptorsAreNeverStandardStreamsAndOnlyOpenOnesRead) {
  int b = platform::OpenButtonDevice();
  ASSERT_GE(b, 3);
  uint8_t bytes[16];
  EXPECT_EQ(platform::ReadInputDevice(b, bytes, 4), 4);
  platform::CloseInputDevice(b);
  EXPECT_EQ(platform::ReadInputDevice(b, bytes, 4), -1);
  EXPECT_EQ(platform::ReadInputDevice(0, bytes, 4), -1);
  platform::CloseInputDevice(0);  // not one of ours: left alone
  EXPECT_NE(fcntl(0, F_GETFD), -1);
}

TEST(InputDevices, MissingDevicesFailToOpen) {
  // KORVEX_FAIL_DEVICE lists device paths, comma-separated, whose opening fails. It is unset
  // afterwards so later opens in this process succeed.
  setenv("KORVEX_FAIL_DEVICE", "/dev/GPIO,/dev/touchscreen/wm97xx", 1);
  EXPECT_EQ(platform::OpenButtonDevice(), -1);
  EXPECT_EQ(platform::OpenTouchDevice(), -1);
  unsetenv("KORVEX_FAIL_DEVICE");
}

// Reads the whole file, or gives an empty string if the file cannot be opened.
std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each block runs in a new process, so the "provide once" state starts fresh. The first block
// checks that a removed calibration is not written again by a later open. The second checks that a
// file already present is left as it is.
TEST(InputDevices, TouchscreenProvidesACalibrationOnceAndKeepsAnExistingOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // fresh processes
  EXPECT_EXIT(
      {
        int fd = platform::OpenTouchDevice();
        bool ok = fd >= 3 && ReadText(platform::HostPath("/etc/pointercal")) == "1 0 0 0 1 0 1\n";
        unlink(platform::HostPath("/etc/pointercal").c_str());
        platform::OpenTouchDevice();  // provided once only: a removed file stays away
        ok = ok && access(platform::HostPath("/etc/pointercal").c_str(), F_OK) != 0;
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        std::string path = platform::HostPath("/etc/pointercal");
        FILE* f = fopen(path.c_str(), "w");
        fputs("5 0 0 0 5 0 1\n", f);
        fclose(f);
        platform::OpenTouchDevice();
        exit(ReadText(path) == "5 0 0 0 5 0 1\n" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Runs in a child process. The script named by KORVEX_INPUT_SCRIPT is loaded at the first open, so
// "0 touch 7 8 9" reads back as pressure 9 at x 7, y 8.
int ReadsTheScriptOfTheSetting() {
  setenv("KORVEX_INPUT_SCRIPT", WriteInputScript("0 buttons a\n0 touch 7 8 9\n").c_str(), 1);
  int b = platform::OpenButtonDevice();
  int t = platform::OpenTouchDevice();
  return ReadMask(b) == 0x1000 && ReadSample(t) == Touch{9, 7, 8} ? 0 : 1;
}

// Without a script setting, the buttons read 0 and the touchscreen reports no pressure.
int HoldsNothingHeadless() {
  unsetenv("KORVEX_INPUT_SCRIPT");
  int b = platform::OpenButtonDevice();
  int t = platform::OpenTouchDevice();
  return ReadMask(b) == 0 && ReadSample(t).pressure == 0 ? 0 : 1;
}

TEST(InputDevices, ScriptSettingIsLoadedAtTheFirstOpenAndHeadlessHoldsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // fresh processes
  EXPECT_EXIT(exit(ReadsTheScriptOfTheSetting()), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        setenv("KORVEX_INPUT_SCRIPT", WriteInputScript("0 buttons a\n3 bogus\n").c_str(), 1);
        platform::OpenTouchDevice();
        exit(0);
      },
      testing::ExitedWithCode(2), "line 2: \"bogus\" is no event");
  EXPECT_EXIT(exit(HoldsNothingHeadless()), testing::ExitedWithCode(0), "");
}

}  // namespace
