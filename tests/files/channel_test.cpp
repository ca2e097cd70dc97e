/*
 * Tests the numbered file channels: the byte layout of each store, bit-exact fetches, line
 * splitting, which names may open, closing, the fatal error numbers and whole-file duplication.
 * Every test runs in its own scratch folder from InTempFolder, and ChannelTest closes all channels
 * before that folder is removed. The death tests run a statement in a child process and read the
 * error number from its debug report; the expected numbers are 7 for channel numbers and counts
 * the runtime refuses, and 3 for opens, reads, writes and closes that fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "files/FileChannels.h"
#include "tests/FileProbes.h"
#include "tests/files/FilesTestSupport.h"

namespace {

// One MiB, the file size cap the death tests set; their texts of kFileLimit + 100 bytes leave 100
// bytes that cannot reach the disk.
constexpr rlim_t kFileLimit = 1 << 20;

class ChannelTest : public InTempFolder {
 protected:
  // Channels are closed before the folder is removed so buffered bytes are written and no stream
  // outlives the test.
  void TearDown() override {
    CloseAllChannels();
    InTempFolder::TearDown();
  }
};

TEST_F(ChannelTest, WritesExactByteLayouts) {
  struct Case {
    const char* label;
    std::function<void()> store;
    const char* hex;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Bytes: 300 wraps to 300 - 256 = 0x2C, while -1 and NaN give 00 and 255.9 gives FF. Longs:
  // 65538 = 0x00010002 fills all four bytes and 5e9 saturates. A number is its IEEE double with
  // the high 32-bit half first, each half little-endian: 1.0 is 0x3FF0000000000000, so 00 00 F0 3F
  // then 00 00 00 00, and adding 2^-52 makes the low half 1.
  const std::vector<Case> cases = {
      {"byte 300", [] { STOREBYTE(0, 300); }, "2C"},
      {"byte -1", [] { STOREBYTE(0, -1); }, "00"},
      {"byte 255.9", [] { STOREBYTE(0, 255.9); }, "FF"},
      {"byte NaN", [&] { STOREBYTE(0, nan); }, "00"},
      {"word",
       [] {
         STOREWORD(0, 0x1234);
         // 65537 keeps only its low 16 bits, 65537 - 65536 = 1.
         STOREWORD(0, 65537);
       },
       "34 12 01 00"},
      {"long max", [] { STORELONG(0, 4294967295.0); }, "FF FF FF FF"},
      {"long all 32 bits", [] { STORELONG(0, 65538); }, "02 00 01 00"},
      {"long saturates", [] { STORELONG(0, 5e9); }, "FF FF FF FF"},
      {"number 1.0", [] { STORENUMBER(0, 1.0); }, "00 00 F0 3F 00 00 00 00"},
      {"number -2.5", [] { STORENUMBER(0, -2.5); }, "00 00 04 C0 00 00 00 00"},
      {"number low word", [] { STORENUMBER(0, 1.0 + std::ldexp(1.0, -52)); }, "00 00 F0 3F 01 00 00 00"},
      {"text",
       [] {
         STORETEXT(0, "ab");
         // An empty text writes no bytes at all.
         STORETEXT(0, "");
       },
       "61 62"},
      {"line",
       [] {
         STORELINE(0, "hi");
         // An empty line still writes its CR LF.
         STORELINE(0, "");
       },
       "68 69 0D 0A 0D 0A"},
      {"number lines",
       [] {
         STORENUMLINE(0, 2.5);
         // Numbers are written as text without a leading zero: 0.5 becomes ".5".
         STORENUMLINE(0, 0.5);
       },
       "32 2E 35 0D 0A 2E 35 0D 0A"},
  };
  for (const Case& c : cases) {
    // Mode 0 opens for writing and empties the file, so each case starts from nothing.
    ASSERT_EQ(OPENCHANNEL(0, "out.bin", 0), 1.0);
    c.store();
    CLOSECHANNEL(0);
    EXPECT_EQ(Hex(ReadFile("out.bin")), c.hex) << c.label;
  }
}

TEST_F(ChannelTest, ReadsValuesBackBitForBit) {
  // Negative zero, NaN and the smallest denormal are compared with memcmp, since == could not tell
  // -0.0 from 0.0 and never holds for NaN.
  const double values[] = {1.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(), -1e300};
  ASSERT_EQ(OPENCHANNEL(2, "v.bin", 0), 1.0);
  STOREBYTE(2, 200);
  STOREWORD(2, 65535);
  STORELONG(2, 4294967295.0);
  for (double v : values) STORENUMBER(2, v);
  CLOSECHANNEL(2);

  // A fractional channel number drops its fraction, and the name matches v.bin whatever its case.
  ASSERT_EQ(OPENCHANNEL(7.9, "V.BIN", 1), 1.0);  // channel 7, name in another case
  EXPECT_EQ(CHANNELATEND(7), 0.0);
  EXPECT_EQ(FETCHBYTE(7), 200.0);
  EXPECT_EQ(FETCHWORD(7), 65535.0);
  EXPECT_EQ(FETCHLONG(7), 4294967295.0);
  for (double v : values) {
    double back = FETCHNUMBER(7);
    EXPECT_EQ(memcmp(&back, &v, 8), 0) << v;
  }
  // The end is reached after 1 + 2 + 4 + 5 * 8 = 47 bytes.
  EXPECT_EQ(CHANNELATEND(7), 1.0);
  // A closed channel answers at its end instead of failing, whereas channel 8 is fatal.
  EXPECT_EQ(CHANNELATEND(5), 1.0);  // a closed channel is at its end
}

TEST_F(ChannelTest, FetchLineSplitsLinesAcrossPieces) {
  struct Case {
    const char* label;
    std::string file;
    std::vector<std::string> lines;
  };
  const std::string s63(63, 'x'), s64(64, 'y'), s127(127, 'z'), s1100(1100, 'w');
  // A CR as the 64th or 128th byte must still pair with the LF that follows it, and a line of 1100
  // bytes comes back as a line of 1024 and one of 76.
  const std::vector<Case> cases = {
      {"cr lf", "a\r\nb", {"a", "b"}},
      {"lf alone", "a\nb\n", {"a", "b"}},
      {"cr ends a piece", s63 + "\r\n" + "next", {s63, "next"}},
      {"cr ends the second piece", s127 + "\r\n", {s127}},
      {"empty line", "\r\n", {""}},
      {"final line of one piece", s64, {s64}},
      {"carriage return inside", "a\rb\n", {"a\rb"}},
      {"long line in 1024 parts", s1100 + "\n", {s1100.substr(0, 1024), s1100.substr(1024)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("lines.txt", c.file);
    ASSERT_EQ(OPENCHANNEL(1, "lines.txt", 1), 1.0);
    RuntimeString text;
    for (const std::string& expected : c.lines) {
      EXPECT_EQ(CHANNELATEND(1), 0.0);
      FETCHLINE(1, text);
      EXPECT_EQ(std::string(text.CStr()), expected);
      EXPECT_EQ(text.Length(), expected.size());
      // The text must be terminated right at its reported length.
      EXPECT_EQ(text.CStr()[text.Length()], '\0');
    }
    EXPECT_EQ(CHANNELATEND(1), 1.0);
  }
  WriteFile("n.txt", "2.5 apples\r\nnone\r\n");
  ASSERT_EQ(OPENCHANNEL(1, "n.txt", 1), 1.0);
  EXPECT_EQ(FETCHNUMLINE(1), 2.5);
  // A line is read for its leading number, 2.5 despite the words after it, and a line without one
  // gives 0.
  EXPECT_EQ(FETCHNUMLINE(1), 0.0);
}

TEST_F(ChannelTest, FetchTextReadsCountBytes) {
  WriteFile("t.bin", std::string("ab\0cd", 5));
  RuntimeString text("old");
  // A count below one byte returns an empty text before the channel number is checked, so 99 and
  // closed channel 3 do not fail.
  FETCHTEXT(99, text, 0);  // the channel is not looked at
  EXPECT_STREQ(text.CStr(), "");
  text = "old";
  FETCHTEXT(99, text, -3);
  EXPECT_STREQ(text.CStr(), "");
  text = "old";
  FETCHTEXT(3, text, 0.5);  // below one byte: nothing read, even when closed
  EXPECT_STREQ(text.CStr(), "");

  ASSERT_EQ(OPENCHANNEL(4, "t.bin", 1), 1.0);
  text = "old";
  FETCHTEXT(4, text, 0.5);
  EXPECT_STREQ(text.CStr(), "");
  // All five bytes are read and the position becomes 5, but the text ends at the zero byte: "ab",
  // length 2.
  FETCHTEXT(4, text, 5);
  EXPECT_STREQ(text.CStr(), "ab");
  EXPECT_EQ(text.Length(), 2u);
  EXPECT_EQ(CHANNELATEND(4), 1.0);
  EXPECT_EQ(FileChannelTable()[4].position, 5);
}

TEST_F(ChannelTest, OpenForWritingEmptiesAndOpenForReadingMayFail) {
  WriteFile("e.bin", "content");
  ASSERT_EQ(OPENCHANNEL(0, "e.bin", 0), 1.0);
  CLOSECHANNEL(0);
  EXPECT_EQ(ReadFile("e.bin"), "");
  EXPECT_EQ(OPENCHANNEL(0, "missing.bin", 1), 0.0);
  // A failed open returns 0 and leaves the slot without a stream.
  EXPECT_EQ(FileChannelTable()[0].stream, nullptr);
}

// Only regular files are channels: a folder or a device under the name is
// refused at the open, never read or written (nor removed).
TEST_F(ChannelTest, OnlyRegularFilesOpen) {
  // A folder is refused for reading and for writing, under any case of its name, and stays a
  // folder.
  ASSERT_EQ(mkdir("level.dat", 0700), 0);
  EXPECT_EQ(OPENCHANNEL(0, "level.dat", 1), 0.0);
  EXPECT_EQ(CHANNELATEND(0), 1.0);
  EXPECT_EQ(OPENCHANNEL(0, "LEVEL.DAT", 1), 0.0);
  EXPECT_EQ(OPENCHANNEL(0, "level.dat", 0), 0.0);
  EXPECT_EQ(IsDirectory("level.dat"), 1);
  EXPECT_EQ(OPENCHANNEL(0, "/dev/zero", 1), 0.0);
  EXPECT_EQ(FileChannelTable()[0].stream, nullptr);
}

TEST_F(ChannelTest, CloseAllChannelsWritesBackAndMayRunTwice) {
  ASSERT_EQ(OPENCHANNEL(3, "kept.bin", 0), 1.0);
  ASSERT_EQ(OPENCHANNEL(6, "also.bin", 0), 1.0);
  STORETEXT(3, "three");
  STORETEXT(6, "six");
  CloseAllChannels();
  // The second call finds every slot empty and must change nothing.
  CloseAllChannels();
  EXPECT_EQ(ReadFile("kept.bin"), "three");
  EXPECT_EQ(ReadFile("also.bin"), "six");
  for (int k = 0; k < kFileChannelCount; ++k) EXPECT_EQ(FileChannelTable()[k].stream, nullptr);
}

using ChannelDeathTest = ChannelTest;

TEST_F(ChannelDeathTest, BadChannelsAndFailedTransfersEndTheProgram) {
  WriteFile("ab.txt", "a\r\nb");
  WriteFile("two.bin", "12");
  EXPECT_FATAL(CHANNELATEND(8), 7);
  EXPECT_FATAL(STOREBYTE(-0.5, 1), 7);
  // -0.5 and NaN are refused as channel numbers, with 7 like channel 8.
  EXPECT_FATAL(FETCHBYTE(std::numeric_limits<double>::quiet_NaN()), 7);
  EXPECT_FATAL(FETCHBYTE(0), 3);  // closed
  EXPECT_FATAL(
      {
        RuntimeString text;
        FETCHTEXT(8, text, 0.5);
      },
      7);
  EXPECT_FATAL(
      {
        OPENCHANNEL(0, "missing.bin", 1);
        FETCHBYTE(0);
      },
      3);
  // The file holds only two lines, so the third fetch fails.
  EXPECT_FATAL(
      {
        RuntimeString line;
        OPENCHANNEL(0, "ab.txt", 1);
        FETCHLINE(0, line);
        FETCHLINE(0, line);
        FETCHLINE(0, line);
      },
      3);
  EXPECT_FATAL(
      {
        OPENCHANNEL(0, "two.bin", 1);
        FETCHLONG(0);
      },
      3);
  // A channel opened for reading cannot be written, nor one opened for writing be read.
  EXPECT_FATAL(
      {
        OPENCHANNEL(0, "two.bin", 1);
        STOREBYTE(0, 1);
      },
      3);
  EXPECT_FATAL(
      {
        OPENCHANNEL(0, "w.bin", 0);
        FETCHBYTE(0);
      },
      3);
  EXPECT_FATAL(
      {
        RuntimeString text;
        OPENCHANNEL(0, "two.bin", 1);
        FETCHTEXT(0, text, 3);
      },
      3);
  // A count beyond any file is refused before room is reserved for it.
  EXPECT_FATAL(
      {
        RuntimeString text;
        OPENCHANNEL(0, "two.bin", 1);
        FETCHTEXT(0, text, 1e12);
      },
      7);
  // 2e9 passes the count check but the two-byte file cannot supply it, so the read fails with 3.
  EXPECT_FATAL(
      {
        RuntimeString text;
        OPENCHANNEL(0, "two.bin", 1);
        FETCHTEXT(0, text, 2e9);
      },
      3);
}

TEST_F(ChannelTest, DuplicateFileCopiesWholeFiles) {
  WriteFile("target.bin", "keep");
  DUPLICATEFILE("missing.bin", "target.bin");
  EXPECT_EQ(ReadFile("target.bin"), "keep");

  WriteFile("empty.bin", "");
  DUPLICATEFILE("empty.bin", "target.bin");
  EXPECT_EQ(ReadFile("target.bin"), "");

  std::string big(4097, 'q');
  big[4096] = 'r';
  WriteFile("big.bin", big);
  // The source name matches in any case; 4097 bytes run one past a 4096-byte block and end in a
  // different byte.
  DUPLICATEFILE("BIG.bin", "copy.bin");
  EXPECT_EQ(ReadFile("copy.bin"), big);

  // A target naming the source itself, in any case, leaves it as it is.
  const std::string mine = big + big;  // more than the stream reads ahead
  // Twice 4097 bytes, so a copy onto itself would already have overwritten data the stream has yet
  // to read.
  WriteFile("self.txt", mine);
  for (const char* target : {"SELF.TXT", "self.txt", "./Self.txt"}) {
    DUPLICATEFILE("self.txt", target);
    EXPECT_EQ(ReadFile("self.txt"), mine) << target;
  }
}

// Bytes the C library holds back until the close are lost when the close
// cannot write them: a written channel then fails as any write does.
TEST_F(ChannelDeathTest, FailedCloseOfAWrittenChannelIsAnError) {
  const std::string text(kFileLimit + 100, 'x');
  const auto fillBuffered = [&] {
    LimitFileSize(kFileLimit);
    OPENCHANNEL(0, "level.dat", 0);
    // Everything stays in the stream's buffer until the close.
    setvbuf(FileChannelTable()[0].stream, nullptr, _IOFBF, 2 * kFileLimit);
    STORETEXT(0, RuntimeString(text.c_str()));
  };
  EXPECT_FATAL(
      {
        fillBuffered();
        CLOSECHANNEL(0);
      },
      3);
  // CloseAllChannels records error 3 in errorNumber and still clears the stream, and the child's
  // exit code checks both.
  EXPECT_EXIT(
      {
        fillBuffered();
        errorNumber = 0;
        CloseAllChannels();
        exit(errorNumber == 3 && FileChannelTable()[0].stream == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ChannelDeathTest, DuplicateFileRemovesATargetItCannotFinish) {
  // Whole blocks reach the disk up to the limit; the rest only at the close.
  WriteFile("big.bin", std::string(kFileLimit + 100, 'b'));
  EXPECT_EXIT(
      {
        LimitFileSize(kFileLimit);
        DUPLICATEFILE("big.bin", "copy.bin");
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The copy that could not be finished is removed instead of being left short.
  EXPECT_FALSE(FileExists("copy.bin"));
}

}  // namespace
