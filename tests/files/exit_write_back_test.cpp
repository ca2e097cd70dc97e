#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "files/FileChannels.h"
#include "files/IniStore.h"
#include "files/LineFileCache.h"
#include "platform/Signals.h"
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

// The stores are written back when the program ends, by either road, also
// when its standard output takes nothing more (the road prints first).
TEST_F(ExitWriteBackDeathTest, StoresReachTheDiskAtTheEnd) {
  const std::vector<std::pair<const char*, std::function<void()>>> ends = {
      {"exit", [] { exit(0); }},
      {"ExitToMenu", [] { ExitToMenu(); }},
      {"ExitToMenu, its output into a pipe whose reader has gone",
       [] {
         signal(SIGPIPE, SIG_DFL);
         platform::OutliveFailedWrites();  // as the program's start does
         int pipeEnds[2];
         if (pipe(pipeEnds) != 0 || close(pipeEnds[0]) != 0 ||
             dup2(pipeEnds[1], STDOUT_FILENO) != STDOUT_FILENO)
           exit(3);
         ExitToMenu();
       }},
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
