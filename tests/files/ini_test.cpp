#include <gtest/gtest.h>

#include <string>

#include "AllocationCounter.h"
#include "files/Crate.h"
#include "files/IniStore.h"
#include "tests/files/FilesTestSupport.h"

namespace {

class IniTest : public InTempFolder {
 protected:
  void TearDown() override {
    FlushIniTable();
    InTempFolder::TearDown();
  }
  // The written form of the global store after a save to "out.ini".
  std::string Saved() {
    IniFile& table = TheIniTable();
    table.fileName = "out.ini";
    table.dirty = 1;
    table.Save();
    return ReadFile("out.ini");
  }
};

std::string Get(const char* section, const char* key) { return READINI(section, key).CStr(); }

TEST_F(IniTest, ParsesSectionsEntriesAndComments) {
  WriteFile("video.ini",
            "[Video]\r\n  Width = 320\r\n; comment\r\nDepth=16\t\r\nPad=16  \r\n"
            "bare word\r\nno equals here\r\nk=\r\nk =   \r\n=x\r\nexpr = a=b; c \r\n" +
                // A line ends at a 0 byte: the first adds nothing, the second ends in a tab.
                std::string("z=\0x\r\nnul=ab\t\0zz\r\n", 18));
  SELECTINI("video.ini");
  EXPECT_EQ(Get("video", "WIDTH"), "320");
  EXPECT_EQ(Get("Video", "Depth"), "16");
  EXPECT_EQ(Get("Video", "Pad"), "16  ");
  EXPECT_EQ(Get("Video", ""), "x");
  EXPECT_EQ(Get("Video", "expr"), "a=b; c ");
  EXPECT_EQ(Get("Video", "k"), "NO_DATA");
  EXPECT_EQ(Get("Video", "bare"), "NO_DATA");
  EXPECT_EQ(Get("Video", "z"), "NO_DATA");
  EXPECT_EQ(Get("Video", "nul"), "ab");
  EXPECT_EQ(Get("Audio", "Width"), "NO_DATA");
  EXPECT_EQ(TheIniTable().sections.count, 1);
  EXPECT_EQ(TheIniTable().sections.data[0].entries.count, 6);
}

TEST_F(IniTest, HeaderNamesAndSectionsWithoutEntries) {
  WriteFile("h.ini", "top=1\n[Empty]\n[ Maps ]\na=1\n[Two Words]\nb=2\n[a]]\nc=3\n[]\nd=4\n[Next]\ne=5");
  SELECTINI("h.ini");
  EXPECT_EQ(Get("", "top"), "1");
  EXPECT_EQ(Get("Maps", "a"), "1");
  EXPECT_EQ(Get("Two", "b"), "2");
  EXPECT_EQ(Get("a]", "c"), "3");
  EXPECT_EQ(Get("Empty", "a"), "NO_DATA");
  // [] kept the name a], so d sits in a second a] section that Get never reaches.
  EXPECT_EQ(Get("a]", "d"), "NO_DATA");
  EXPECT_EQ(Get("Next", "e"), "5");
  EXPECT_EQ(Saved(),
            "[]\r\ntop=1\r\n[Maps]\r\na=1\r\n[Two]\r\nb=2\r\n[a]]\r\nc=3\r\n[a]]\r\nd=4\r\n"
            "[Next]\r\ne=5\r\n");
}

TEST_F(IniTest, FinalLineOfOnePieceAndOverlongLines) {
  std::string last = "key=" + std::string(60, 'v');  // 64 bytes, no line feed
  WriteFile("p.ini", "[S]\n" + last);
  SELECTINI("p.ini");
  EXPECT_EQ(Get("S", "key"), std::string(60, 'v'));
  WriteFile("long.ini", "[S]\nlong=" + std::string(1100, 'w') + "\nafter=1\n");
  SELECTINI("long.ini");
  EXPECT_EQ(Get("S", "long"), std::string(1019, 'w'));  // the rest is a bare word
  EXPECT_EQ(Get("S", "after"), "1");
}

// A file of many short entries costs the heap in proportion to its bytes:
// texts of their own size, and an entry array that grows by half at a time
// (growing it by a fixed step copied every entry, every text with it, at
// each step). Sections and entries keep the file's order through the moves.
TEST_F(IniTest, ReadingTakesHeapInProportionToTheFile) {
  constexpr size_t kBytesPerFileByte = 32, kFixedBytes = 64 << 10;
  std::string entries, sections;
  for (int i = 0; i < 16384; ++i) entries += "a=" + std::to_string(i % 10) + "\n";
  for (int i = 0; i < 300; ++i) sections += "[s" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
  WriteFile("entries.ini", entries);
  WriteFile("sections.ini", sections);
  {
    allocation_counter::PeakScope peak;
    IniFile ini;
    ini.LoadPath("entries.ini");
    EXPECT_LE(peak.Growth(), kBytesPerFileByte * entries.size() + kFixedBytes);
    ASSERT_EQ(ini.sections.count, 1);
    ASSERT_EQ(ini.sections.data[0].entries.count, 16384);
    for (int32_t e = 0; e < 16384; e += 1111)
      EXPECT_EQ(ini.sections.data[0].entries.data[e].value.CStr(), std::to_string(e % 10));
  }
  IniFile ini;
  ini.LoadPath("sections.ini");
  ASSERT_EQ(ini.sections.count, 300);
  for (int32_t s = 0; s < 300; s += 37) {
    EXPECT_EQ(ini.sections.data[s].name.CStr(), "s" + std::to_string(s));
    EXPECT_EQ(ini.Get(("s" + std::to_string(s)).c_str(), "k").CStr(), std::to_string(s));
  }
}

// Every shape of file costs the heap in proportion to its bytes, a section
// every five bytes too (each section once started with room for 512
// entries). Empty headers after a long name, each copying it (230 bytes a
// byte of file), are refused within the same bound. The files end without a
// line feed.
TEST_F(IniTest, EveryShapeTakesHeapInProportionToTheFile) {
  constexpr size_t kBytesPerFileByte = 32, kFixedBytes = 64 << 10, kFileBytes = 64 << 10;
  struct Shape {
    const char* name;
    std::string (*piece)(int i);
    int32_t sections;  // per piece
    bool refused = false;
  };
  const Shape shapes[] = {
      {"sections", [](int i) { return "[s" + std::to_string(i) + "]\nk=v\n"; }, 1},
      {"one section name repeated", [](int) { return std::string("[s]\nk=v\n"); }, 1},
      {"empty headers", [](int) { return std::string("=v\n[\n"); }, 1},
      {"empty headers after a long name",
       [](int i) { return i == 0 ? "[" + std::string(1000, 'n') + "]\n=v\n" : std::string("[\n=v\n"); }, 1,
       true},
      {"many keys", [](int i) { return "k" + std::to_string(i) + "=v\n"; }, 0},
      {"long keys and values",
       [](int) { return std::string(400, 'k') + "=" + std::string(600, 'v') + "\r\n"; }, 0},
      {"one key repeated", [](int) { return std::string("key=1\n"); }, 0},
      {"comments and blank lines", [](int) { return std::string("; note\n\n\t\r\n a=b\n"); }, 0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::string text;
    int pieces = 0;
    while (text.size() < kFileBytes) text += shape.piece(pieces++);
    text.pop_back();
    WriteFile("shape.ini", text);
    allocation_counter::PeakScope peak;
    IniFile ini;
    testing::internal::CaptureStdout();
    ini.LoadPath("shape.ini");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), shape.refused ? "# malloc error\nshape.ini\n" : "");
    EXPECT_LE(peak.Growth(), kBytesPerFileByte * text.size() + kFixedBytes);
    if (shape.refused) {
      EXPECT_EQ(ini.sections.count, 0);
      continue;
    }
    EXPECT_EQ(ini.sections.count, shape.sections ? pieces : 1);
    const IniSection& last = ini.sections.data[ini.sections.count - 1];
    EXPECT_EQ(last.entries.count, shape.sections ? 1 : pieces);
  }
}

// Sections made by edits start as small as read ones, copies of them too.
TEST_F(IniTest, SectionsMadeByEditsCostWhatTheyHold) {
  constexpr int kSections = 300;
  constexpr size_t kBytesPerSection = 2 << 10, kFixedBytes = 64 << 10;  // texts of 512 bytes each
  IniFile ini;
  allocation_counter::PeakScope peak;
  for (int i = 0; i < kSections; ++i) ini.Write(("s" + std::to_string(i)).c_str(), "k", "v");
  EXPECT_LE(peak.Growth(), kSections * kBytesPerSection + kFixedBytes);
  ASSERT_EQ(ini.sections.count, kSections);
  const IniSection copy(ini.sections.data[7]);
  EXPECT_EQ(copy.entries.minCapacity, IniSection().entries.minCapacity);
  EXPECT_STREQ(copy.entries.data[0].value.CStr(), "v");
}

// Entry arrays grow by half at a time: 16384 entries take a few dozen
// growths, where steps of 128 took 128, each copying every entry.
TEST_F(IniTest, EntryArraysGrowByHalfAtATime) {
  constexpr int kEntries = 16384;
  std::string text;
  for (int i = 0; i < kEntries; ++i) text += "a=" + std::to_string(i % 10) + "\n";
  WriteFile("entries.ini", text);
  IniFile ini;
  // The counter records each block size the first time it meets it, with a
  // block of its own: a first read meets them all.
  ini.LoadPath("entries.ini");
  const uint64_t before = allocation_counter::Allocations();
  ini.LoadPath("entries.ini");
  ASSERT_EQ(ini.sections.count, 1);
  ASSERT_EQ(ini.sections.data[0].entries.count, kEntries);
  // Each entry makes its key and its value; the rest are the arrays.
  const uint64_t arrays = allocation_counter::Allocations() - before - 2 * kEntries;
  EXPECT_LE(arrays, 40u);
}

// A file the memory cannot hold is refused whole, wherever the memory runs
// out, and so is one past its share of the heap: the store is empty and
// unnamed, so edits after it never reach the file.
TEST_F(IniTest, FileTheMemoryCannotHoldIsRefusedAndKept) {
  const std::string text = "[a]\nk=1\n[b]\nk=2\nlong=" + std::string(40, 'x') + "\n";
  WriteFile("big.ini", text);
  const RuntimeString name("big.ini");
  IniFile ini;
  ini.Load(name);
  ASSERT_EQ(ini.sections.count, 2);
  int refused = 0;
  // Allocation 1 is the copy of the name, made before the read.
  for (uint64_t n = 2;; ++n) {
    ASSERT_LT(n, 100u);
    testing::internal::CaptureStdout();
    {
      allocation_counter::FailScope failing(n);
      ini.Load(name);
    }
    const std::string said = testing::internal::GetCapturedStdout();
    if (ini.sections.count == 2) break;
    ++refused;
    EXPECT_EQ(ini.sections.count, 0) << n;
    EXPECT_STREQ(ini.fileName.CStr(), "") << n;
    EXPECT_EQ(said, "# malloc error\nbig.ini\n") << n;
    ini.Write("a", "k", "changed");
    ini.Save();
  }
  EXPECT_GT(refused, 3);
  EXPECT_EQ(ReadFile("big.ini"), text);

  // Each empty header would copy the long name before it.
  std::string copies = "[" + std::string(1000, 'n') + "]\n=v\n";
  for (int i = 0; i < 200; ++i) copies += "[\n=v\n";
  WriteFile("big.ini", copies);
  testing::internal::CaptureStdout();
  ini.Load(name);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "# malloc error\nbig.ini\n");
  EXPECT_EQ(ini.sections.count, 0);
  EXPECT_STREQ(ini.fileName.CStr(), "");
  ini.Write("a", "k", "changed");
  ini.Save();
  EXPECT_TRUE(ReadFile("big.ini") == copies) << "written over";
}

TEST_F(IniTest, WriteInsertsReplacesAndDeletes) {
  SELECTINI("missing.ini");
  EXPECT_EQ(TheIniTable().sections.count, 0);
  EXPECT_STREQ(TheIniTable().fileName.CStr(), "missing.ini");
  WRITEINI("P", "k", "1");
  WRITEINI("Q", "k", "2");
  WRITEINI("R", "k", "3");
  WRITEINI("p", "K", "one");  // replaces, key keeps its case
  WRITEINI("P", "gone", "x");
  WRITEINI("P", "gone", "");   // removes
  WRITEINI("P", "blank", "");  // added with an empty value
  EXPECT_EQ(Get("P", "k"), "one");
  EXPECT_EQ(Get("P", "gone"), "NO_DATA");
  EXPECT_EQ(Get("P", "blank"), "");
  SELECTINI("other.ini");  // writes missing.ini back
  EXPECT_EQ(ReadFile("missing.ini"), "[P]\r\nk=one\r\nblank=\r\n[Q]\r\nk=2\r\n[R]\r\nk=3\r\n");

  SELECTINI("missing.ini");
  EXPECT_EQ(Get("P", "blank"), "NO_DATA");  // dropped by the load
  WRITEINI("nothing", "", "");              // no such section: no change
  EXPECT_EQ(TheIniTable().dirty, 0);
  WRITEINI("p", "", "");
  EXPECT_EQ(TheIniTable().dirty, 1);
  EXPECT_EQ(Saved(), "[R]\r\nk=3\r\n[Q]\r\nk=2\r\n");
}

TEST_F(IniTest, EntriesBeforeAnyHeaderAreSavedUnderAnEmptyHeader) {
  WriteFile("f.ini", "a=1\n[S]\nb=2\n");
  SELECTINI("f.ini");
  EXPECT_EQ(Get("", "a"), "1");
  WRITEINI("S", "b", "3");
  FlushIniTable();
  FlushIniTable();
  EXPECT_EQ(ReadFile("f.ini"), "[]\r\na=1\r\n[S]\r\nb=3\r\n");
  EXPECT_EQ(TheIniTable().sections.count, 0);
}

TEST_F(IniTest, StoreFromTheArchiveSavesUnderTheRequestedName) {
  const std::string text = "[S]\nk=packed\n";
  WriteArchive("res.ram", {{"cfg.ini", text}});
  Crate slot;
  slot.Assign("res.ram");
  firstCrate = &slot;
  SELECTINI("cfg.ini");
  std::string temp = slot.lastTempFile;
  EXPECT_EQ(Get("s", "K"), "packed");
  EXPECT_STREQ(TheIniTable().fileName.CStr(), "cfg.ini");
  WRITEINI("S", "k", "changed");
  FlushIniTable();
  firstCrate = nullptr;
  EXPECT_EQ(ReadFile("cfg.ini"), "[S]\r\nk=changed\r\n");
  EXPECT_EQ(ReadFile(temp), text);  // only read
  slot.Reset();
}

TEST_F(IniTest, OwnStoresSaveWhenDestroyedOnlyIfEdited) {
  WriteFile("own.ini", "[A]\nx=1\n");
  {
    IniFile ini;
    ini.Load("own.ini");
    EXPECT_STREQ(ini.Get("a", "x").CStr(), "1");
    EXPECT_EQ(ini.sections.growStep, 16);
    EXPECT_EQ(ini.sections.minCapacity, 8);
  }
  EXPECT_EQ(ReadFile("own.ini"), "[A]\nx=1\n");
  {
    IniFile ini;
    ini.Load("own.ini");
    ini.Write("A", "y", "2");
  }
  EXPECT_EQ(ReadFile("own.ini"), "[A]\r\nx=1\r\ny=2\r\n");
}

}  // namespace
