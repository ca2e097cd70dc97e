// The editor through the real game: opened from the main menu by a scripted
// touchscreen under the virtual clock, one food placed (after a test play in
// one run) or the level cleared, saved, left, and the game quit. The saved
// level bank is checked byte by byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/WholeFile.h"
#include "tests/ScratchFolder.h"

namespace {

constexpr int kRecord = 642;
constexpr int kBankBytes = 100 * kRecord;

// Times in ms of the engine clock; every touch is held for 100 ms and
// released before the next one.
const char kScript[] =
    "0 buttons none\n"
    "30000 touch 160 156 100\n"  // menu: level editor
    "30100 release\n"
    "31000 touch 38 120 100\n"  // food palette: next food (kind 2)
    "31100 release\n"
    "31200 touch 103 41 100\n"  // cell 3,2 of the view
    "31300 release\n"
    "31400 touch 280 208 100\n"  // save (a failed one holds its text 1.5 s)
    "31500 release\n"
    "34000 touch 280 230 100\n"  // exit, asked
    "34100 release\n"
    "34200 touch 280 230 100\n"  // exit, confirmed
    "34300 release\n"
    "55000 touch 160 186 100\n"  // menu: quit
    "55100 release\n";

// The same edit after a test play of level 1 (crafted without food, so the
// play ends at once); the later touches wait for the play to end.
const char kScriptWithTestPlay[] =
    "0 buttons none\n"
    "30000 touch 160 156 100\n"  // menu: level editor
    "30100 release\n"
    "31000 touch 280 187 100\n"  // test play
    "31100 release\n"
    "45000 touch 38 120 100\n"  // food palette: next food (kind 2)
    "45100 release\n"
    "45200 touch 103 41 100\n"  // cell 3,2 of the view
    "45300 release\n"
    "45400 touch 280 208 100\n"  // save
    "45500 release\n"
    "48000 touch 280 230 100\n"  // exit, asked
    "48100 release\n"
    "48200 touch 280 230 100\n"  // exit, confirmed
    "48300 release\n"
    "70000 touch 160 186 100\n"  // menu: quit
    "70100 release\n";

// CLEAR on level 1, then saved.
const char kScriptClear[] =
    "0 buttons none\n"
    "30000 touch 160 156 100\n"  // menu: level editor
    "30100 release\n"
    "31000 touch 83 188 100\n"  // clear
    "31100 release\n"
    "31400 touch 280 208 100\n"  // save
    "31500 release\n"
    "34000 touch 280 230 100\n"  // exit, asked
    "34100 release\n"
    "34200 touch 280 230 100\n"  // exit, confirmed
    "34300 release\n"
    "55000 touch 160 186 100\n"  // menu: quit
    "55100 release\n";

int Shell(const std::string& command) {
  const int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

class EditorRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    top_ = MakeScratchFolder("korvex-editor-e2e");
    ASSERT_FALSE(top_.empty());
    game_ = top_ + "/game";
    const std::string root = top_ + "/root";
    ASSERT_EQ(
        Shell("mkdir -p '" + game_ + "' '" + root + "' && cp -r '" KORVEX_ASSET_DIR "/.' '" + game_ +
              "/' && rm -f '" + game_ + "/CMakeLists.txt' && cp '" KORVEX_GAME_EXE "' '" + game_ + "/'"),
        0);
    ASSERT_EQ(chmod(top_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(root.c_str(), 0777), 0);
    ASSERT_TRUE(ReadWholeFile(game_ + "/level.dat", &input_));
    ASSERT_EQ(input_.size(), size_t(kBankBytes));
    Craft();
    WriteFile(game_ + "/level.dat", input_);
  }
  void TearDown() override { Shell("chmod -R u+w '" + top_ + "' && rm -rf '" + top_ + "'"); }

  // Level 1 gets what the editor's unpacking puts right; its neighbours get
  // the same oddities, which nothing may touch.
  void Craft() {
    for (int level : {0, 1, 2}) {
      const int base = level * kRecord;
      input_[base + 187 + 2 * 37] = 0;  // cell 3,2 empty
      input_[base + 188 + 2 * 37] = 0;
      input_[base + 561] = 7;  // the start with a look and a kind
      input_[base + 564] = 2;
      input_[base + 561 + 4 * 5] = 0;  // a germ without a look
      input_[base + 564 + 4 * 5] = 3;
      input_[base + 562 + 4 * 6] = 30;  // a germ off the field
      input_[base + 641] = 3;           // time 30: read as 800
    }
  }

  // Runs the game on the script; with `refused` the game's folder does not
  // let the game write.
  int RunGame(bool refused, const char* script = kScript) {
    WriteFile(top_ + "/script.txt", script);
    std::string command = "cd '" + game_ + "' && KORVEX_HEADLESS=1 KORVEX_VIRTUAL_CLOCK=0.05 KORVEX_ROOT='" +
                          top_ + "/root' KORVEX_INPUT_SCRIPT='" + top_ +
                          "/script.txt' SDL_AUDIODRIVER=dummy ";
    if (!refused) command += "KORVEX_SOUND_LOG='" + top_ + "/sound.log' ";
    if (refused) {
      chmod(game_.c_str(), 0555);
      // Root writes anywhere: the game then runs as root without the right to
      // pass over permissions. It stays the folders' owner, so a scratch
      // folder under a private TMPDIR is still reachable.
      if (geteuid() == 0) command += "setpriv --bounding-set -dac_override,-dac_read_search ";
    }
    return Shell(command + "timeout 120 ./zabbermaw > '" + top_ + "/out.txt' 2>&1");
  }

  // How many times the music file was started.
  int MusicStarts(const std::string& file) const {
    std::string log;
    ReadWholeFile(top_ + "/sound.log", &log);
    int n = 0;
    for (size_t at = log.find("music " + file); at != std::string::npos;
         at = log.find("music " + file, at + 1))
      ++n;
    return n;
  }

  // Level 1 as the editor saves it: the unpacking's corrections, food kind 2
  // on cell 3,2 with the order number `order`.
  std::string Expected(int order) const {
    std::string want = input_;
    const int base = kRecord;
    want[base + 187 + 2 * 37] = 2;
    want[base + 188 + 2 * 37] = char(order);
    want[base + 561] = 0;
    want[base + 564] = 0;
    want[base + 561 + 4 * 5] = 1;
    want[base + 562 + 4 * 6] = 16;
    want[base + 641] = 80;
    return want;
  }

  void ExpectSaved(const std::string& want) const {
    std::string saved;
    ASSERT_TRUE(ReadWholeFile(game_ + "/level.dat", &saved));
    ASSERT_EQ(saved.size(), size_t(kBankBytes));
    for (int i = 0; i < kBankBytes; ++i) {
      EXPECT_EQ(int(uint8_t(saved[i])), int(uint8_t(want[i])))
          << "record " << i / kRecord << " byte " << i % kRecord;
    }
    struct stat st;
    EXPECT_NE(stat((game_ + "/level.dat.tmp").c_str(), &st), 0);
  }

  std::string Output() const {
    std::string out;
    ReadWholeFile(top_ + "/out.txt", &out);
    return out;
  }

  std::string top_, game_, input_;
};

TEST_F(EditorRoundTrip, SavedBankDiffersOnlyByTheEditAndTheUnpackingRules) {
  ASSERT_EQ(RunGame(false), 0) << Output();
  int highest = 0;
  for (int i = 0; i < 187; ++i) highest = std::max(highest, int(uint8_t(input_[kRecord + 188 + 2 * i])));
  ExpectSaved(Expected(highest + 1));
}

TEST_F(EditorRoundTrip, TestPlayLeavesTheEditedLevelAndGivesTheMusicBack) {
  for (int i = 0; i < 2 * 187; ++i) input_[kRecord + 187 + i] = 0;
  WriteFile(game_ + "/level.dat", input_);
  ASSERT_EQ(RunGame(false, kScriptWithTestPlay), 0) << Output();
  // Editing goes on after the play where it stopped, on the editor's level.
  ExpectSaved(Expected(1));
  EXPECT_EQ(MusicStarts("vandro/waves.mp3"), 2) << "the editor's music comes back after the test play";
}

TEST_F(EditorRoundTrip, ClearedLevelIsSavedWithTheStartWhereTheEditorAndPlayReadIt) {
  ASSERT_EQ(RunGame(false, kScriptClear), 0) << Output();
  // An empty level whose start is stored in the middle: not on 0,0, so the
  // editor's load keeps it there, as play does.
  std::string want = input_;
  const int base = kRecord;
  for (int i = 0; i < kRecord; ++i) want[base + i] = 0;
  for (int k = 1; k < 20; ++k) want[base + 561 + 4 * k] = 1;
  want[base + 562] = 8;
  want[base + 563] = 5;
  want[base + 641] = 80;
  ExpectSaved(want);
}

TEST_F(EditorRoundTrip, SaveIntoAFolderThatRefusesTheWriteKeepsTheOldFile) {
  ASSERT_EQ(RunGame(true), 0) << Output();
  // The failed save is reported with the system's reason.
  EXPECT_NE(Output().find("SaveLevelBank: could not write level.dat: Permission denied\n"), std::string::npos)
      << Output();
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(game_ + "/level.dat", &kept));
  EXPECT_TRUE(kept == input_) << "the old bank was changed";
  struct stat st;
  EXPECT_NE(stat((game_ + "/level.dat.tmp").c_str(), &st), 0);
}

}  // namespace
