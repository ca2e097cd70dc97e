#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "files/FileChannels.h"
#include "files/IniStore.h"
#include "files/LineFileCache.h"
#include "tests/files/FilesTestSupport.h"

namespace {

using ExitWriteBackDeathTest = InTempFolder;

void EditEveryStore() {
  SETFILELINE("lines.txt", 1, "kept");
  SELECTINI("cfg.ini");
  WRITEINI("S", "k", "v");
  OPENCHANNEL(2, "chan.bin", 0);
  STORETEXT(2, "data");
}

// The stores are written back when the program ends, by either road.
TEST_F(ExitWriteBackDeathTest, StoresReachTheDiskAtTheEnd) {
  const std::vector<std::pair<const char*, std::function<void()>>> ends = {
      {"exit", [] { exit(0); }},
      {"ExitToMenu", [] { ExitToMenu(); }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.first);
    EXPECT_EXIT(
        {
          EditEveryStore();
          end.second();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile("lines.txt"), "\r\nkept\r\n");
    EXPECT_EQ(ReadFile("cfg.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ReadFile("chan.bin"), "data");
    ASSERT_EQ(system("rm -f lines.txt cfg.ini chan.bin"), 0);
  }
}

}  // namespace
