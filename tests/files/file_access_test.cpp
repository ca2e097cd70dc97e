#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "files/Crate.h"
#include "files/FileAccess.h"
#include "files/FileChannels.h"
#include "files/FileCommands.h"
#include "files/IniStore.h"
#include "files/LineFileCache.h"
#include "platform/SystemPaths.h"
#include "tests/FileProbes.h"
#include "tests/ScratchFolder.h"
#include "tests/files/FilesTestSupport.h"

namespace {

using FopenCaseTest = InTempFolder;

struct OpenCase {
  const char* label;
  std::vector<std::string> disk;  // files made first, each holding its own name
  const char* workIn;             // folder to open from ("" = the test folder)
  const char* request;
  const char* mode;
  const char* opened;  // the disk file that the stream reaches, or nullptr
  std::vector<const char*> printed;
};

TEST_F(FopenCaseTest, OpensByNameIgnoringCaseOfTheLastComponentOnly) {
  const std::vector<OpenCase> cases = {
      {"exact name", {"a.txt"}, "", "a.txt", "rb", "a.txt", {}},
      {"last component",
       {"tarno/img/title.png"},
       "",
       "tarno/img/Title.PNG",
       "rb",
       "tarno/img/title.png",
       {"fopen(\"tarno/img/Title.PNG\", \"rb\") failed. Mode is rb\n",
        "internal error: relative pathname and non-matching case sensitivity\n",
        "can open(\"tarno/img/title.png\", \"rb\") luckily\n"}},
      {"folder case counts",
       {"tarno/img/title.png"},
       "",
       "Tarno/img/Title.PNG",
       "rb",
       nullptr,
       {"cannot read directory Tarno/img - watch case sensitivity for directory names!\n",
        "fopen_case - bailing out\n"}},
      {"no folder part searches .",
       {"file.txt"},
       "",
       "FILE.txt",
       "rb",
       "file.txt",
       {"can open(\"file.txt\", \"rb\") luckily\n"}},
      {"folder part kept",
       {"data/file.txt", "work/x"},
       "work",
       "../data/File.txt",
       "rb",
       "data/file.txt",
       {"can open(\"../data/file.txt\", \"rb\") luckily\n"}},
      {"missing for reading",
       {},
       "",
       "sub/none.bin",
       "rb",
       nullptr,
       {"fopen(\"sub/none.bin\", \"rb\") failed. Mode is rb\n",
        "internal error: relative pathname and non-matching case sensitivity\n", "cannot read directory sub",
        "fopen_case - bailing out\n"}},
      {"write reuses other case",
       {"save.dat"},
       "",
       "Save.DAT",
       "wb",
       "save.dat",
       {"can open(\"save.dat\", \"wb\") luckily\n"}},
      {"write creates",
       {},
       "",
       "new.dat",
       "wb",
       "new.dat",
       {"fopen_case - bailing out\n", "ok, write mode - simply fopen now (1)\n"}},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(system(("rm -rf " + Folder() + "/*").c_str()), 0);
    for (const std::string& path : c.disk) {
      size_t slash = path.rfind('/');
      if (slash != std::string::npos) {
        ASSERT_EQ(system(("mkdir -p " + path.substr(0, slash)).c_str()), 0);
      }
      WriteFile(path, path);
    }
    if (*c.workIn) {
      ASSERT_EQ(chdir(c.workIn), 0);
    }
    testing::internal::CaptureStdout();
    FILE* f = fopen_case(c.request, c.mode);
    if (f && c.mode[0] == 'w') fputs("written", f);
    std::string content;
    if (f && c.mode[0] == 'r') {
      char buffer[256] = {};
      content.assign(buffer, fread(buffer, 1, sizeof buffer, f));
    }
    if (f) fclose(f);
    std::string printed = testing::internal::GetCapturedStdout();
    if (*c.workIn) {
      ASSERT_EQ(chdir(Folder().c_str()), 0);
    }

    if (!c.opened) {
      EXPECT_EQ(f, nullptr);
    } else if (c.mode[0] == 'r') {
      EXPECT_EQ(content, c.opened);
    } else {
      EXPECT_EQ(ReadFile(c.opened), "written");
    }
    if (c.printed.empty()) {
      EXPECT_EQ(printed, "");
    }
    for (const char* line : c.printed) EXPECT_NE(printed.find(line), std::string::npos) << printed;
  }
  // Writing through another case never made a second spelling.
  EXPECT_FALSE(FileExists("Save.DAT"));
}

// A folder, a device or a pipe under a file's name is not a file: reading it
// would fail later (or never end), and creating over it would remove it.
TEST_F(FopenCaseTest, OpensRegularFilesOnly) {
  ASSERT_EQ(mkdir("dir.dat", 0700), 0);
  testing::internal::CaptureStdout();
  for (const char* mode : {"rb", "wb", "ab"}) {
    EXPECT_EQ(fopen_case("dir.dat", mode), nullptr) << mode;
    EXPECT_EQ(fopen_case("DIR.DAT", mode), nullptr) << mode;
  }
  EXPECT_EQ(fopen_case("/dev/zero", "rb"), nullptr);
  EXPECT_EQ(CreateFileForWriting("dir.dat"), nullptr);
  EXPECT_EQ(CreateFileForWriting("/dev/null"), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(IsDirectory("dir.dat"), 1);
}

// Every road that opens a file hands over an ordinary descriptor: the
// non-blocking open that keeps a pipe from hanging it is undone once the
// file is known to be a regular one.
TEST_F(FopenCaseTest, OpenedFilesAreNotLeftNonBlocking) {
  WriteFile("data.bin", "bytes");
  FileRecord record;
  const struct {
    const char* label;
    std::function<FILE*()> open;
  } roads[] = {
      {"rb", [] { return fopen_case("data.bin", "rb"); }},
      {"rb in another letter case", [] { return fopen_case("DATA.BIN", "rb"); }},
      {"r+b", [] { return fopen_case("data.bin", "r+b"); }},
      {"ab", [] { return fopen_case("data.bin", "ab"); }},
      {"wb", [] { return fopen_case("new.bin", "wb"); }},
      {"CreateFileForWriting", [] { return CreateFileForWriting("made.bin"); }},
      {"FileRecord::OpenRead",
       [&record] { return record.OpenRead("data.bin") ? std::exchange(record.stream, nullptr) : nullptr; }},
  };
  for (const auto& road : roads) {
    testing::internal::CaptureStdout();  // what fopen_case says on its way
    FILE* f = road.open();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(f, nullptr) << road.label;
    EXPECT_EQ(fcntl(fileno(f), F_GETFL) & O_NONBLOCK, 0) << road.label;
    fclose(f);
  }
}

using ReplacingFileTest = InTempFolder;

struct SaveCase {
  const char* label;
  std::vector<std::string> disk;   // files made first, each holding "old"
  std::string save;                // the name given
  std::string holder;              // the file that holds the new bytes
  std::vector<std::string> after;  // the folder's entries afterwards
};

TEST_F(ReplacingFileTest, SavesUnderTheNameFopenCaseOpens) {
  const std::string longest(255, 'n'), long244(244, 'm');
  const std::vector<SaveCase> cases = {
      {"new file", {}, "new.dat", "new.dat", {"new.dat"}},
      {"same name", {"a.dat"}, "a.dat", "a.dat", {"a.dat"}},
      {"other letter case", {"PIC.bmp"}, "pic.bmp", "PIC.bmp", {"PIC.bmp"}},
      {"exact name first", {"a.txt", "A.TXT"}, "a.txt", "a.txt", {"A.TXT", "a.txt"}},
      {"last name part of 255 bytes", {}, longest, longest, {longest}},
      {"last name part of 244 bytes", {long244}, long244, long244, {long244}},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(system(("rm -rf " + Folder() + "/*").c_str()), 0);
    for (const std::string& name : c.disk) WriteFile(name, "old");
    EXPECT_EQ(SaveWholeFile(c.save.c_str(), "new bytes", 9), 1);
    EXPECT_EQ(ReadFile(c.holder), "new bytes");
    EXPECT_EQ(FolderEntries("."), c.after);
  }
  ASSERT_EQ(mkdir("sub", 0700), 0);
  WriteFile("sub/Data.BIN", "old");
  EXPECT_EQ(SaveWholeFile("sub/data.bin", "x", 1), 1);
  EXPECT_EQ(ReadFile("sub/Data.BIN"), "x");
  EXPECT_EQ(FolderEntries("sub"), std::vector<std::string>{"Data.BIN"});
}

// A link under the name is replaced, never written through.
TEST_F(ReplacingFileTest, ReplacesALinkRatherThanItsTarget) {
  WriteFile("victim", "kept");
  ASSERT_EQ(symlink("victim", "save.dat"), 0);
  EXPECT_EQ(SaveWholeFile("save.dat", "new", 3), 1);
  EXPECT_EQ(ReadFile("victim"), "kept");
  struct stat st;
  ASSERT_EQ(lstat("save.dat", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile("save.dat"), "new");
}

TEST_F(ReplacingFileTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(SaveWholeFile("none/x.dat", "x", 1), 0);
  ASSERT_EQ(mkdir("dir.dat", 0700), 0);
  EXPECT_EQ(SaveWholeFile("dir.dat", "x", 1), 0);
  EXPECT_EQ(SaveWholeFile("", "x", 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "can't write to file: none/x.dat\ncan't write to file: dir.dat\ncan't write to file: \n");
  EXPECT_EQ(IsDirectory("dir.dat"), 1);
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"dir.dat"});
}

// A write the disk refuses, whether at once or only when the buffered bytes
// are flushed at the end, fails the whole save.
TEST_F(ReplacingFileTest, AWriteFailingAtOnceOrAtTheFlushFailsTheSave) {
  WriteFile("save.dat", "old");
  EXPECT_EXIT(
      {
        LimitFileSize(100);
        const std::string big(1 << 16, 'b');
        const int whole = SaveWholeFile("save.dat", big.data(), big.size());
        ReplacingFile buffered("save.dat");
        const bool written = buffered.Write("0123456789", 10) && buffered.Write(big.data(), 200);
        exit(whole == 0 && written && !buffered.Commit() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile("save.dat"), "old");
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"save.dat"});
}

// A save killed in the middle leaves its temporary; the next save in that
// folder (of another process) removes it, and every temporary no writer
// holds, whatever process its name tells, but nothing else.
TEST_F(ReplacingFileTest, ASaveRemovesTheTemporariesNoWriterHolds) {
  const pid_t writer = fork();
  if (writer == 0) {
    ReplacingFile half((Folder() + "/save.dat").c_str());
    if (!half.Write("half", 4) || fflush(half.stream()) != 0) _exit(3);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = FolderEntries(".");
  ASSERT_EQ(left.size(), 1u) << "the killed save left no temporary: the test shows nothing";
  const std::string ended = std::to_string(writer), live = std::to_string(getpid());
  const struct {
    std::string name;
    bool removed;
  } names[] = {
      {".sv" + ended + "-1a2b3c4d.part", true},
      {".sv" + ended + "-0.part", true},
      // A pid that lives, or one that may not be signalled, tells nothing:
      // only a writer's lock keeps a temporary.
      {".sv" + live + "-5.part", true},
      {".sv1-5.part", true},
      {".sv2147483647-5.part", true},
      {".sv" + ended + "-1a2b3c4d0.part", false},  // not a name the road makes
      {".sv" + ended + "-1A.part", false},
      {".sv" + ended + "-.part", false},
      {".sv" + ended + "-1.part.old", false},
      {".sv0" + ended + "-1.part", false},
      {".sv-" + ended + "-1.part", false},
      {"x.sv" + ended + "-1.part", false},
      {".sv" + ended + "1.part", false},
  };
  for (const auto& n : names) WriteFile(n.name, "left");
  ASSERT_EQ(mkdir((".sv" + ended + "-2.part").c_str(), 0700), 0);  // only files go
  ASSERT_EQ(symlink("victim", (".sv" + ended + "-3.part").c_str()), 0);
  ASSERT_EQ(mkfifo((".sv" + ended + "-4.part").c_str(), 0600), 0);  // nor blocks the sweep
  WriteFile("victim", "kept");

  EXPECT_EQ(SaveWholeFile((Folder() + "/save.dat").c_str(), "whole", 5), 1);
  EXPECT_EQ(access(left[0].c_str(), F_OK), -1) << left[0];
  for (const auto& n : names) EXPECT_EQ(access(n.name.c_str(), F_OK) != 0, n.removed) << n.name;
  EXPECT_EQ(IsDirectory((".sv" + ended + "-2.part").c_str()), 1);
  struct stat st;
  EXPECT_EQ(lstat((".sv" + ended + "-3.part").c_str(), &st), 0);
  EXPECT_EQ(lstat((".sv" + ended + "-4.part").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(ReadFile("victim"), "kept");
  EXPECT_EQ(ReadFile("save.dat"), "whole");
}

// Every save gives back the descriptors it took, the one that holds its
// temporary's lock among them, however it ends, and so does the sweep of a
// left temporary: one kept a save would run a long capture out of them.
TEST_F(ReplacingFileTest, ASaveKeepsNoDescriptorOpen) {
  ASSERT_EQ(mkdir("dir.dat", 0700), 0);
  WriteFile(".sv1-1.part", "left");
  testing::internal::CaptureStdout();  // the failed saves say so
  const size_t before = FolderEntries("/proc/self/fd").size();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(SaveWholeFile("save.dat", "x", 1), 1);
    EXPECT_EQ(SaveWholeFile("dir.dat", "x", 1), 0);  // its rename fails
    ReplacingFile dropped("other.dat");
    EXPECT_TRUE(dropped.Write("y", 1));  // and is never committed
  }
  const size_t after = FolderEntries("/proc/self/fd").size();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(after, before);
  EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"dir.dat", "save.dat"}));
}

// A writer the sweeping process cannot see (another pid space, another
// machine on a shared folder) looks like one that has ended: its name is
// given the pid of a process that has. Its temporary stays through a sweep,
// and its save completes.
TEST_F(ReplacingFileTest, ALiveWritersTemporaryStaysWhateverPidItsNameTells) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  ASSERT_EQ(kill(gone, 0), -1);  // reported dead to the sweep
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    ReplacingFile save((Folder() + "/save.dat").c_str());
    char byte = 0;
    if (!save.Write("from the hidden writer", 22) || fflush(save.stream()) != 0 ||
        write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1)
      _exit(3);
    _exit(save.Commit() ? 0 : 4);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const std::vector<std::string> made = FolderEntries(".");
  ASSERT_EQ(made.size(), 1u);
  const std::string hidden = ".sv" + std::to_string(gone) + "-1.part";
  ASSERT_EQ(rename(made[0].c_str(), hidden.c_str()), 0);

  EXPECT_EQ(SaveWholeFile((Folder() + "/other.dat").c_str(), "x", 1), 1);  // sweeps the folder
  EXPECT_EQ(ReadFile(hidden), "from the hidden writer");

  rename(hidden.c_str(), made[0].c_str());  // its own name again, for its rename
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile("save.dat"), "from the hidden writer");
  EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"other.dat", "save.dat"}));
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// A temporary the sweep cannot open cannot be shown free of its writer, and
// stays, though the sweep could remove the name. The sweep runs in a process
// that may not open it: as another user when the suite runs as root, from
// within the folder, since that user may not pass the folders above it.
TEST(ReplacingFileSweep, ATemporaryThatCannotBeOpenedStays) {
  const std::string folder = MakeScratchFolder("korvex-sweep");
  ASSERT_FALSE(folder.empty());
  const char* made = folder.c_str();
  const std::string shut = folder + "/.sv2147483647-1.part", free = folder + "/.sv1-1.part";
  ASSERT_EQ(chmod(made, 0777), 0);  // the names may be removed by anyone
  for (const std::string& path : {shut, free}) WriteFile(path, "left");
  ASSERT_EQ(chmod(shut.c_str(), 0), 0);
  ASSERT_EQ(chmod(free.c_str(), 0666), 0);
  const pid_t sweeper = fork();
  if (sweeper == 0) {
    if (chdir(made) != 0) _exit(3);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (open(".sv2147483647-1.part", O_RDONLY) >= 0) _exit(4);  // the test would show nothing
    _exit(SaveWholeFile("save.dat", "x", 1) == 1 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(sweeper, &status, 0), sweeper);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(access(shut.c_str(), F_OK), 0);
  EXPECT_NE(access(free.c_str(), F_OK), 0);
  EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

using WriteRoadTest = InTempFolder;

// The path with its last component in upper case.
std::string UpperLastComponent(std::string path) {
  for (size_t k = path.rfind('/') + 1; k < path.size(); ++k)
    path[k] = static_cast<char>(toupper(static_cast<unsigned char>(path[k])));
  return path;
}

// Every road that writes a named file, with a link under the name in either
// letter case pointing outside the game's folder: the file outside keeps its
// bytes, and the road either writes a file of its own or refuses.
TEST_F(WriteRoadTest, NoWriteFollowsALinkUnderAnyLetterCase) {
  ASSERT_EQ(mkdir("game", 0700), 0);
  WriteFile("source.txt", "new");
  WriteArchive("t.ram", {{"save.txt", "new"}});
  Crate crate;
  crate.Assign("t.ram");
  // The crate's temporary file for the entry: its path, as a lookup names it.
  char crateTemp[Crate::kPathSize] = "save.txt";
  testing::internal::CaptureStdout();
  ASSERT_EQ(crate.FindFile(crateTemp, crateTemp), 1);
  testing::internal::GetCapturedStdout();
  crate.Reset();

  struct Road {
    const char* label;
    std::string name;
    std::function<void(const char*)> write;
    const char* written;  // what the name holds afterwards; null: the write is refused
  };
  const std::vector<Road> roads = {
      {"fopen_case for writing", "game/save.txt",
       [](const char* name) {
         if (FILE* f = fopen_case(name, "wb")) {
           fputs("new", f);
           fclose(f);
         }
       },
       nullptr},
      {"CreateFileForWriting", "game/save.txt",
       [](const char* name) {
         if (FILE* f = CreateFileForWriting(name)) {
           fputs("new", f);
           fclose(f);
         }
       },
       "new"},
      {"safe save", "game/save.txt", [](const char* name) { SaveWholeFile(name, "new", 3); }, "new"},
      {"channel", "game/save.txt",
       [](const char* name) {
         OPENCHANNEL(0, name, 0);
         STORETEXT(0, "new");
         CLOSECHANNEL(0);
       },
       "new"},
      {"file copy", "game/save.txt", [](const char* name) { DUPLICATEFILE("source.txt", name); }, "new"},
      {"INI store", "game/save.txt",
       [](const char* name) {
         IniFile ini;
         ini.fileName = name;
         ini.Write("s", "k", "v");
         ini.Save();
         ini.Clear();
       },
       "[s]\r\nk=v\r\n"},
      {"line file", "game/save.txt",
       [](const char* name) {
         SETFILELINE(name, 0, "new");
         FlushLineFile();
       },
       "new\r\n"},
      {"crate temporary", crateTemp,
       [&crate](const char*) {
         char out[Crate::kPathSize] = "save.txt";
         crate.Assign("t.ram");
         crate.FindFile(out, out);
       },
       "new"},
  };
  for (const Road& road : roads) {
    for (bool otherCase : {false, true}) {
      SCOPED_TRACE(std::string(road.label) + (otherCase ? ", link in other case" : ", link at the name"));
      WriteFile("victim", "kept");
      const std::string link = otherCase ? UpperLastComponent(road.name) : road.name;
      remove(road.name.c_str());
      remove(link.c_str());
      ASSERT_EQ(symlink((Folder() + "/victim").c_str(), link.c_str()), 0);
      testing::internal::CaptureStdout();
      road.write(road.name.c_str());
      FILE* f = fopen_case(road.name.c_str(), "rb");
      testing::internal::GetCapturedStdout();
      std::string bytes;
      if (f) {
        char buffer[64];
        bytes.assign(buffer, fread(buffer, 1, sizeof buffer, f));
        fclose(f);
      }
      EXPECT_EQ(ReadFile("victim"), "kept");
      // A refusing road leaves the link, which still reads the file outside.
      EXPECT_EQ(bytes, road.written ? road.written : "kept");
      crate.Reset();
      remove(road.name.c_str());
      remove(link.c_str());
    }
  }
  EXPECT_TRUE(FolderEntries("game").empty());
}

// Races on the file roads, with someone changing the game's folder while the
// game opens and creates files: a pipe put under a name being read, and a
// hard link to a file outside planted between a create's remove and its
// open. Each round runs in a child process with its standard output
// dropped, bounded in count and time; a read stuck on a pipe for good ends
// the child by the alarm.
using FileRoadRaceTest = InTempFolder;

// Runs change on a thread while round runs up to 20,000 times (3 seconds at
// most); the thread stops with the rounds.
template <typename Change, typename Round>
void RaceRounds(Change change, Round round) {
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (int i = 0; !stop; ++i) change(i);
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < end; ++i) round(i);
  stop = true;
  changer.join();
}

TEST_F(FileRoadRaceTest, APipeSwappedInNeverBlocksAnOpen) {
  WriteFile("swap.dat", "file");
  EXPECT_EXIT(
      {
        alarm(10);
        if (!freopen("/dev/null", "w", stdout)) exit(2);
        RaceRounds(
            [](int i) {
              if (i % 2 == 0) {
                mkfifo("next.tmp", 0600);
              } else if (FILE* f = fopen("next.tmp", "wb")) {
                fclose(f);
              }
              rename("next.tmp", "swap.dat");
            },
            // Reads, and the probe a write makes first.
            [](int i) {
              if (FILE* f = fopen_case("swap.dat", i % 2 ? "ab" : "rb")) fclose(f);
            });
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(FileRoadRaceTest, ACreateNeverWritesThroughALinkPlantedAfterTheRemove) {
  WriteFile("victim", "kept");
  EXPECT_EXIT(
      {
        alarm(10);
        if (!freopen("/dev/null", "w", stdout)) exit(2);
        RaceRounds([](int) { link("victim", "save.dat"); },
                   [](int) {
                     if (FILE* f = CreateFileForWriting("save.dat")) {
                       fputs("new", f);
                       fclose(f);
                     }
                   });
        exit(ReadFile("victim") == "kept" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile("victim"), "kept");
}

TEST(MatchWildcard, MatchesWholeNames) {
  struct Case {
    const char* pattern;
    const char* name;
    int match;
  };
  const Case cases[] = {
      {"*.png", "Title.PNG", 1},
      {"?.txt", ".txt", 0},
      {"a?c", "a.c", 0},
      {"a?c", "abc", 1},
      {"*x*", "box", 1},
      {"", "", 1},
      {"*", "", 1},
      {"**", "", 1},
      {"?", "", 0},
      {"a", "", 0},
      {"*", "any.thing", 1},
      {"*.t?t", "notes.TXT", 1},
      {"a*b*c", "aXbYbZc", 1},
      {"a*b*c", "aXbYbZ", 0},
      {"*ab", "aab", 1},
      {"abc", "ab", 0},
      {"ab", "abc", 0},
      {"*.*", "noext", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

using FileRecordTest = InTempFolder;

TEST_F(FileRecordTest, CountsRequestedBytesAndSeeks) {
  WriteFile("r.bin", "abcdef");
  FileRecord record;
  ASSERT_EQ(record.OpenRead("R.BIN"), 1);
  EXPECT_EQ(record.size, 6);
  EXPECT_EQ(record.position, 0);
  char buffer[8] = {};
  EXPECT_TRUE(record.Read(buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_FALSE(record.Read(buffer, 4));  // only two left
  EXPECT_EQ(record.position, 8);         // counted all the same
  record.Seek(-2, SEEK_END);
  EXPECT_EQ(record.position, 4);
  record.Seek(1, SEEK_CUR);
  EXPECT_EQ(record.position, 5);
  EXPECT_TRUE(record.Read(buffer, 1));
  EXPECT_EQ(buffer[0], 'f');
  record.Close();
  EXPECT_EQ(record.stream, nullptr);
  EXPECT_EQ(record.size, 0);
  EXPECT_FALSE(record.Read(buffer, 1));
  EXPECT_EQ(record.OpenRead("missing"), 0);
  EXPECT_EQ(record.size, 0);
}

using FileCommandsTest = InTempFolder;

TEST_F(FileCommandsTest, TestMeasureEraseAndWorkFolder) {
  WriteFile("five.bin", "12345");
  WriteFile("empty.bin", "");
  EXPECT_EQ(TESTFILE("FIVE.bin"), 1.0);
  EXPECT_EQ(TESTFILE("none.bin"), 0.0);
  EXPECT_EQ(MEASUREFILE("five.bin"), 5.0);
  EXPECT_EQ(MEASUREFILE("empty.bin"), 0.0);
  EXPECT_EQ(MEASUREFILE("none.bin"), 0.0);
  ERASEFILE("five.bin");
  EXPECT_FALSE(FileExists("five.bin"));
  ERASEFILE("five.bin");  // silent

  EXPECT_STREQ(QUERYWORKDIR().CStr(), (Folder() + "/").c_str());
  mkdir("sub", 0755);
  testing::internal::CaptureStdout();
  EXPECT_EQ(CHANGEDIR("sub"), 1.0);
  EXPECT_EQ(CHANGEDIR("nowhere"), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "chdir(\"sub\") = 1\nchdir(\"nowhere\") = 0\n");
  EXPECT_EQ(IsDirectory("."), 1);
  EXPECT_EQ(IsDirectory("nowhere"), 0);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_STREQ(QUERYWORKDIR().CStr(), "/");

  RuntimeString path("a\\b\\c.txt");
  FixPathSlashes(path);
  EXPECT_STREQ(path.CStr(), "a/b/c.txt");
}

}  // namespace
