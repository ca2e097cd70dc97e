/*
 * Tests a cache that holds one text file at a time as numbered lines: reads pick a line or a
 * number by index, stores change only the cached copy, and changes reach the disk when another
 * name is selected or FlushLineFile runs. The fixture resets errorNumber and flushes around each
 * test, so every test starts with an empty cache and no pending write. Error 7 marks an index
 * outside 0 to 255. Error 3 marks a missing file, an overlong name, or a store the slots could not
 * write back without losing bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/Crate.h"
#include "files/LineFileCache.h"
#include "tests/files/FilesTestSupport.h"

namespace {

class LineFileTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    // The calls set errorNumber but never clear it, so each test's checks must see only its own
    // errors.
    errorNumber = 0;
  }
  void TearDown() override {
    // The cache is global: flushing here writes any pending store while the temporary folder still
    // exists, instead of leaking it into the next test.
    FlushLineFile();
    errorNumber = 0;
    InTempFolder::TearDown();
  }
};

TEST_F(LineFileTest, PicksLinesByNumber) {
  WriteFile("abc.txt", "a\r\nb\r\nc\r\n");
  EXPECT_STREQ(PICKFILELINE("abc.txt", 0).CStr(), "a");
  EXPECT_STREQ(PICKFILELINE("abc.txt", 2).CStr(), "c");
  EXPECT_STREQ(PICKFILELINE("abc.txt", 3).CStr(), "NO_DATA");
  EXPECT_STREQ(PICKFILELINE("abc.txt", 2.9).CStr(), "c");
  EXPECT_EQ(errorNumber, 0);
  EXPECT_STREQ(PICKFILELINE("abc.txt", 256).CStr(), "NO_DATA");
  EXPECT_EQ(errorNumber, 7);
  errorNumber = 0;
  EXPECT_STREQ(PICKFILELINE("abc.txt", -1).CStr(), "NO_DATA");
  EXPECT_EQ(errorNumber, 7);
  // highestLine is the index of the last line read, not a count: three lines give 2.
  EXPECT_EQ(TheLineFileCache().highestLine, 2);
}

TEST_F(LineFileTest, StoresAreWrittenBackWhenAnotherFileIsSelected) {
  SETFILELINE("new.txt", 5, "five");
  EXPECT_FALSE(FileExists("new.txt"));
  EXPECT_EQ(errorNumber, 3);  // the file did not exist yet
  PICKFILELINE("other.txt", 0);
  EXPECT_EQ(ReadFile("new.txt"), "\r\n\r\n\r\n\r\n\r\nfive\r\n");

  SETFILENUMBER("num.txt", 0, 2.5);
  SETFILENUMBER("num.txt", 1, 0.5);
  EXPECT_EQ(PICKFILENUMBER("num.txt", 0), 2.5);
  FlushLineFile();
  FlushLineFile();  // nothing left to write
  // 0.5 is written without its leading zero, as .5.
  EXPECT_EQ(ReadFile("num.txt"), "2.5\r\n.5\r\n");
  EXPECT_EQ(PICKFILENUMBER("num.txt", 1), 0.5);
  // An index past the stored lines reads as 0.0 and raises no error.
  EXPECT_EQ(PICKFILENUMBER("num.txt", 7), 0.0);

  errorNumber = 0;
  SETFILELINE("num.txt", 256, "x");
  EXPECT_EQ(errorNumber, 7);
  SETFILELINE("num.txt", -1, "x");
  FlushLineFile();
  // Neither the store at 256 nor the one at -1 changed the file.
  EXPECT_EQ(ReadFile("num.txt"), "2.5\r\n.5\r\n");
}

TEST_F(LineFileTest, TrailingControlCharactersAreHiddenButKept) {
  const std::string s63(63, 'x');
  WriteFile("t.txt", "tab\t\r\n" + s63 + "\r\n");
  EXPECT_STREQ(PICKFILELINE("t.txt", 0).CStr(), "tab");
  EXPECT_EQ(PICKFILELINE("t.txt", 1).CStr(), s63);
  SETFILELINE("t.txt", 2, "end");
  FlushLineFile();
  EXPECT_EQ(ReadFile("t.txt"), "tab\t\r\n" + s63 + "\r\nend\r\n");
}

TEST_F(LineFileTest, NamesDifferingInCaseAreTwoFiles) {
  WriteFile("lang.txt", "old\r\n");
  SETFILELINE("lang.txt", 0, "new");
  // Another spelling flushes the first and reloads, finding it by case.
  EXPECT_STREQ(PICKFILELINE("Lang.txt", 0).CStr(), "new");
  EXPECT_EQ(ReadFile("lang.txt"), "new\r\n");
}

TEST_F(LineFileTest, MissingFileAnswersNoFileOnceThenNoData) {
  EXPECT_STREQ(PICKFILELINE("none.txt", 0).CStr(), "NO_FILE");
  EXPECT_EQ(errorNumber, 3);
  // The cache now holds this name with no lines, so a second read answers NO_DATA.
  EXPECT_STREQ(PICKFILELINE("none.txt", 0).CStr(), "NO_DATA");
  FlushLineFile();
  EXPECT_FALSE(FileExists("none.txt"));
}

TEST_F(LineFileTest, FilesBeyondTheSlotsReadCutAndRefuseStores) {
  std::string file = std::string(1500, 'L') + "\r\nnext\r\n";
  for (int k = 0; k < 300; ++k) file += "n" + std::to_string(k) + "\n";
  WriteFile("long.txt", file);
  EXPECT_EQ(PICKFILELINE("long.txt", 0).CStr(), std::string(1023, 'L'));
  EXPECT_STREQ(PICKFILELINE("long.txt", 1).CStr(), "next");
  EXPECT_STREQ(PICKFILELINE("long.txt", 255).CStr(), "n253");
  EXPECT_EQ(TheLineFileCache().highestLine, 255);
  EXPECT_EQ(errorNumber, 0);

  // A write-back would lose what the slots do not hold: the store is refused.
  SETFILELINE("long.txt", 3, "s");
  EXPECT_EQ(errorNumber, 3);
  EXPECT_STREQ(PICKFILELINE("long.txt", 3).CStr(), "n1");
  FlushLineFile();
  EXPECT_EQ(ReadFile("long.txt"), file);
}

// At the edges of what the slots hold: a file they hold whole takes the store;
// one they would cut keeps its bytes, the store refused with error 3.
TEST_F(LineFileTest, StoresAtTheEdgesOfTheSlots) {
  std::string lines256, lines257;
  for (int k = 0; k < 256; ++k) lines256 += "n" + std::to_string(k) + "\n";
  lines257 = lines256 + "n256\n";
  const struct {
    std::string file;
    bool refused;
    std::string firstLine;  // as written back, when the store is taken
  } cases[] = {
      {lines256, false, "n0"},
      {lines257, true, ""},
      {std::string(1023, 'L') + "\r\nnext\r\n", false, std::string(1023, 'L')},
      // A full slot whose own last byte is a carriage return keeps it.
      {std::string(1022, 'L') + "\r\r\nnext\r\n", false, std::string(1022, 'L') + "\r"},
      {std::string(1023, 'L') + "\r\r\nnext\r\n", true, ""},
      {std::string(1024, 'L') + "\r\nnext\r\n", true, ""},
      {std::string("a\0b\r\nnext\r\n", 11), true, ""},  // the slot would end at the 0
  };
  // Each case clears errorNumber and flushes after its checks, so the next case reloads edge.txt
  // from disk.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 40));
    WriteFile("edge.txt", c.file);
    errorNumber = 0;
    SETFILELINE("edge.txt", 1, "s");
    EXPECT_EQ(errorNumber, c.refused ? 3 : 0);
    FlushLineFile();
    if (c.refused) {
      EXPECT_EQ(ReadFile("edge.txt"), c.file);
    } else {
      const std::string written = ReadFile("edge.txt");
      // Only the text before the first carriage return and line feed is compared with firstLine.
      EXPECT_EQ(written.substr(0, written.find("\r\n")), c.firstLine);
      EXPECT_STREQ(PICKFILELINE("edge.txt", 1).CStr(), "s");
    }
    FlushLineFile();
  }
}

TEST_F(LineFileTest, OverlongStoredTextsAreCutToTheSlot) {
  SETFILELINE("short.txt", 0, RuntimeString(std::string(2000, 's').c_str()));
  EXPECT_EQ(PICKFILELINE("short.txt", 0).CStr(), std::string(1023, 's'));
}

TEST_F(LineFileTest, NamesTooLongToKeepAreRefused) {
  const RuntimeString name(std::string(1100, 'n').c_str());
  // A name of 1100 characters is too long to keep, so the store is refused with error 3.
  SETFILELINE(name, 0, "lost");
  EXPECT_EQ(errorNumber, 3);
  EXPECT_STREQ(PICKFILELINE("", 0).CStr(), "NO_DATA");  // the store went nowhere
  EXPECT_STREQ(PICKFILELINE(name, 0).CStr(), "NO_FILE");
}

TEST_F(LineFileTest, LinesFromTheArchiveAreWrittenToTheRequestedName) {
  WriteArchive("res.ram", {{"packed.txt", "one\ntwo\n"}});
  Crate slot;
  slot.Assign("res.ram");
  firstCrate = &slot;
  // The archive entry is named packed.txt, yet the path with its folder finds it.
  EXPECT_STREQ(PICKFILELINE("data/packed.txt", 1).CStr(), "two");
  SETFILELINE("data/packed.txt", 0, "ONE");
  // The folder is made only before the flush, because the write-back goes to the requested path,
  // folder included.
  ASSERT_EQ(system("mkdir data"), 0);
  FlushLineFile();
  firstCrate = nullptr;
  EXPECT_EQ(ReadFile("data/packed.txt"), "ONE\r\ntwo\r\n");
  slot.Reset();
}

}  // namespace
