/*
 * Checks the platform commands: QUERYPLATFORM's answers and how it upper-cases its argument in
 * place, the device identity read through the register block, the copy of the command line, shell
 * commands run waiting or in the background, the debug print, and binding functions from libraries
 * kept in the parallel libraryNames and libraryHandles lists. Tests that set shared globals put
 * them back at the end. These include inputDevice, ioRegisters, graphics, debugMode and the
 * library lists, so the next test starts with them unset.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <regex>
#include <string>

#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "platform/PhysicalMemory.h"
#include "platform/Registers.h"
#include "platform/SystemPaths.h"
#include "gfx2d/PlatformCommands.h"
#include "runtime/RuntimeGlobals.h"

namespace {

// One query, the answer QUERYPLATFORM must give, and the text the query variable must hold
// afterwards, because the call rewrites its argument.
struct QueryCase {
  const char* query;
  const char* answer;
  const char* queryAfter;
};

// Matching is on the whole upper-cased word. "idx" and "device2" get NO_DATA, and a glext query
// gives 0 whether or not a name follows the colon.
TEST(QueryPlatform, AnswersByUpperCasedQueryAndLeavesTheQueryUpperCased) {
  const QueryCase cases[] = {
      {"", "GP2X", ""},
      {"glext:Texture_Env", "0", "GLEXT:TEXTURE_ENV"},
      {"GLEXT:", "0", "GLEXT:"},
      {"idx", "NO_DATA", "IDX"},
      {"device2", "NO_DATA", "DEVICE2"},
      {"what?", "NO_DATA", "WHAT?"},
  };
  for (const QueryCase& c : cases) {
    RuntimeString q(c.query);
    // The call rewrites q itself, so the next check reads the same object after the call.
    EXPECT_STREQ(QUERYPLATFORM(q).CStr(), c.answer) << c.query;
    EXPECT_STREQ(q.CStr(), c.queryAfter) << c.query;
  }
}

// With an input device, touch descriptors 0 and -1 both answer F100 and 7 answers F200. With no
// input device at all the answer is F100.
TEST(QueryPlatform, DeviceAnswersByTheTouchscreen) {
  InputDevice input;
  inputDevice = &input;
  const struct {
    int touchFd;
    const char* answer;
  } cases[] = {{0, "F100"}, {-1, "F100"}, {7, "F200"}};
  for (const auto& c : cases) {
    input.touchFd = c.touchFd;
    RuntimeString q("Device");
    EXPECT_STREQ(QUERYPLATFORM(q).CStr(), c.answer) << c.touchFd;
    EXPECT_STREQ(q.CStr(), "DEVICE");
  }
  // Restores the globals so later tests see no input device; the last query covers the no-device
  // case.
  input.touchFd = 0;
  inputDevice = nullptr;
  RuntimeString q("device");
  EXPECT_STREQ(QUERYPLATFORM(q).CStr(), "F100");
}

// TIME gives year, month and day without leading zeros, then hours, minutes and seconds as two
// characters each.
TEST(QueryPlatform, TimeIsDateThenTwoCharacterFields) {
  RuntimeString q("tIMe");
  std::string t = QUERYPLATFORM(q).CStr();
  EXPECT_STREQ(q.CStr(), "TIME");
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(t, m, std::regex(R"((\d{4})-([1-9]\d?)-([1-9]\d?) ([ \d]\d):([ \d]\d):([ \d]\d))")))
      << t;
  // Groups 4 to 6 are hour, minute and second. The regex alone would accept "05" for five minutes,
  // so the first character is checked separately.
  for (int i = 4; i <= 6; ++i) EXPECT_NE(m[i].str()[0], '0') << t;  // blank-padded, never 0-padded
}

// Undoes what the identity tests leave behind: the mapped register pointer and any drive file
// written under the host root.
class DeviceIdentity : public testing::Test {
 protected:
  void TearDown() override {
    ioRegisters = nullptr;
    remove(platform::HostPath("/dev/hda").c_str());
  }
};

// The register block must be mapped before the read. ReadDeviceId then returns 1 and fills the
// 32-byte buffer, and the register log must end with the four writes in finish, in that order.
TEST_F(DeviceIdentity, ChipAnswersOnceTheRegistersAreMappedAndEndsWithTheFinishSequence) {
  ioRegisters = static_cast<volatile uint16_t*>(platform::IoRegisterBlock());
  uint8_t id[32] = {};
  platform::StartRegisterLog();
  ASSERT_EQ(ReadDeviceId(id), 1);
  auto log = platform::TakeRegisterLog();
  platform::StopRegisterLog();
  EXPECT_STREQ(reinterpret_cast<const char*>(id), "KORVEX-PC-STANDIN-000001");
  // At least four writes must be logged before the last four are indexed.
  ASSERT_GE(log.size(), 4u);
  const platform::RegisterWrite finish[] = {
      {false, 0x0D02, 0x90}, {false, 0x0D00, 0xEF}, {false, 0x0D00, 0x40}, {false, 0x0D02, 0x00}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(log[log.size() - 4 + i], finish[i]) << i;

  // Once the chip has answered, the ID query returns the same text, and WaitI2CPending reports 1
  // with the registers mapped.
  RuntimeString q("id");
  EXPECT_STREQ(QUERYPLATFORM(q).CStr(), "KORVEX-PC-STANDIN-000001");
  EXPECT_EQ(WaitI2CPending(), 1);
}

// With ioRegisters still null, both register calls return 0 and the ID query gives the fallback
// FA17ED.
TEST_F(DeviceIdentity, WithoutChipOrDriveTheAnswerIsTheFallback) {
  uint8_t id[32] = {};
  EXPECT_EQ(ReadDeviceId(id), 0);  // no register block before the screen set-up
  EXPECT_EQ(WaitI2CPending(), 0);
  RuntimeString q("ID");
  EXPECT_STREQ(QUERYPLATFORM(q).CStr(), "FA17ED");
  // A drive file that is no drive refuses the identity request.
  FILE* f = fopen(platform::HostPath("/dev/hda").c_str(), "wb");
  ASSERT_TRUE(f);
  fputs("not a drive", f);
  fclose(f);
  EXPECT_STREQ(QUERYPLATFORM(q).CStr(), "FA17ED");
}

// QUERYCOMMANDLINE returns its own copy, so appending to commandLine afterwards leaves c
// unchanged. commandLine is cleared for later tests.
TEST(CommandLine, IsACopyOfTheProgramArguments) {
  commandLine = "zabbermaw -x ";
  RuntimeString c = QUERYCOMMANDLINE();
  commandLine += "more ";
  EXPECT_STREQ(c.CStr(), "zabbermaw -x ");
  commandLine = "";
}

// When waiting, the call returns 1 and stores the raw wait status, which is the exit code times
// 256: "exit 3" gives 768. In the background the command gets " &" appended in place and the
// status is 0. In both modes the engine's screen flag ends as it began.
TEST(ShellCommand, WaitsOrRunsInTheBackgroundAndKeepsTheScreenFlag) {
  OpenGLRainbows engine;
  graphics = &engine;
  for (uint8_t flag : {0, 1}) {
    engine.screenFlag = flag;
    RuntimeString cmd("exit 3");
    double status = -1;
    EXPECT_EQ(RUNSHELLCOMMAND(cmd, 1, 0, &status), 1.0);
    EXPECT_STREQ(cmd.CStr(), "exit 3");
    EXPECT_EQ(status, 3 * 256);  // the shell's wait status
    EXPECT_EQ(engine.screenFlag, flag);

    RuntimeString bg("true");
    EXPECT_EQ(RUNSHELLCOMMAND(bg, 0, 0, &status), 1.0);
    EXPECT_STREQ(bg.CStr(), "true &");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(engine.screenFlag, flag);
  }
  graphics = nullptr;
}

// The text comes out as given plus one newline in both modes; the %d shows it is not used as a
// format.
TEST(DebugPrint, OneLineInEitherMode) {
  for (int mode : {0, 1}) {
    debugMode = mode;
    testing::internal::CaptureStdout();
    DEBUGPRINT("score 100%d");
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "score 100%d\n") << mode;
  }
  debugMode = 0;
}

// Two entries sit at matching indexes of the parallel lists: "unopened" with a null handle, and
// "bind_probe" with a real dlopen handle. TearDown resets debugMode and calls CloseLibraries.
class LibraryBinding : public testing::Test {
 protected:
  void SetUp() override {
    handle = dlopen(BIND_PROBE_PATH, RTLD_NOW);
    ASSERT_TRUE(handle) << dlerror();
    libraryNames.Append(RuntimeString("unopened"));
    libraryHandles.Append(nullptr);
    libraryNames.Append(RuntimeString("bind_probe"));
    libraryHandles.Append(handle);
  }
  void TearDown() override {
    debugMode = 0;
    CloseLibraries();
  }
  void* handle = nullptr;
};

// The library name is lower-cased in place before lookup, so "Bind_PROBE" finds "bind_probe". A
// found function is written to fn, and a missing function sets fn to null over the 1 placed there
// first.
TEST_F(LibraryBinding, FindsTheFunctionByLowerCasedLibraryName) {
  RuntimeString lib("Bind_PROBE");
  void* fn = reinterpret_cast<void*>(1);
  BindLibraryFunction(lib, RuntimeString("BindProbeAnswer"), &fn);
  EXPECT_STREQ(lib.CStr(), "bind_probe");
  ASSERT_TRUE(fn);
  EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 42);

  BindLibraryFunction(lib, RuntimeString("NoSuchFunction"), &fn);
  EXPECT_EQ(fn, nullptr);
}

// Only the exact lower-cased name of an entry with a handle binds. A different name, the
// null-handle entry, and names one character longer or shorter all give null. In debug mode the
// failure prints "Failed to load: " and the lower-cased name without a newline; otherwise it
// prints nothing.
TEST_F(LibraryBinding, MissingOrUnopenedLibraryGivesNullAndIsReportedOnlyInDebugMode) {
  for (const char* name : {"Other", "UNOPENED", "bind_probe2", "bind_prob"}) {
    for (int mode : {0, 1}) {
      debugMode = mode;
      RuntimeString lib(name);
      void* fn = reinterpret_cast<void*>(1);
      testing::internal::CaptureStdout();
      BindLibraryFunction(lib, RuntimeString("BindProbeAnswer"), &fn);
      fflush(stdout);
      std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(fn, nullptr) << name;
      EXPECT_EQ(out, mode ? "Failed to load: " + std::string(lib.CStr()) : "") << name;
    }
  }
}

// After CloseLibraries both counts are 0 and both data pointers null, so binding from the formerly
// loaded name finds nothing.
TEST_F(LibraryBinding, CloseLeavesBothListsEmptyWithoutStorage) {
  CloseLibraries();
  EXPECT_EQ(libraryNames.count, 0);
  EXPECT_EQ(libraryHandles.count, 0);
  EXPECT_EQ(libraryNames.data, nullptr);
  EXPECT_EQ(libraryHandles.data, nullptr);
  RuntimeString lib("bind_probe");
  void* fn = reinterpret_cast<void*>(1);
  BindLibraryFunction(lib, RuntimeString("BindProbeAnswer"), &fn);
  EXPECT_EQ(fn, nullptr);
}

}  // namespace
