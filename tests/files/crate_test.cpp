#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "files/Crate.h"
#include "files/CrateCodec.h"
#include "files/CrateCommands.h"
#include "platform/SystemPaths.h"
#include "tests/FileProbes.h"
#include "tests/files/FilesTestSupport.h"
#include "tools/CratePack.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string RandomText(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, ' ');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

void Save(const std::string& path, const Bytes& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<CrateEntry> Directory(const std::string& path) {
  std::vector<CrateEntry> entries;
  FILE* f = fopen(path.c_str(), "rb");
  CrateDirectory directory;
  if (f && directory.Open(f) == CrateDirectory::OpenResult::kOk) {
    CrateEntry e;
    while (directory.Next(e)) entries.push_back(e);
  }
  if (f) fclose(f);
  return entries;
}

char Letter(int32_t v) { return static_cast<char>('A' + (static_cast<uint32_t>(v) & 0xFF) % 26); }

std::string TempPathFor(const CrateEntry& e) {
  return platform::HostPath(
      (std::string("/mnt/sd/sbx") + Letter(e.dataOffset) + Letter(e.dataSize) + e.name).c_str());
}

std::vector<std::string> TempFiles() {
  std::vector<std::string> names;
  std::string folder = platform::HostPath("/mnt/sd/");
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (strncmp(e->d_name, "sbx", 3) == 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

class CrateTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    ASSERT_TRUE(TempFiles().empty());
  }
  void TearDown() override {
    crate.Reset();
    EXPECT_TRUE(TempFiles().empty());
    InTempFolder::TearDown();
  }
  // Looks name up in place, as the loaders do; the printed lines go to printed.
  int Find(const char* name) {
    strcpy(out, name);
    testing::internal::CaptureStdout();
    int result = crate.FindFile(out, out);
    printed = testing::internal::GetCapturedStdout();
    return result;
  }

  Crate crate;
  char out[Crate::kPathSize];
  std::string printed;
};

TEST_F(CrateTest, FindsEntriesByBaseNameInAnyCaseAndRemovesTheLastTemporaryFile) {
  const std::string title = RandomText(3000, 1) + std::string(5000, 'z');
  Save("tarno.ram", PackArchive({{"title.png", title}, {"Data.BIN", "0123456789"}}));
  std::vector<CrateEntry> dir = Directory("tarno.ram");
  ASSERT_EQ(dir.size(), 2u);
  crate.Assign("tarno.ram");

  ASSERT_EQ(Find("tarno/img/Title.PNG"), 1) << printed;
  const std::string first = TempPathFor(dir[0]);
  EXPECT_STREQ(out, first.c_str());
  EXPECT_STREQ(crate.lastTempFile, first.c_str());
  EXPECT_EQ(ReadFile(first), title);

  ASSERT_EQ(Find("..\\DATA.bin"), 1);  // '\\' separates too; stored case kept
  const std::string second = TempPathFor(dir[1]);
  EXPECT_STREQ(out, second.c_str());
  EXPECT_NE(second.find("Data.BIN"), std::string::npos);
  EXPECT_FALSE(FileExists(first));
  EXPECT_EQ(ReadFile(second), "0123456789");

  // A plain file beside the program wins and still ends the last temporary file.
  WriteFile("title.png", "on disk");
  ASSERT_EQ(Find("TITLE.png"), 1);
  EXPECT_STREQ(out, "TITLE.png");
  EXPECT_FALSE(FileExists(second));
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_STREQ(crate.lastTempFile, "");
}

// A lookup tells what the name resolved to: names of one archive entry or
// one file get one key, however they are spelt, and an entry the caller
// knows already is neither decoded nor written again.
TEST_F(CrateTest, KeysTellWhatANameResolvesTo) {
  Save("tarno.ram", PackArchive({{"title.png", "title"}, {"data.bin", "0123456789"}}));
  crate.Assign("tarno.ram");
  WriteFile("beside.txt", "on disk");
  const auto same = [](const ResourceKey& a, const ResourceKey& b) { return !(a < b) && !(b < a); };
  const auto key = [&](const char* name, const KnownResource& known, ResourceKey* found) {
    strcpy(out, name);
    testing::internal::CaptureStdout();
    const int result = crate.FindFile(out, out, sizeof out, known, found);
    printed = testing::internal::GetCapturedStdout();
    return result;
  };
  ResourceKey title, again, data, disk, diskAgain;
  ASSERT_EQ(key("a/title.png", nullptr, &title), 1);
  EXPECT_EQ(title.kind, ResourceKey::kArchiveEntry);
  EXPECT_EQ(TempFiles().size(), 1u);
  const KnownResource knowsTitle = [&](const ResourceKey& k) { return same(k, title); };
  // Known: nothing decoded or written; the last temporary file went, as at
  // every lookup.
  ASSERT_EQ(key("b/TITLE.png", knowsTitle, &again), 2);
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(same(again, title));
  EXPECT_TRUE(TempFiles().empty());
  ASSERT_EQ(key("c/data.bin", knowsTitle, &data), 1);
  EXPECT_FALSE(same(data, title));
  EXPECT_EQ(ReadFile(out), "0123456789");
  ASSERT_EQ(key("beside.txt", knowsTitle, &disk), 1);
  ASSERT_EQ(key(".//BESIDE.txt", knowsTitle, &diskAgain), 1);
  EXPECT_EQ(disk.kind, ResourceKey::kFile);
  EXPECT_TRUE(same(disk, diskAgain));
  EXPECT_FALSE(same(disk, title));
  ResourceKey missing;
  EXPECT_EQ(key("nothing.png", knowsTitle, &missing), 0);
  EXPECT_EQ(missing.kind, ResourceKey::kNone);

  // A peek tells the entry a lookup would extract, quietly, and leaves the
  // last temporary file and the slot as they were.
  ASSERT_EQ(key("c/data.bin", nullptr, &data), 1);
  const std::string last = crate.lastTempFile;
  struct Peek {
    const char* name;
    bool found;
    const ResourceKey* same;
  } peeks[] = {{"x/TITLE.png", true, &title}, {"data.BIN", true, &data}, {"beside.txt", false, nullptr},
               {"BESIDE.TXT", false, nullptr}, {"nothing.png", false, nullptr}, {"a/..", false, nullptr}};
  for (const Peek& p : peeks) {
    SCOPED_TRACE(p.name);
    ResourceKey told;
    testing::internal::CaptureStdout();
    EXPECT_EQ(crate.PeekEntry(p.name, &told), p.found);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    if (p.same) {
      EXPECT_TRUE(same(told, *p.same));
    }
    EXPECT_EQ(crate.lastTempFile, last);
    EXPECT_EQ(ReadFile(last), "0123456789");
  }
  crate.enabled = 0;
  ResourceKey off;
  EXPECT_FALSE(crate.PeekEntry("title.png", &off));
}

TEST_F(CrateTest, TemporaryNameTakesLettersFromOffsetAndSize) {
  // An entry at offset 1000 holding 5000 stored bytes becomes sbxYGtitle.png.
  std::string content;
  CrateCodec codec;
  codec.mode = CrateCodec::kModeLzo;
  for (size_t n = 4800; n < 5000 && codec.outputLength != 5000; ++n) {
    content = RandomText(n, 7);
    codec.Compress(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(n));
  }
  ASSERT_EQ(codec.outputLength, 5000);
  Bytes archive(codec.output, codec.output + 5000);
  archive.insert(archive.begin(), 1000, 0xEE);  // the entry starts at offset 1000
  int32_t directoryOffset = static_cast<int32_t>(archive.size());
  const char name[] = "title.png";
  archive.push_back(9);
  archive.insert(archive.end(), name, name + 9);
  for (int32_t v : {1000, 5000})
    for (int k = 0; k < 4; ++k) archive.push_back(static_cast<uint8_t>(v >> (8 * k)));
  archive.push_back(0);
  archive.insert(archive.end(), {'s', 'b', 'X'});
  for (int k = 0; k < 4; ++k) archive.push_back(static_cast<uint8_t>(directoryOffset >> (8 * k)));
  Save("tarno.ram", archive);
  crate.Assign("tarno.ram");

  ASSERT_EQ(Find("title.png"), 1) << printed;
  EXPECT_STREQ(out, platform::HostPath("/mnt/sd/sbxYGtitle.png").c_str());
  EXPECT_EQ(ReadFile(out), content);
}

TEST_F(CrateTest, DirectoryCountedFromTheEnd) {
  Save("end.ram", PackArchive({{"a.txt", "first"}, {"b.txt", RandomText(700, 2)}}, true));
  std::vector<CrateEntry> dir = Directory("end.ram");
  ASSERT_EQ(dir.size(), 2u);
  EXPECT_LT(dir[0].dataOffset, 0);
  crate.Assign("end.ram");
  ASSERT_EQ(Find("B.TXT"), 1) << printed;
  EXPECT_EQ(ReadFile(out), RandomText(700, 2));
  ASSERT_EQ(Find("a.txt"), 1);
  EXPECT_EQ(ReadFile(out), "first");
}

TEST_F(CrateTest, FirstOfTwoNamesDifferingInCaseWins) {
  Save("dup.ram", PackArchive({{"Same.txt", "one"}, {"same.TXT", "two"}}));
  crate.Assign("dup.ram");
  ASSERT_EQ(Find("SAME.txt"), 1);
  EXPECT_EQ(ReadFile(out), "one");
}

TEST_F(CrateTest, ResolvingTheResultAgainKeepsIt) {
  Save("t.ram", PackArchive({{"list.ini", "[objects]\r\n"}}));
  crate.Assign("t.ram");
  ASSERT_EQ(Find("list.ini"), 1);
  std::string temp = out;
  ASSERT_EQ(Find(temp.c_str()), 1);
  EXPECT_EQ(out, temp);
  EXPECT_EQ(ReadFile(temp), "[objects]\r\n");
  EXPECT_EQ(Find("other"), 0);
  EXPECT_FALSE(FileExists(temp));
}

TEST_F(CrateTest, SlotStatesAndMessages) {
  Save("good.ram", PackArchive({{"a.txt", "a"}}));
  WriteFile("foreign.ram", "this is no archive at all");

  EXPECT_EQ(Find(""), 0);
  EXPECT_STREQ(out, "");

  EXPECT_EQ(Find("a.txt"), 0);  // no archive named yet
  EXPECT_NE(printed.find("can't open(2): a.txt\n"), std::string::npos);
  EXPECT_EQ(crate.enabled, 0);
  EXPECT_EQ(Find("a.txt"), 0);
  EXPECT_NE(printed.find("can't open(0): a.txt\n"), std::string::npos);
  EXPECT_STREQ(out, "a.txt");  // untouched

  crate.Assign("missing.ram");
  EXPECT_EQ(Find("a.txt"), 0);
  EXPECT_NE(printed.find("can't open(1): a.txt\n"), std::string::npos);
  EXPECT_EQ(crate.enabled, 0);

  crate.Assign("foreign.ram");
  EXPECT_EQ(Find("a.txt"), 0);
  EXPECT_EQ(printed.find("can't open("), std::string::npos);  // silently disabled
  EXPECT_EQ(crate.enabled, 0);
  EXPECT_EQ(Find("a.txt"), 0);
  EXPECT_NE(printed.find("can't open(0): a.txt"), std::string::npos);

  crate.Assign(".");  // a folder is no file: it cannot be opened as an archive
  EXPECT_EQ(Find("a.txt"), 0);
  EXPECT_NE(printed.find("can't open(1): a.txt"), std::string::npos);
  EXPECT_EQ(crate.enabled, 0);

  crate.Assign("good.ram");
  EXPECT_EQ(Find("b.txt"), 0);
  EXPECT_NE(printed.find("can't open(3): b.txt"), std::string::npos);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(crate.enabled, 1);
  EXPECT_EQ(Find("dir/"), 0);  // empty base name
  EXPECT_STREQ(out, "");
  EXPECT_EQ(Find("dir/A.TXT"), 1);
}

// The texts' own buffers, as a run takes the names it is given.
std::vector<const char*> Texts(const std::vector<std::string>& names) {
  std::vector<const char*> texts;
  for (const std::string& name : names) texts.push_back(name.c_str());
  return texts;
}

// Lookups in a run, which reads the directory once, tell, print and
// extract what lookups made one by one do: entries in any case, the first of
// two names, a file on disk first, peeks, known entries, missing names,
// names no entry can bear, an archive named in another letter case, every
// state of the slot, and names the run was not given.
TEST_F(CrateTest, ARunLooksUpWhatSingleLookupsDo) {
  Save("tarno.ram",
       PackArchive(
           {{"title.png", "title"}, {"Data.BIN", "0123456789"}, {"Same.txt", "one"}, {"same.TXT", "two"}}));
  Save("Other.RAM", PackArchive({{"o.txt", "o"}}));
  Bytes broken = PackArchive({{"entry.bin", "e"}});
  broken.resize(5);
  Save("broken.ram", broken);
  WriteFile("foreign.ram", "this is no archive at all");
  WriteFile("beside.txt", "on disk");
  // Longer than any entry's name: given to the run, and not.
  const std::string longer = "x/" + std::string(300, 'L') + ".png", notLonger = "y/" + std::string(300, 'N');
  const char *const far = longer.c_str(), *const notGiven = notLonger.c_str();
  struct Step {
    const char* archive;  // assigned first, when set
    const char* name;
    bool peek;
  } steps[] = {
      {"tarno.ram", "x/title.png", true},
      {nullptr, "a/Title.PNG", false},
      {nullptr, "b/TITLE.png", false},
      {nullptr, "..\\DATA.bin", false},
      {nullptr, "SAME.txt", false},
      {nullptr, "same.txt", true},
      {nullptr, "beside.txt", false},
      {nullptr, "BESIDE.TXT", true},
      {nullptr, "nothing.png", false},
      {nullptr, "nothing.png", true},
      {nullptr, "dir/", false},
      {nullptr, far, true},
      {nullptr, far, false},
      {nullptr, notGiven, false},
      {"other.ram", "o.txt", true},
      {nullptr, "O.TXT", false},
      {nullptr, "o.txt", false},
      {"broken.ram", "entry.bin", true},
      {nullptr, "entry.bin", false},
      {nullptr, far, false},
      {"foreign.ram", "a.txt", true},
      {nullptr, far, false},
      {nullptr, "a.txt", false},
      {"missing.ram", far, false},
      {nullptr, notGiven, false},
      {"tarno.ram", "title.png", false},
  };
  const auto play = [&](bool inRun) {
    std::vector<std::string> told;
    std::vector<ResourceKey> seen;
    // An entry found before is known: not decoded again.
    const KnownResource known = [&](const ResourceKey& k) {
      return std::any_of(seen.begin(), seen.end(),
                         [&](const ResourceKey& s) { return !(s < k) && !(k < s); });
    };
    // Every name but one: that one is looked up as outside a run.
    std::vector<const char*> given;
    for (const Step& step : steps)
      if (strcmp(step.name, "b/TITLE.png") != 0 && step.name != notGiven) given.push_back(step.name);
    std::unique_ptr<Crate::Run> run(inRun ? new Crate::Run(&crate, given) : nullptr);
    for (const Step& step : steps) {
      if (step.archive) crate.Assign(step.archive);
      ResourceKey key;
      std::string line = step.name;
      testing::internal::CaptureStdout();
      if (step.peek) {
        line += crate.PeekEntry(step.name, &key) ? " peeked" : " not peeked";
      } else {
        strcpy(out, step.name);
        const int result = crate.FindFile(out, out, sizeof out, known, &key);
        line += " " + std::to_string(result) + " " + (result == 1 ? ReadFile(out) : std::string(out));
        if (key.kind == ResourceKey::kArchiveEntry) seen.push_back(key);
      }
      line += " | " + testing::internal::GetCapturedStdout() + " | " + std::to_string(key.kind) + " " +
              std::to_string(key.first) + " " + std::to_string(key.second) + " " +
              std::to_string(crate.enabled);
      told.push_back(line);
    }
    run.reset();
    crate.Reset();
    return told;
  };
  const std::vector<std::string> alone = play(false), inRun = play(true);
  ASSERT_EQ(inRun.size(), alone.size());
  for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(inRun[i], alone[i]);
}

uint64_t BytesReadSoFar() { return IoSoFar("rchar:"); }

// A run reads the directory once: 200 lookups and peeks in an archive of
// 3,000 entries, the one sought last, and 160 of names no entry can bear
// (longer than any entry's, or with no base name), given to the run or not,
// read it once (outside a run, each walks it), and hold no more than the
// run's share for its names, far less than the directory's. The lines they
// print are kept aside, to be read only once the reads are counted.
TEST_F(CrateTest, ARunReadsTheDirectoryOnce) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 3000; ++i) entries.push_back({"filler" + std::to_string(i) + ".dat", "1"});
  entries.push_back({"last.txt", "last"});
  Save("big.ram", PackArchive(entries));
  const uint64_t archive = ReadFile("big.ram").size();
  crate.Assign("big.ram");
  std::vector<std::string> names, noEntry;
  for (int i = 0; i < 200; ++i) names.push_back(std::to_string(i) + "/last.txt");
  for (int i = 0; i < 40; ++i) {
    const std::string longer = std::to_string(i) + std::string(256, 'x') + ".txt";
    for (const std::string& name : {"a/" + longer, std::to_string(i) + "/", std::to_string(i) + "/.."})
      names.push_back(name);
    noEntry.push_back("b/" + longer);  // not given
  }
  const std::vector<const char*> given = Texts(names);
  ASSERT_LT(Crate::Run::HeapBytes(given), archive / 4);
  for (const std::string& name : names)
    if (name.find("last.txt") == std::string::npos) noEntry.push_back(name);
  testing::internal::CaptureStdout();
  const uint64_t before = BytesReadSoFar();
  size_t heapGrowth;
  {
    allocation_counter::PeakScope heap;
    const Crate::Run run(&crate, given);
    ResourceKey key;
    for (const std::vector<std::string>* list : {&names, &noEntry})
      for (const std::string& name : *list) {
        const bool found = list == &names && name.find("last.txt") != std::string::npos;
        ASSERT_EQ(crate.PeekEntry(name.c_str(), &key), found) << name;
        strcpy(out, name.c_str());
        ASSERT_EQ(crate.FindFile(out, out), found ? 1 : 0) << name;
      }
    heapGrowth = heap.Growth();
  }
  const uint64_t read = BytesReadSoFar() - before;
  testing::internal::GetCapturedStdout();
  EXPECT_LE(read, archive + (64 << 10));
  EXPECT_LE(heapGrowth, Crate::Run::HeapBytes(given));
}

// A run folds letter case as a single lookup does, for every byte a name
// may hold: each name finds the same entry (the first of its spellings in
// the directory, whichever way they are stored) in a run and alone.
TEST_F(CrateTest, ARunFoldsLetterCaseAsASingleLookupDoes) {
  std::vector<std::string> names;
  for (int c = 1; c < 256; ++c)
    if (c != '/' && c != '\\') names.push_back(std::string("k") + char(c));
  for (const bool descending : {false, true}) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : names) entries.push_back({name, name});
    if (descending) std::reverse(entries.begin(), entries.end());
    Save("fold.ram", PackArchive(entries));
    crate.Assign("fold.ram");
    const auto places = [&](bool inRun) {
      std::unique_ptr<Crate::Run> run(inRun ? new Crate::Run(&crate, Texts(names)) : nullptr);
      std::vector<uint64_t> found;  // where the entry's data starts, from 1; 0 for none
      for (const std::string& name : names) {
        ResourceKey key;
        found.push_back(crate.PeekEntry(name.c_str(), &key) ? key.first + 1 : 0);
      }
      return found;
    };
    const std::vector<uint64_t> alone = places(false), inRun = places(true);
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(std::string(descending ? "descending" : "ascending") + ", byte " +
                   std::to_string(uint8_t(names[i][1])));
      EXPECT_NE(alone[i], 0u);
      EXPECT_EQ(inRun[i], alone[i]);
    }
  }
}

// A name is an entry's only when all of it is: neither is a name that is
// the start of an entry's, nor an entry's that is the start of the name; and
// of two entries of one name, in any letter case, the first in the
// directory is found, among more than 16 records and names. In a run and
// out of one alike, for lookups and peeks.
TEST_F(CrateTest, WholeNamesMatchAndTheFirstOfTwoWins) {
  std::vector<std::pair<std::string, std::string>> entries = {{"tree.vmo.bak", "backup"}, {"leaf", "leaf"}};
  for (int i = 0; i < 40; ++i) {
    entries.push_back({"filler" + std::to_string(i), "f"});
    if (i == 5) entries.push_back({"dup.txt", "first"});
    if (i == 20) entries.push_back({"DUP.TXT", "second"});
    if (i == 30) entries.push_back({"Dup.txt", "third"});
  }
  Save("pack.ram", PackArchive(entries));
  struct Probe {
    const char* name;
    const char* found;  // the bytes extracted; null: not found
  } probes[] = {
      {"tree", nullptr},          {"tree.vmo", nullptr},   {"x/tree.vmo.ba", nullptr},
      {"leaf.vmo", nullptr},      {"lea", nullptr},        {"TREE.vmo.BAK", "backup"},
      {"a/dup.txt", "first"},     {"b/DUP.txt", "first"},  {"Dup.TXT", "first"},
      {"filler39", "f"},          {"filler3", "f"},
  };
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) names.push_back("other" + std::to_string(i) + ".txt");
  for (const Probe& p : probes) names.push_back(p.name);
  for (const bool inRun : {false, true}) {
    crate.Assign("pack.ram");
    std::unique_ptr<Crate::Run> run(inRun ? new Crate::Run(&crate, Texts(names)) : nullptr);
    for (const Probe& p : probes) {
      SCOPED_TRACE(std::string(p.name) + (inRun ? " in a run" : " alone"));
      ResourceKey key;
      EXPECT_EQ(crate.PeekEntry(p.name, &key), p.found != nullptr);
      ASSERT_EQ(Find(p.name), p.found ? 1 : 0);
      if (p.found) {
        EXPECT_EQ(ReadFile(out), p.found);
      }
    }
  }
}

// What a run found ends with it: an archive built again under the same name
// is read as it is now by lookups after the run and by the next run, and
// within a run by lookups after the archive is assigned again.
TEST_F(CrateTest, ARunsFindingsEndWithIt) {
  Save("pack.ram", PackArchive({{"m.txt", "old model"}}));
  const std::vector<const char*> names = {"m.txt"};
  crate.Assign("pack.ram");
  const auto rebuild = [&](const std::string& content) {
    Save("pack.ram", PackArchive({{"pad.bin", RandomText(300, 7)}, {"m.txt", content}}));
  };
  {
    const Crate::Run run(&crate, names);
    ASSERT_EQ(Find("m.txt"), 1);
    EXPECT_EQ(ReadFile(out), "old model");
    rebuild("new model");
    crate.Assign("pack.ram");
    ASSERT_EQ(Find("m.txt"), 1);
    EXPECT_EQ(ReadFile(out), "new model");
  }
  rebuild("newer model");
  ASSERT_EQ(Find("m.txt"), 1);
  EXPECT_EQ(ReadFile(out), "newer model");
  rebuild("newest model");
  const Crate::Run run(&crate, names);
  ASSERT_EQ(Find("m.txt"), 1);
  EXPECT_EQ(ReadFile(out), "newest model");
}

// Offsets inside a packed archive of one entry named "entry.bin".
struct Layout {
  size_t directory;  // the record's first byte
  size_t dataSize;   // where the record's dataSize sits
  size_t dataOffset;
  size_t footer;
};

Layout LayoutOf(const Bytes& a) {
  Layout l;
  l.footer = a.size() - 7;
  l.directory = l.footer - 1 - (1 + 9 + 8);
  l.dataOffset = l.directory + 1 + 9;
  l.dataSize = l.dataOffset + 4;
  return l;
}

void PutInt(Bytes& a, size_t at, int32_t v) {
  for (int k = 0; k < 4; ++k) a[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

TEST_F(CrateTest, BrokenArchivesFailCleanly) {
  const std::string content = RandomText(2000, 3) + std::string(3000, 'q');
  const Bytes good = PackArchive({{"entry.bin", content}});
  const Layout l = LayoutOf(good);
  const int32_t storedSize = static_cast<int32_t>(l.directory);
  struct Case {
    const char* label;
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Case> cases = {
      {"entry cut short", [&](Bytes& a) { PutInt(a, l.dataSize, storedSize + 50); }},
      {"size below 4", [&](Bytes& a) { PutInt(a, l.dataSize, 3); }},
      {"negative size", [&](Bytes& a) { PutInt(a, l.dataSize, -8); }},
      {"offset beyond the file", [&](Bytes& a) { PutInt(a, l.dataOffset, 1 << 30); }},
      {"negative offset", [&](Bytes& a) { PutInt(a, l.dataOffset, -4); }},
      {"corrupt stream",
       [&](Bytes& a) {
         for (size_t k = 6; k < l.directory; k += 5) a[k] ^= 0x5A;
       }},
      {"stream cut in the middle", [&](Bytes& a) { PutInt(a, l.dataSize, storedSize / 2); }},
      {"decoded length too small", [&](Bytes& a) { PutInt(a, 0, 100); }},
      {"decoded length too large", [&](Bytes& a) { PutInt(a, 0, static_cast<int32_t>(content.size()) + 1); }},
      {"decoded length absurd", [&](Bytes& a) { PutInt(a, 0, 0x7FFFFFFF); }},
      {"directory beyond the footer",
       [&](Bytes& a) { PutInt(a, l.footer + 3, static_cast<int32_t>(a.size())); }},
      {"directory before the start",
       [&](Bytes& a) { PutInt(a, l.footer + 3, -static_cast<int32_t>(a.size()) - 5); }},
      {"record crosses the footer", [&](Bytes& a) { a[l.directory] = 200; }},
      {"archive of the footer alone",
       [&](Bytes& a) {
         a.erase(a.begin(), a.begin() + l.footer);
         PutInt(a, 3, 0);
       }},
      {"shorter than a footer", [&](Bytes& a) { a.resize(5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes broken = good;
    c.damage(broken);
    Save("broken.ram", broken);
    crate.Assign("broken.ram");
    EXPECT_EQ(Find("entry.bin"), 0);
    EXPECT_STREQ(out, "");
    EXPECT_NE(printed.find("can't open(3): entry.bin"), std::string::npos) << printed;
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(crate.enabled, 1);
  }
  // The undamaged archive works, so each case above failed for its damage.
  Save("broken.ram", good);
  crate.Assign("broken.ram");
  ASSERT_EQ(Find("entry.bin"), 1);
  EXPECT_EQ(ReadFile(out), content);
}

// Nothing needs the end marker: a directory may run right up to the footer.
TEST_F(CrateTest, LastRecordMayEndRightAtTheFooter) {
  const std::string content = RandomText(900, 4);
  Bytes a = PackArchive({{"a.txt", "first"}, {"last.bin", content}});
  const size_t marker = a.size() - CrateDirectory::kFooterSize - 1;
  ASSERT_EQ(a[marker], 0);
  a.erase(a.begin() + static_cast<std::ptrdiff_t>(marker));
  Save("t.ram", a);
  ASSERT_EQ(Directory("t.ram").size(), 2u);
  crate.Assign("t.ram");
  ASSERT_EQ(Find("last.bin"), 1) << printed;
  EXPECT_EQ(ReadFile(out), content);
}

TEST_F(CrateTest, HostileEntryNamesNeverLeaveTheTemporaryFolder) {
  EXPECT_STREQ(CrateSafeName("a/b\\c.txt"), "c.txt");
  EXPECT_EQ(CrateSafeName(".."), nullptr);
  EXPECT_EQ(CrateSafeName("x/."), nullptr);
  EXPECT_EQ(CrateSafeName("x/"), nullptr);
  EXPECT_STREQ(CrateSafeName("..a"), "..a");

  // Packed under harmless names of the same lengths, then renamed in place.
  Bytes archive = PackArchive({{"AAAAAAAAAAAAAA", "evil"}, {"BB", "dots"}, {"CCCCCCCCCC", "slash"}});
  auto rename = [&](const std::string& from, const std::string& to) {
    auto at = std::find_end(archive.begin(), archive.end(), from.begin(), from.end());
    ASSERT_NE(at, archive.end());
    std::copy(to.begin(), to.end(), at);
  };
  rename("AAAAAAAAAAAAAA", "../../evil.txt");
  rename("BB", "..");
  rename("CCCCCCCCCC", "..\\up.txt");
  Save("hostile.ram", archive);
  crate.Assign("hostile.ram");
  for (const char* request : {"../../evil.txt", "evil.txt", "x/..", "..\\up.txt", "up.txt"}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(Find(request), 0);
    EXPECT_STREQ(out, "");
  }
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_FALSE(FileExists(platform::HostPath("/evil.txt")));
  EXPECT_FALSE(FileExists(platform::HostPath("/mnt/evil.txt")));
}

TEST_F(CrateTest, TemporaryFileThatCannotBeWrittenFails) {
  Save("t.ram", PackArchive({{"a.txt", "a"}}));
  CrateEntry e = Directory("t.ram")[0];
  const std::string temp = TempPathFor(e);
  ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);  // a folder in the way
  ASSERT_EQ(mkdir((temp + "/inside").c_str(), 0755), 0);
  crate.Assign("t.ram");
  EXPECT_EQ(Find("a.txt"), 0);
  EXPECT_NE(printed.find("can't write to file: " + temp), std::string::npos) << printed;
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(crate.lastTempFile, "");
  ASSERT_EQ(system(("rm -rf '" + temp + "'").c_str()), 0);
}

TEST_F(CrateTest, ResourceTextsResolveInPlaceThroughTheFirstSlot) {
  Save("t.ram", PackArchive({{std::string(240, 'n') + ".png", "image"}}));
  crate.Assign("t.ram");
  firstCrate = &crate;
  RuntimeString name((std::string("img/") + std::string(240, 'N') + ".PNG").c_str());
  EXPECT_EQ(ResolveResourceText(name), 1);
  EXPECT_GT(name.Length(), 256u);  // longer than the name's own buffer was
  EXPECT_EQ(ReadFile(name.CStr()), "image");
  RuntimeString missing("none.png");
  EXPECT_EQ(ResolveResourceText(missing), 0);
  EXPECT_EQ(missing.Length(), 0u);
  firstCrate = nullptr;
  RuntimeString plain("as.is");
  EXPECT_EQ(ResolveResourceText(plain), 1);  // no slot yet: the name itself
  EXPECT_STREQ(plain.CStr(), "as.is");
}

TEST_F(CrateTest, ToolListsAndChecksArchives) {
  ASSERT_EQ(mkdir("pack", 0755), 0);
  WriteFile("pack/one.txt", "1");
  WriteFile("pack/Two.PNG", RandomText(900, 5));
  std::string error;
  ASSERT_TRUE(PackFolder("pack", "p.ram", false, error)) << error;
  FILE* listing = tmpfile();
  EXPECT_TRUE(ListCrate("p.ram", listing, error)) << error;
  rewind(listing);
  char text[512] = {};
  fread(text, 1, sizeof text - 1, listing);
  fclose(listing);
  EXPECT_NE(strstr(text, "Two.PNG "), nullptr) << text;
  EXPECT_NE(strstr(text, " 900 ok\n"), nullptr) << text;
  EXPECT_NE(strstr(text, "one.txt "), nullptr) << text;
  crate.Assign("p.ram");
  ASSERT_EQ(Find("two.png"), 1);
  EXPECT_EQ(ReadFile(out), RandomText(900, 5));

  std::vector<CratePackEntry> bad = {{"a/b", {}}};
  Bytes archive;
  EXPECT_FALSE(BuildCrateArchive(bad, false, archive, error));
}

}  // namespace
