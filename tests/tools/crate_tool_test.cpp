// The cratetool program as a user meets it: usage, options anywhere, errors
// with the full path and the reason, extraction, and an archive that would
// pack itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/WholeFile.h"
#include "tests/ScratchFolder.h"

namespace {

// The exit code of one run, or -1 when the process did not exit normally, together with both
// output streams as the run left them.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

class CrateTool : public ::testing::Test {
 protected:
  // Each test gets a new folder holding pack/ with two files. Two.BIN is 3000 't' bytes plus
  // "end", 3003 in all, which is the decoded size that list reports later.
  void SetUp() override {
    folder_ = MakeScratchFolder("korvex-cratetool");
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(mkdir(Path("pack").c_str(), 0755), 0);
    Write("pack/one.txt", "one");
    Write("pack/Two.BIN", std::string(3000, 't') + "end");
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

  std::string Path(const std::string& relative) const { return folder_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) {
    FILE* f = fopen(Path(relative).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  std::string Read(const std::string& relative) const {
    std::string bytes;
    // "<missing>" stands for an absent file, so tests can compare an archive's presence with a
    // plain string.
    return ReadWholeFile(Path(relative), &bytes) ? bytes : "<missing>";
  }
  // Runs cratetool with the arguments in the test's folder.
  ToolRun Tool(const std::string& args) const {
    // Runs through the shell from inside the test folder, so relative paths resolve there. Both
    // streams go to files beside pack/, not inside it, so they never get packed.
    std::string cmd = "cd '" + folder_ + "' && '" CRATETOOL_PATH "' " + args + " >out.txt 2>err.txt";
    ToolRun r;
    int s = system(cmd.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.out = Read("out.txt");
    r.err = Read("err.txt");
    return r;
  }

  std::string folder_;
};

TEST_F(CrateTool, HelpGoesToStandardOutput) {
  // Help wins wherever it stands, even after a command and its operands, and it goes only to
  // standard output.
  for (const char* args : {"--help", "-h", "list --help", "pack a.ram --help"}) {
    ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out.rfind("usage: cratetool pack", 0), 0u) << args;
    EXPECT_NE(r.out.find("cratetool extract <archive> <folder>"), std::string::npos);
    EXPECT_EQ(r.err, "") << args;
  }
  // A wrong command line: the reason and the usage on standard error.
  for (const char* args :
       {"", "unpack a.ram", "list", "list a.ram b", "list a.ram --fast", "list a.ram --from-end"}) {
    ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err.rfind("cratetool: ", 0), 0u) << args;
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << args;
  }
}

TEST_F(CrateTool, OptionsMayStandAnywhere) {
  // A baseline archive with offsets counted from the start; every --from-end archive must differ
  // from it while matching the others byte for byte.
  ASSERT_EQ(Tool("pack start.ram pack").status, 0);
  std::string fromEnd;
  for (const char* args :
       {"pack end1.ram pack --from-end", "--from-end pack end2.ram pack", "pack --from-end end3.ram pack"}) {
    ASSERT_EQ(Tool(args).status, 0) << args;
  }
  EXPECT_NE(Read("end1.ram"), Read("start.ram"));
  EXPECT_EQ(Read("end2.ram"), Read("end1.ram"));
  EXPECT_EQ(Read("end3.ram"), Read("end1.ram"));
}

TEST_F(CrateTool, ExtractGivesBackThePackedFiles) {
  // Each pass packs with one offset mode and extracts and lists the result, so both layouts must
  // round trip.
  for (const char* mode : {"", " --from-end"}) {
    ASSERT_EQ(Tool(std::string("pack a.ram pack") + mode).status, 0);
    ToolRun r = Tool("extract a.ram out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read("out/one.txt"), "one");
    EXPECT_EQ(Read("out/Two.BIN"), Read("pack/Two.BIN"));
    ToolRun list = Tool("list a.ram");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("Two.BIN "), std::string::npos) << list.out;
    // The decoded size, 3003 for Two.BIN, comes just before the "ok" status at the end of its
    // line.
    EXPECT_NE(list.out.find(" 3003 ok\n"), std::string::npos) << list.out;
    // Removes the output folder, so the second pass cannot pass on files left by the first.
    ASSERT_EQ(system(("rm -rf '" + Path("out") + "'").c_str()), 0);
  }
}

TEST_F(CrateTool, ErrorsNameTheFullPathAndTheReason) {
  // Sixty-four bytes of 'x' give an existing file that has no crate footer.
  Write("not-an-archive.ram", std::string(64, 'x'));
  const struct {
    const char* args;
    std::string message;
  } cases[] = {
      {"list missing.ram", "cratetool: cannot open " + Path("missing.ram") + ": No such file or directory\n"},
      {"extract missing.ram out",
       "cratetool: cannot open " + Path("missing.ram") + ": No such file or directory\n"},
      {"list not-an-archive.ram", "cratetool: " + Path("not-an-archive.ram") + ": not a crate archive\n"},
      {"pack a.ram nothing",
       "cratetool: cannot read folder " + Path("nothing") + ": No such file or directory\n"},
      {"pack no/such/a.ram pack",
       "cratetool: cannot create " + Path("no/such/a.ram") + ": No such file or directory\n"},
      // The archive would be packed into itself.
      {"pack pack/a.ram pack", "cratetool: the archive " + Path("pack/a.ram") +
                                   " would lie inside the folder it packs, " + Path("pack") + "\n"},
      {"pack ./pack/../pack/a.ram ./pack", "would lie inside the folder it packs"},
  };
  for (const auto& c : cases) {
    ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  // No refused pack leaves an archive behind inside pack/.
  EXPECT_EQ(Read("pack/a.ram"), "<missing>");
}

}  // namespace
