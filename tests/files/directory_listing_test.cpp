#include "files/DirectoryListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ScratchFolder.h"

namespace {

// Runs each test inside a fresh temporary folder as the working directory.
class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("korvex_listfiles");
    ASSERT_FALSE(folder_.empty());
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  static void MakeFile(const char* name) {
    int fd = open(name, O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    close(fd);
  }
  static void MakeDir(const char* name) { ASSERT_EQ(mkdir(name, 0755), 0) << name; }

  // The listed names, directories and files each sorted (the system's order
  // within a group is not fixed).
  struct Listing {
    double result;
    std::vector<std::string> directories, files;
  };
  static Listing List(const char* pattern) {
    DimArray<RuntimeString> array;
    Listing l;
    l.result = LISTFILES(pattern, array);
    const int directoryCount = static_cast<int>(l.result) / 65536;
    const int fileCount = static_cast<int>(l.result) % 65536;
    EXPECT_EQ(array.dim0, directoryCount + fileCount);
    for (int i = 0; i < array.dim0; ++i) {
      (i < directoryCount ? l.directories : l.files).push_back(array.At(i).CStr());
    }
    std::sort(l.directories.begin(), l.directories.end());
    std::sort(l.files.begin(), l.files.end());
    return l;
  }

  std::string folder_, previous_;
};

using Names = std::vector<std::string>;

TEST_F(ListFiles, DirectoriesFirstThenMatchingFiles) {
  MakeDir("sub");
  MakeFile("title.png");
  MakeFile("level.dat");
  const Listing all = List("*");
  EXPECT_EQ(all.result, 3 * 65536 + 2);  // 196610
  EXPECT_EQ(all.directories, (Names{".", "..", "sub"}));
  EXPECT_EQ(all.files, (Names{"level.dat", "title.png"}));
}

TEST_F(ListFiles, PatternTable) {
  for (const char* name : {"title.png", "title.png.bak", "abc", "a.c", "a.b", "ab", "TITLE.PNG.txt"})
    MakeFile(name);
  MakeDir("dir.png");
  struct Case {
    const char* pattern;
    Names files;
  };
  const Case table[] = {
      {"*.PNG", {"title.png"}},
      {"?ITLE.*", {"TITLE.PNG.txt", "title.png", "title.png.bak"}},
      {"a?c", {"abc"}},
      {"*.*", {"TITLE.PNG.txt", "a.b", "a.c", "title.png", "title.png.bak"}},
      {"**", {"TITLE.PNG.txt", "a.b", "a.c", "ab", "abc", "title.png", "title.png.bak"}},
      {"*.bak", {"title.png.bak"}},
      {"", {}},  // an empty pattern lists the directories only
  };
  for (const Case& c : table) {
    const Listing l = List(c.pattern);
    EXPECT_EQ(l.files, c.files) << '"' << c.pattern << '"';
    // Directories are listed whatever the pattern.
    EXPECT_EQ(l.directories, (Names{".", "..", "dir.png"})) << '"' << c.pattern << '"';
    EXPECT_EQ(l.result, 3 * 65536.0 + c.files.size());
  }
}

TEST_F(ListFiles, EntriesStatCannotExamineCountAsFiles) {
  MakeDir("real");
  ASSERT_EQ(symlink("real", "linked"), 0);       // a link to a folder is a folder
  ASSERT_EQ(symlink("missing", "dangling"), 0);  // stat fails: listed as a file
  const Listing l = List("*");
  EXPECT_EQ(l.directories, (Names{".", "..", "linked", "real"}));
  EXPECT_EQ(l.files, (Names{"dangling"}));
}

TEST_F(ListFiles, ReplacesWhatTheArrayHeld) {
  DimArray<RuntimeString> array;
  array.Dim(5, 5);
  array.At(4, 4) = "stale";
  EXPECT_EQ(LISTFILES("*", array), 2 * 65536.0);
  EXPECT_EQ(array.dim0, 2);
  EXPECT_EQ(array.dimCount, 1);
}

TEST_F(ListFiles, UnreadableWorkingDirectoryGivesNothing) {
  // A folder without read permission cannot be listed. Root reads it anyway,
  // so the listing runs in a child that gives up root first.
  MakeDir("closed");
  MakeFile("closed/inside");
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(chmod("closed", 0311), 0);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) exit(2);
        if (chdir("closed") != 0) exit(3);
        DimArray<RuntimeString> array;
        array.Dim(3);
        exit(LISTFILES("*", array) == 0 && array.dim0 == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  ASSERT_EQ(chmod("closed", 0755), 0);
}

}  // namespace
