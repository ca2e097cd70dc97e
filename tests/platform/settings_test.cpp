// Host settings: what the readers take, and the check that refuses a wrong
// setting with one line before the program starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "tests/ScratchFolder.h"

namespace {

const char* const kVariables[] = {"KORVEX_SCALE",        "KORVEX_CAPTURE_FRAMES", "KORVEX_CAPTURE_DIR",
                                  "KORVEX_FRAME_LOG",    "KORVEX_ROOT",           "KORVEX_VIRTUAL_CLOCK",
                                  "KORVEX_NET_BIND",     "KORVEX_SOUND_LOG",      "KORVEX_STATE_TRACE",
                                  "KORVEX_INPUT_SCRIPT", "KORVEX_LAST_FRAME",     "KORVEX_HEADLESS",
                                  "KORVEX_FAIL_DEVICE"};

void ClearSettings() {
  for (const char* v : kVariables) unsetenv(v);
}

TEST(Settings, FrameListsAndScales) {
  const struct {
    const char* text;
    bool right;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
  } lists[] = {
      {"0,5,10-20", true, {{0, 0}, {5, 5}, {10, 20}}},
      {"7-7", true, {{7, 7}}},
      {"all", true, {}},
      {"5-2", false, {}},
      {"1,,2", false, {{1, 1}}},
      {"1,", false, {}},
      {"-3", false, {}},
      {"4294967296", false, {}},
      {"all,3", false, {}},
      {"3 ", false, {}},
  };
  for (const auto& c : lists) {
    platform::FrameRanges frames;
    const char* rest = nullptr;
    EXPECT_EQ(platform::ReadFrameList(c.text, &frames, &rest), c.right) << c.text;
    EXPECT_EQ(frames.ranges, c.ranges) << c.text;
  }
  platform::FrameRanges frames;
  const char* rest;
  ASSERT_TRUE(platform::ReadFrameList("3,10-12", &frames, &rest));
  EXPECT_TRUE(frames.Has(11));
  EXPECT_FALSE(frames.Has(4));

  for (const char* wrong : {"abc", "0", "9", "2x", "-1", "", "1.5"}) {
    int scale = -1;
    EXPECT_FALSE(platform::ReadScale(wrong, &scale)) << wrong;
  }
  int scale = 0;
  EXPECT_TRUE(platform::ReadScale("8", &scale));
  EXPECT_EQ(scale, 8);
}

// Numbers are read by one rule: the whole text is decimal digits (with a
// fraction for the clock step), no blank, sign, exponent or other base.
TEST(Settings, ClockStepsAreReadLikeEveryOtherNumber) {
  const struct {
    const char* text;
    bool right;
    double step;
  } cases[] = {
      {"1", true, 1},      {"16.667", true, 16.667}, {"0.001", true, 0.001}, {"60000", true, 60000},
      {"007", true, 7},    {" 2", false, 0},         {"2 ", false, 0},       {"\t2", false, 0},
      {"+2", false, 0},    {"-2", false, 0},         {"1e3", false, 0},      {"0x10", false, 0},
      {".5", false, 0},    {"5.", false, 0},         {"inf", false, 0},      {"nan", false, 0},
      {"1.2.3", false, 0}, {"", false, 0},           {"60000.5", false, 0},  {"0.0001", false, 0},
  };
  for (const auto& c : cases) {
    double step = -1;
    EXPECT_EQ(platform::ReadClockStep(c.text, &step), c.right) << "\"" << c.text << "\"";
    if (c.right) {
      EXPECT_DOUBLE_EQ(step, c.step) << c.text;
    }
  }
}

// The fail switch names console devices the stand-in opens, and only those.
TEST(Settings, DeviceListsNameOnlyStandInDevices) {
  const struct {
    const char* text;
    bool right;
    std::vector<std::string> devices;
  } cases[] = {
      {"/dev/mmuhack", true, {"/dev/mmuhack"}},
      {"/dev/GPIO,/dev/touchscreen/wm97xx,/dev/mem",
       true,
       {"/dev/GPIO", "/dev/touchscreen/wm97xx", "/dev/mem"}},
      {"/dev/mmu", false, {}},
      {"mmuhack", false, {}},
      {"/dev/GPIO,", false, {"/dev/GPIO"}},
      {",/dev/GPIO", false, {}},
      {"/dev/GPIO, /dev/mem", false, {"/dev/GPIO"}},
      {"/dev/gpio", false, {}},
      {"yes", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> devices;
    EXPECT_EQ(platform::ReadDeviceList(c.text, &devices), c.right) << c.text;
    EXPECT_EQ(devices, c.devices) << c.text;
  }
}

// The README's table of host settings lists exactly the settings the
// program reads and checks.
TEST(Settings, ReadmeTableListsEverySettingRead) {
  FILE* f = fopen(README_PATH, "r");
  ASSERT_NE(f, nullptr) << README_PATH;
  std::set<std::string> listed;
  char line[4096];
  while (fgets(line, sizeof line, f)) {
    const char* row = "| `KORVEX_";
    if (strncmp(line, row, strlen(row)) != 0) continue;
    const char* name = line + 3;
    listed.insert(std::string(name, strcspn(name, "`")));
  }
  fclose(f);
  std::set<std::string> read;
  for (int i = 0; i < static_cast<int>(platform::Setting::kCount); ++i)
    read.insert(platform::SettingName(static_cast<platform::Setting>(i)));
  EXPECT_EQ(listed, read);
}

// Each wrong setting ends the check with status 2 and one line naming the
// variable, its value and what is accepted.
TEST(SettingsDeathTest, WrongSettingsEndTheProgramWithOneLine) {
  const std::string folder = MakeScratchFolder("korvex-settings"), file = folder + "/file";
  ASSERT_FALSE(folder.empty());
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  const std::string script = folder + "/script", badScript = folder + "/bad-script";
  for (auto [path, text] :
       {std::pair{script, "0 buttons a\n"}, std::pair{badScript, "0 buttons a\n5 jump\n"}}) {
    f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  }
  const std::string dangling = folder + "/dangling";
  ASSERT_EQ(symlink((folder + "/nowhere/root").c_str(), dangling.c_str()), 0);
  const struct {
    const char* variable;
    std::string value;
    std::string accepted;
    const char* shown = nullptr;  // the value as the line shows it, when not as given
  } cases[] = {
      {"KORVEX_SCALE", "abc", "a whole number from 1 to 8"},
      {"KORVEX_SCALE", "0", "a whole number from 1 to 8"},
      {"KORVEX_SCALE", "9", "a whole number from 1 to 8"},
      {"KORVEX_CAPTURE_FRAMES", "5-2", "\"all\" or frame numbers"},
      {"KORVEX_CAPTURE_DIR", folder + "/missing",
       "\\(No such file or directory\\): expected a folder that can be written"},
      {"KORVEX_CAPTURE_DIR", file, "\\(not a folder\\)"},
      {"KORVEX_FRAME_LOG", folder, "\\(a folder\\): expected a file that can be written"},
      {"KORVEX_FRAME_LOG", folder + "/missing/log", "No such file or directory"},
      {"KORVEX_SOUND_LOG", folder, "\\(a folder\\): expected a file that can be written"},
      {"KORVEX_STATE_TRACE", folder + "/missing/trace", "No such file or directory"},
      {"KORVEX_ROOT", file, "\\(not a folder\\): expected a folder"},
      {"KORVEX_ROOT", file + "/below", "not a folder"},
      // Nothing can be made there, though access() says yes to root.
      {"KORVEX_ROOT", "/proc/x",
       "\\(/proc/x cannot be made: /proc cannot be written: No such file or directory\\): expected a folder"},
      {"KORVEX_ROOT", "/proc/self/x", "\\(/proc/self/x cannot be made: /proc/self cannot be written: "},
      // A folder is not made through a link to nothing.
      {"KORVEX_ROOT", dangling, "\\(" + dangling + ": a link to nothing\\): expected a folder that can be"},
      {"KORVEX_ROOT", dangling + "/below", "\\(" + dangling + ": a link to nothing\\)"},
      {"KORVEX_VIRTUAL_CLOCK", "-3",
       "expected decimal digits with an optional fraction \\(16.667\\): milliseconds from 0.001 to 60000$"},
      {"KORVEX_VIRTUAL_CLOCK", "fast", "decimal digits with an optional fraction"},
      {"KORVEX_VIRTUAL_CLOCK", "0.00001", "from 0.001"},  // the clock would never move
      {"KORVEX_VIRTUAL_CLOCK", "1e15", "to 60000"},       // a time of day out of range
      {"KORVEX_VIRTUAL_CLOCK", "inf", "to 60000"},
      {"KORVEX_INPUT_SCRIPT", folder + "/missing",
       "\\(cannot be read: No such file or directory\\): expected an input script"},
      {"KORVEX_INPUT_SCRIPT", badScript, "\\(line 2: \"jump\" is no event"},
      {"KORVEX_NET_BIND", "localhost", "a numeric IPv4 address"},
      {"KORVEX_NET_BIND", "127.0.0.256", "a numeric IPv4 address"},
      {"KORVEX_NET_BIND", "127.0.0.1:9000", "a numeric IPv4 address"},
      // Well-formed, but no session can live there: the system's reason.
      {"KORVEX_NET_BIND", "1.2.3.4",
       "\\(cannot be bound: Cannot assign requested address\\): expected a numeric"},
      {"KORVEX_NET_BIND", "224.0.0.1", "\\(cannot be used: Network is unreachable\\)"},
      {"KORVEX_NET_BIND", "255.255.255.255", "\\(cannot be used: Network is unreachable\\)"},
      // Control characters reach the terminal escaped, in the value and in
      // what is said about it.
      {"KORVEX_SCALE", "2\n\x1b\\", "a whole number", "2\\\\x0a\\\\x1b\\\\\\\\"},
      {"KORVEX_CAPTURE_FRAMES", "1,\r", "\\(cannot read \"\\\\x0d\"\\)", "1,\\\\x0d"},
      {"KORVEX_SCALE", "2\x7f", "a whole number", "2\\\\x7f"},  // DEL
      {"KORVEX_VIRTUAL_CLOCK", " 2", "decimal digits"},
      {"KORVEX_VIRTUAL_CLOCK", "1e3", "decimal digits"},
      {"KORVEX_FAIL_DEVICE", "/dev/nothing",
       "expected console device paths separated by commas, of /dev/mem "
       "/dev/mmuhack /dev/GPIO /dev/touchscreen/wm97xx"},
      {"KORVEX_FAIL_DEVICE", "/dev/GPIO,", "expected console device paths"},
      {"KORVEX_FAIL_DEVICE", "/dev/GPIO /dev/mem", "expected console device paths"},
      // Without a named root, the folder its private one is made in.
      {"TMPDIR", "/nonexistent",
       "\\(No such file or directory\\): expected a folder that can be written, for the private host root"},
      {"TMPDIR", file, "\\(not a folder\\): expected a folder that can be written"},
      {"TMPDIR", "/proc", "\\(cannot be written: No such file or directory\\): expected a folder"},
  };
  for (const auto& c : cases) {
    const std::string line = std::string("^korvex: ") + c.variable + "=\"" + (c.shown ? c.shown : c.value) +
                             "\" is not accepted[^\n]*" + c.accepted + "[^\n]*\n$";
    EXPECT_EXIT(
        {
          ClearSettings();
          setenv(c.variable, c.value.c_str(), 1);
          platform::CheckSettings();
          exit(0);
        },
        testing::ExitedWithCode(2), line)
        << c.variable << "=" << c.value;
  }
  // Right settings, and empty ones that take their defaults, pass quietly.
  EXPECT_EXIT(
      {
        ClearSettings();
        setenv("KORVEX_SCALE", "3", 1);
        setenv("KORVEX_CAPTURE_FRAMES", "all", 1);
        setenv("KORVEX_CAPTURE_DIR", folder.c_str(), 1);
        setenv("KORVEX_FRAME_LOG", file.c_str(), 1);
        setenv("KORVEX_ROOT", (folder + "/new/root").c_str(), 1);
        setenv("KORVEX_VIRTUAL_CLOCK", "0.5", 1);
        setenv("KORVEX_NET_BIND", "127.0.0.1", 1);
        setenv("KORVEX_SOUND_LOG", (folder + "/sounds").c_str(), 1);
        setenv("KORVEX_STATE_TRACE", file.c_str(), 1);
        setenv("KORVEX_INPUT_SCRIPT", script.c_str(), 1);
        setenv("KORVEX_HEADLESS", "", 1);
        setenv("KORVEX_LAST_FRAME", "12", 1);
        setenv("KORVEX_FAIL_DEVICE", "/dev/GPIO,/dev/mmuhack", 1);
        // Unused with a named root: no private root is made there.
        setenv("TMPDIR", "/nonexistent", 1);
        platform::CheckSettings();
        exit(0);
      },
      testing::ExitedWithCode(0), "^$");
  // An empty value is no value: each takes its default.
  EXPECT_EXIT(
      {
        for (const char* v : kVariables) setenv(v, "", 1);
        platform::CheckSettings();
        for (int i = 0; i < static_cast<int>(platform::Setting::kCount); ++i)
          if (platform::SettingText(static_cast<platform::Setting>(i))) exit(1);
        exit(0);
      },
      testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// A refused start makes nothing: the root's folders are made by the run,
// once every setting is accepted.
TEST(SettingsDeathTest, ARefusedStartMakesNoFolderOfTheRoot) {
  const std::string folder = MakeScratchFolder("korvex-refused-root");
  ASSERT_FALSE(folder.empty());
  for (const std::string& root : {folder + "/made", folder + "/made/below/root"}) {
    EXPECT_EXIT(
        {
          ClearSettings();
          setenv("KORVEX_ROOT", root.c_str(), 1);
          setenv("KORVEX_SCALE", "0", 1);
          platform::CheckSettings();
          exit(0);
        },
        testing::ExitedWithCode(2), "^korvex: KORVEX_SCALE=\"0\" is not accepted[^\n]*\n$")
        << root;
    EXPECT_NE(access((folder + "/made").c_str(), F_OK), 0) << root;
  }
  EXPECT_EQ(rmdir(folder.c_str()), 0);
}

}  // namespace
