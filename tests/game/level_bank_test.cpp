/*
 * Tests numbered byte banks and the level records inside bank 0. PeekBank and PokeBank read and
 * write single bytes. AllocBank, ClearBank and FreeBank manage the bank list, and bank 0 or 1 is
 * loaded from and saved to level.dat or custom.dat. Each level is a 642-byte record in bank 0.
 * StoreLevel packs a LevelState into it, FetchLevel unpacks it for the editor, and LoadPlayLevel
 * unpacks it for play, either whole or as a restart. Several tests set record bytes with
 * Poke(level, offset, value) before fetching.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/LevelBank.h"
#include "tests/FileProbes.h"
#include "tests/WholeFile.h"
#include "tests/game/GameTestSupport.h"

namespace {

using LevelBankTest = GameTest;

// A failing ASSERT here returns only from this helper, not from the calling test.
void WriteBytes(const char* path, const std::string& bytes) {
  FILE* f = fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

TEST_F(LevelBankTest, BytesKeepTheirLowEightBitsAndReadBackUnsigned) {
  const struct {
    double stored, read;
  } cases[] = {{200, 200}, {255, 255}, {256, 0}, {260.9, 4}, {80.5, 80}, {0, 0}};
  for (const auto& c : cases) {
    PokeBank(0, 17, c.stored);
    EXPECT_EQ(PeekBank(0, 17), c.read) << c.stored;
  }
}

TEST_F(LevelBankTest, AllocatingPastTheEndAddsNullEntries) {
  const int before = BankCount();
  AllocBank(before + 2, 10);
  // Allocating two past the end also creates the entry in between, so the count grows by three.
  EXPECT_EQ(BankCount(), before + 3);
  ClearBank(before + 2, 10);
  PokeBank(before + 2, 9, 7);
  EXPECT_EQ(PeekBank(before + 2, 9), 7);
  FreeBank(before + 2);
}

TEST_F(LevelBankTest, BankNumberOutsideTheListEndsWithError9) {
  // A bank number equal to BankCount is already out of range, as is -1.
  EXPECT_EXIT((PrepareToDie(), PeekBank(BankCount(), 0)), testing::ExitedWithCode(0), "\n9\n");
  EXPECT_EXIT((PrepareToDie(), PokeBank(-1, 0, 1)), testing::ExitedWithCode(0), "\n9\n");
}

TEST_F(LevelBankTest, ShortFileFillsOnlyItsBytesAndLongFileStopsAtTheBank) {
  PokeBank(0, 700, 99);
  WriteBytes("level.dat", std::string(642, '\x07'));
  EXPECT_TRUE(ReadLevelBankFile(0));
  EXPECT_EQ(PeekBank(0, 0), 7);
  EXPECT_EQ(PeekBank(0, 641), 7);
  // Bytes past the end of a short file are not touched. Byte 700 keeps the 99 poked before the
  // read.
  EXPECT_EQ(PeekBank(0, 642), 0);
  EXPECT_EQ(PeekBank(0, 700), 99);

  std::string longFile(kLevelBankBytes + 10, '\x03');
  longFile[kLevelBankBytes - 1] = '\x09';
  WriteBytes("LEVEL.DAT", longFile);  // found without regard to case
  // The lower-case file is removed so the read can only find the upper-case one.
  remove("level.dat");
  EXPECT_TRUE(ReadLevelBankFile(0));
  EXPECT_EQ(PeekBank(0, kLevelBankBytes - 1), 9);
  EXPECT_FALSE(ReadLevelBankFile(1)) << "no custom.dat";
}

TEST_F(LevelBankTest, SaveWritesTheExactImageAndLeavesNoTemporaryFile) {
  // Every 97th byte gets i % 251, which stays below 256 and so round-trips through a byte.
  for (int i = 0; i < kLevelBankBytes; i += 97) PokeBank(0, i, i % 251);
  WriteBytes("level.dat", "old");
  ASSERT_TRUE(WriteLevelBankFile(0));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile("level.dat", &bytes));
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kLevelBankBytes));
  for (int i = 0; i < kLevelBankBytes; i += 97) EXPECT_EQ(static_cast<uint8_t>(bytes[i]), i % 251) << i;
  // The folder holds only the saved file, so no temporary file is left behind.
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"level.dat"});

  AllocBank(1, kLevelBankBytes);
  ClearBank(1, kLevelBankBytes);
  ASSERT_TRUE(WriteLevelBankFile(1));
  struct stat st;
  EXPECT_EQ(stat("custom.dat", &st), 0);
  EXPECT_EQ(st.st_size, kLevelBankBytes);
}

TEST_F(LevelBankTest, FailedSaveKeepsTheOldFile) {
  WriteBytes("level.dat", "old bank");
  // The file-size limit is set in the death test's child, so it does not reach later tests. The
  // exit code is 0 only when the save fails with EFBIG.
  EXPECT_EXIT(
      {
        LimitFileSize(1000);  // the bank cannot be written whole
        exit(WriteLevelBankFile(0) ? 1 : errno == EFBIG ? 0 : 2);
      },
      testing::ExitedWithCode(0), "")
      << "the save fails and leaves the reason in errno";
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile("level.dat", &bytes));
  EXPECT_EQ(bytes, "old bank");
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"level.dat"}) << "the temporary file is removed";

  remove("level.dat");
  // Writing the temporary file succeeds, but renaming it over a folder fails with EISDIR.
  mkdir("level.dat", 0700);  // written, but cannot replace the target
  EXPECT_FALSE(WriteLevelBankFile(0));
  EXPECT_EQ(errno, EISDIR) << "the reason is left for the message";
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"level.dat"}) << "the temporary file is removed";
}

// Links at the bank's name or at the name the old temporary file had are
// never written through.
TEST_F(LevelBankTest, SaveNeverWritesThroughALink) {
  WriteBytes("victim", "kept");
  ASSERT_EQ(symlink("victim", "level.dat.tmp"), 0);
  PokeBank(0, 5, 55);
  ASSERT_TRUE(WriteLevelBankFile(0));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile("victim", &bytes));
  EXPECT_EQ(bytes, "kept");
  struct stat st;
  ASSERT_EQ(lstat("level.dat", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, kLevelBankBytes);

  remove("level.dat");
  // A link at the bank's own name is replaced by a regular file, and its target is left unchanged.
  ASSERT_EQ(symlink("victim", "level.dat"), 0);
  ASSERT_TRUE(WriteLevelBankFile(0));
  ASSERT_TRUE(ReadWholeFile("victim", &bytes));
  EXPECT_EQ(bytes, "kept");
  ASSERT_EQ(lstat("level.dat", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// A folder where the bank file should be is an unreadable bank: the levels
// stay empty and the program goes on.
TEST_F(LevelBankTest, AFolderNamedLikeTheBankLeavesTheLevelsEmpty) {
  ASSERT_EQ(mkdir("level.dat", 0700), 0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ReadLevelBankFile(0));
  // The failed read leaves LoadLevelBank returning 0.
  EXPECT_EQ(LoadLevelBank(0), 0);
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < kLevelBankBytes; i += 641) ASSERT_EQ(PeekBank(0, i), 0) << i;
}

// Nothing passes such numbers today; a record past the bank is never read
// nor written.
TEST_F(LevelBankTest, LevelNumbersOutsideTheBankAreRefused) {
  LevelState s;
  s.timeLeft = 123;
  s.tiles.At(0) = 9;
  for (double n : {100.0, -1.0, 1e9, std::nan("")}) {
    EXPECT_FALSE(LoadPlayLevel(s, n, 0)) << n;
    EXPECT_FALSE(LoadPlayLevel(s, n, 1)) << n;
    FetchLevel(s, n);
    StoreLevel(s, n);
    EXPECT_EQ(s.timeLeft, 123) << n;
    EXPECT_EQ(s.tiles.At(0), 9) << n;
  }
  // 99 is the last valid level, since 100 is refused. Its zero time byte loads as 800.
  EXPECT_TRUE(LoadPlayLevel(s, 99, 0));
  EXPECT_EQ(s.timeLeft, 800);
}

TEST_F(LevelBankTest, StoreThenFetchGivesTheLevelBack) {
  LevelState s;
  for (int i = 0; i < kCellCount; ++i) {
    s.tiles.At(i) = i % 64;
    s.food.At(i) = (i * 7) % 128;
    s.order.At(i) = i % 5;
  }
  for (int k = 0; k < kEntityCount; ++k)
    s.entities.At(k) = {double(k + 1), double(k % 17), double(k % 11), double(k), 0, 0};
  s.timeLeft = 805;
  StoreLevel(s, 42);
  // Each record is 642 bytes and time is stored in tens at offset 641, so 805 is stored as 80.
  EXPECT_EQ(PeekBank(0, 42 * 642 + 641), 80);
  // Cell 10's food (70 % 128) sits at 187 + 2·10, with its order (10 % 5 = 0) right after. Entity
  // k's four bytes start at 561 + 4k, with kind last.
  EXPECT_EQ(PeekBank(0, 42 * 642 + 187 + 2 * 10), 70) << "food and order interleaved";
  EXPECT_EQ(PeekBank(0, 42 * 642 + 188 + 2 * 10), 0);
  EXPECT_EQ(PeekBank(0, 42 * 642 + 561 + 4 * 3 + 3), 3);

  LevelState back;
  FetchLevel(back, 42);
  for (int i = 0; i < kCellCount; ++i) {
    EXPECT_EQ(back.tiles.At(i), s.tiles.At(i));
    EXPECT_EQ(back.food.At(i), s.food.At(i));
    EXPECT_EQ(back.order.At(i), s.order.At(i));
  }
  // Fetching clears entity 0's look and kind whatever was stored.
  EXPECT_EQ(back.entities.At(0).look, 0);
  EXPECT_EQ(back.entities.At(0).kind, 0);
  for (int k = 1; k < kEntityCount; ++k) {
    EXPECT_EQ(back.entities.At(k).look, k + 1);
    EXPECT_EQ(back.entities.At(k).x, k % 17);
    EXPECT_EQ(back.entities.At(k).kind, k);
  }
  EXPECT_EQ(back.timeLeft, 800);

  s.timeLeft = 2600;
  StoreLevel(s, 42);
  // 2600 in tens is 260, and its low eight bits are 4.
  EXPECT_EQ(PeekBank(0, 42 * 642 + 641), 4);
}

TEST_F(LevelBankTest, LevelTimeBelowFiftyMeansEightHundred) {
  const struct {
    int stored;
    double time;
  } cases[] = {{0, 800}, {4, 800}, {5, 50}, {80, 800}, {255, 2550}};
  for (const auto& c : cases) {
    Poke(3, 641, c.stored);
    LevelState editor, play;
    FetchLevel(editor, 3);
    LoadPlayLevel(play, 3, 0);
    EXPECT_EQ(editor.timeLeft, c.time) << c.stored;
    EXPECT_EQ(play.timeLeft, c.time) << c.stored;
  }
}

TEST_F(LevelBankTest, EditorFetchPlacesAnUnplacedStartInTheMiddle) {
  LevelState s;
  FetchLevel(s, 0);  // all zero
  EXPECT_EQ(s.entities.At(0).x, 8);
  EXPECT_EQ(s.entities.At(0).y, 5);
  EXPECT_EQ(s.entities.At(19).look, 1);
  EXPECT_EQ(s.entities.At(19).x, 0);

  // Entity 6's kind byte. Any entity with a kind stops the start from being placed.
  Poke(1, 564 + 4 * 6, 2);  // some germ has a kind: the start stays at 0,0
  FetchLevel(s, 1);
  EXPECT_EQ(s.entities.At(0).x, 0);
  EXPECT_EQ(s.entities.At(0).y, 0);

  Poke(2, 564, 3);  // entity 0's own kind counts, then is cleared
  FetchLevel(s, 2);
  EXPECT_EQ(s.entities.At(0).x, 0);
  EXPECT_EQ(s.entities.At(0).kind, 0);
}

TEST_F(LevelBankTest, CellsOutsideTheFieldAreClamped) {
  // x 200 is clamped to 16 and y 11 to 10.
  Poke(4, 562 + 4 * 2, 200);
  Poke(4, 563 + 4 * 2, 11);
  Poke(4, 564 + 4 * 2, 1);
  LevelState editor, play;
  FetchLevel(editor, 4);
  LoadPlayLevel(play, 4, 0);
  for (LevelState* s : {&editor, &play}) {
    EXPECT_EQ(s->entities.At(2).x, 16);
    EXPECT_EQ(s->entities.At(2).y, 10);
  }
}

TEST_F(LevelBankTest, FullLoadStartsGermsAfreshAndRestartKeepsTheirMotion) {
  const struct {
    int kind;
    double heading;
  } kinds[] = {{1, 0}, {2, 1}, {10, 1}, {11, 2}, {12, 3}, {13, 0}, {19, 2}, {21, 7}, {22, 0}};
  int k = 1;
  for (const auto& c : kinds) Poke(6, 564 + 4 * k++, c.kind);
  Poke(6, 187, 3);  // food in cell 0
  LevelState s;
  // Every heading and counter is prefilled so a full load's reset is visible.
  for (int e = 0; e < kEntityCount; ++e) s.entities.At(e).heading = 5, s.entities.At(e).counter = 9;
  LoadPlayLevel(s, 6, 0);
  k = 1;
  for (const auto& c : kinds) {
    EXPECT_EQ(s.entities.At(k).heading, c.heading) << "kind " << c.kind;
    EXPECT_EQ(s.entities.At(k++).counter, 0);
  }
  EXPECT_EQ(s.food.At(0), 3);

  s.food.At(0) = 0;  // eaten
  s.entities.At(1).heading = 1;
  s.entities.At(1).counter = 4;
  // Mode 1 is a restart: eaten food stays eaten and the germs keep their heading and counter.
  LoadPlayLevel(s, 6, 1);
  EXPECT_EQ(s.food.At(0), 0) << "a restart keeps the food eaten";
  EXPECT_EQ(s.entities.At(1).heading, 1);
  EXPECT_EQ(s.entities.At(1).counter, 4);
}

}  // namespace
