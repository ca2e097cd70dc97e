// Shared helpers of the file-layer tests: a private working folder per test,
// whole-file reads and writes, hex dumps and fatal-error expectations.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runtime/RuntimeGlobals.h"
#include "tests/WholeFile.h"
#include "tools/CratePack.h"
#include "tests/ScratchFolder.h"

// Each test runs in a fresh folder of its own, removed afterwards.
class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldFolder_ = cwd;
    folder_ = MakeScratchFolder("korvex-files");
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(oldFolder_.c_str()), 0);
    std::string command = "rm -rf '" + folder_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string oldFolder_;
  std::string folder_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
}

// The file's bytes, or "<missing>".
inline std::string ReadFile(const std::string& path) {
  std::string bytes;
  return ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

// An archive image of (name, content) entries, made by the asset packer.
inline std::vector<uint8_t> PackArchive(const std::vector<std::pair<std::string, std::string>>& files,
                                        bool fromEnd = false) {
  std::vector<CratePackEntry> entries;
  for (const auto& f : files) entries.push_back({f.first, {f.second.begin(), f.second.end()}});
  std::vector<uint8_t> archive;
  std::string error;
  EXPECT_TRUE(BuildCrateArchive(entries, fromEnd, archive, error)) << error;
  return archive;
}

inline void WriteArchive(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<uint8_t> archive = PackArchive(files);
  WriteFile(path, std::string(archive.begin(), archive.end()));
}

inline bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Runs statement in a child that must end the program through ExitToMenu
// with the given error number (read from the debug report, sent to stderr).
#define EXPECT_FATAL(statement, number) \
  EXPECT_EXIT(                          \
      {                                 \
        debugMode = 1;                  \
        fflush(stdout);                 \
        dup2(2, 1);                     \
        statement;                      \
      },                                \
      ::testing::ExitedWithCode(0), "-End On Line\n" #number "\n")
