// The console stand-in: physical memory, register accessors, I/O registers
// and the blitter, driven the way the runtime drives the hardware.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Blitter.h"
#include "platform/ConsoleRegisters.h"
#include "platform/IoRegisters.h"
#include "platform/PhysicalMemory.h"
#include "platform/PixelRuns.h"
#include "platform/Registers.h"
#include "platform/SystemPaths.h"

namespace {

using platform::BlitterOperation;

// Puts the stand-in's pixel loops back in the host's own width at the end of
// a test that chose one.
struct HostVectorWidth {
  // Runs when the holder leaves scope, so the host width is restored even when an ASSERT ends the
  // test early and later tests see the default again.
  ~HostVectorWidth() { platform::UseWideVectors(true); }
};

// Each test opens its own memory device, maps the 64 KiB I/O block at 0xC0000000 and the blitter
// words at 0xE0020000, and starts the register log. TearDown stops the log before closing the
// descriptor.
class StandIn : public testing::Test {
 protected:
  void SetUp() override {
    fd_ = platform::OpenMemoryDevice();
    // A fatal failure in SetUp skips the test body, so no test runs on a negative descriptor or a
    // null mapping.
    ASSERT_GE(fd_, 0);
    io_ = static_cast<volatile uint16_t*>(platform::MapPhysical(fd_, 0xC0000000, 0x10000));
    blit_ = static_cast<volatile uint32_t*>(platform::MapPhysical(fd_, 0xE0020000, 0x100));
    ASSERT_NE(io_, nullptr);
    ASSERT_NE(blit_, nullptr);
    // Started here so a test's log holds only its own writes: RegisterWritesAreLoggedInOrder
    // expects exactly two entries.
    platform::StartRegisterLog();
  }
  void TearDown() override {
    platform::StopRegisterLog();
    platform::CloseDevice(fd_);
  }

  // Host pointer to a physical range, used to seed and check pixels directly without going through
  // the blitter.
  uint16_t* Ram(uint32_t physical, uint32_t bytes) {
    return reinterpret_cast<uint16_t*>(platform::PhysicalToHost(physical, bytes, "test"));
  }

  // Programs and runs one operation the way the screen device does. The
  // words are given as numbers, so that a test can hand the stand-in any;
  // the second-pixel bit also comes from bit 1 of an address.
  void Run(uint32_t dstControl, uint32_t dst, uint32_t dstStride, uint32_t srcControl, uint32_t src,
           uint32_t srcStride, uint32_t colour, uint32_t w, uint32_t h, uint32_t operation) {
    using console::BlitterWrite;
    // Control words come before their addresses, and Size and Op before Run, so every field is set
    // when Run starts the operation. The colour goes into both pattern words, so a fill gives one
    // colour whichever word applies.
    const BlitterWrite words[] = {
        BlitterWrite::DstControl(console::Control(dstControl), dst),
        BlitterWrite::DstAddress(dst),
        BlitterWrite::DstStride(dstStride),
        BlitterWrite::SrcControl(console::Control(srcControl), src),
        BlitterWrite::SrcAddress(src),
        BlitterWrite::SrcStride(srcStride),
        BlitterWrite::PatColour0(colour),
        BlitterWrite::PatColour1(colour),
        BlitterWrite::Size(w, h),
        BlitterWrite::Op(console::Operation(operation)),
        BlitterWrite::Run(),
    };
    // Each word goes through the checked accessor, so an out-of-range operation dies inside Run,
    // which the death tests rely on.
    for (const BlitterWrite& word : words) platform::WriteBlitter32(blit_, word);
  }

  // Stays -1 until SetUp opens the device.
  int fd_ = -1;
  volatile uint16_t* io_ = nullptr;
  volatile uint32_t* blit_ = nullptr;
};

TEST_F(StandIn, MappingsOfRamAreTheSameBytesAndStartWithThePattern) {
  // 0x3FFF000 plus 0x1000 ends at 0x4000000, the last page of the RAM mapped whole below
  // (0x2000000 for 0x2000000 bytes).
  auto* a = static_cast<uint16_t*>(platform::MapPhysical(fd_, 0x3FFF000, 0x1000));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, Ram(0x3FFF000, 0x1000));
  // Mapping the same range twice returns the same host address, not a second copy.
  EXPECT_EQ(platform::MapPhysical(fd_, 0x3FFF000, 0x1000), a) << "the same range, the same view";
  // 0x7FF is the last 16-bit word of the 4096-byte page.
  EXPECT_EQ(a[0x7FF], 0xF81F);  // never written by any test
  auto* whole = static_cast<uint16_t*>(platform::MapPhysical(fd_, 0x2000000, 0x2000000));
  // 153600 bytes hold 76800 pixels of 16 bits, so valid indices run from 0 to 76799.
  auto* frame = static_cast<uint16_t*>(platform::MapPhysical(fd_, 0x3101000, 153600));
  // (0x3101000 - 0x2000000) / 2 = 0x880800 words into the whole mapping, which is frame[0] seen
  // through the other view.
  whole[(0x3101000 - 0x2000000) / 2 + 7] = 0x1234;
  EXPECT_EQ(frame[7], 0x1234);
  frame[76799] = 0x4321;
  EXPECT_EQ(whole[(0x3101000 - 0x2000000) / 2 + 76799], 0x4321);
  a[3] = 0x5555;
  // 0x1FFF000 / 2 is where a's page starts in halfwords of the whole mapping.
  EXPECT_EQ(whole[0x1FFF000 / 2 + 3], 0x5555);

  // A forked child (a death test's) changes its own copy only.
  EXPECT_EXIT((frame[7] = 0x7777, a[3] = 0x7777, exit(frame[7] == 0x7777 ? 0 : 1)),
              testing::ExitedWithCode(0), "");
  // The child wrote 0x7777 and exited, but the parent still reads its own values, so the mapping
  // is not shared with forked processes.
  EXPECT_EQ(frame[7], 0x1234);
  EXPECT_EQ(a[3], 0x5555);
}

TEST_F(StandIn, MappingNeedsAMemoryDeviceDescriptor) {
  EXPECT_EQ(platform::MapPhysical(-1, 0x2000000, 0x1000), nullptr);
  // Descriptor 0 is a valid descriptor but not the memory device, and it is refused just like -1.
  EXPECT_EQ(platform::MapPhysical(0, 0x2000000, 0x1000), nullptr);
}

// The switch is read on each call: after unsetenv the same open succeeds.
TEST_F(StandIn, SwitchMakesNamedDevicesFailAndModuleLoadIsNeverRun) {
  setenv("KORVEX_FAIL_DEVICE", "/dev/GPIO,/dev/mmuhack", 1);
  EXPECT_TRUE(platform::DeviceFails("/dev/mmuhack"));
  EXPECT_TRUE(platform::DeviceFails("/dev/GPIO"));
  EXPECT_FALSE(platform::DeviceFails("/dev/mem"));
  // Names match whole paths only: "/dev/mmu" is not failed by "/dev/mmuhack".
  EXPECT_FALSE(platform::DeviceFails("/dev/mmu"));
  EXPECT_LT(platform::OpenMmuHackDevice(), 0);
  int mem = platform::OpenMemoryDevice();
  EXPECT_GE(mem, 0);
  platform::CloseDevice(mem);
  unsetenv("KORVEX_FAIL_DEVICE");
  int mmu = platform::OpenMmuHackDevice();
  EXPECT_GE(mmu, 0);
  platform::CloseDevice(mmu);
  // The module load returns -1 whether or not the switch is set.
  EXPECT_EQ(platform::LoadMmuHackModule("/sbin/insmod mmuhack.o"), -1);
}

using StandInDeath = StandIn;

TEST_F(StandInDeath, FaultsAbortWithAClearMessage) {
  // 0x1FFF000 starts one page below RAM; the next case overruns its end by one byte.
  EXPECT_DEATH(platform::MapPhysical(fd_, 0x1FFF000, 0x2000), "leaves physical RAM");
  EXPECT_DEATH(platform::MapPhysical(fd_, 0x3FFF000, 0x1001), "leaves physical RAM");
  EXPECT_DEATH(platform::ReadIo16(io_, 0x0900), "I/O register 0x0900, which the runtime never");
  EXPECT_DEATH(platform::WriteIo16(io_, 0x2916, 1), "I/O register 0x2916");
  // kSize is offset 0x2C (the log entry in RegisterWritesAreLoggedInOrder shows it), and reading
  // it is refused.
  EXPECT_DEATH(platform::ReadBlitter32(blit_, console::kSize), "blitter word 0x2C");
  // blit_ + 1 moves four bytes, so the Run word at 0x30 arrives as offset 0x34.
  EXPECT_DEATH(platform::WriteBlitter32(blit_ + 1, console::BlitterWrite::Run()),
               "offset 0x34 through .*not the mapped block");
  EXPECT_DEATH(platform::ReadIo16(nullptr, 0x1182), "not the mapped block");
  // The second row starts at 0x3FFFF00 + 640 = 0x4000180, past the end of RAM at 0x4000000.
  EXPECT_DEATH(Run(0x20, 0x3FFFF00, 640, 0, 0, 0, 0, 8, 2, 0x7F0), "destination.*leaves physical RAM");
  EXPECT_DEATH(Run(0x20, 0x3000000, 640, 0x1A0, 0x1000000, 64, 0, 8, 2, 0x7CC),
               "source.*leaves physical RAM");
  EXPECT_DEATH(Run(0x20, 0x3000000, 640, 0, 0, 0, 0, 8, 2, 0x766), "raster operation 0x66");
}

// Each mapped region sits between inaccessible pages: a write running off
// it faults at once instead of changing its neighbour unseen.
TEST_F(StandInDeath, WritesPastAMappedRegionFault) {
  // 153600 bytes is 37.5 pages of 4096, so the mapping's last page ends 155648 bytes (77824
  // pixels) from its start.
  auto* frame = static_cast<volatile uint16_t*>(platform::MapPhysical(fd_, 0x3381000, 153600));
  auto* whole = static_cast<volatile uint8_t*>(platform::MapPhysical(fd_, 0x2000000, 0x2000000));
  auto* io = static_cast<volatile uint8_t*>(platform::IoRegisterBlock());
  // In-range writes at both ends first, so each death below comes from the overrun alone.
  frame[0] = 1;
  frame[76799] = 1;
  whole[0] = whole[0x1FFFFFF];
  io[0xFFFF] = io[0];
  EXPECT_DEATH(frame[-1] = 1, "");
  // Index 76800 + 1024 = 77824 is the first pixel past the page-rounded end.
  EXPECT_DEATH(frame[76800 + 1024] = 1, "");  // past the buffer's last page
  EXPECT_DEATH(whole[-1] = 1, "");
  EXPECT_DEATH(whole[0x2000000] = 1, "");
  EXPECT_DEATH(io[0x10000] = 1, "");
  EXPECT_DEATH(io[-1] = 1, "");
}

TEST_F(StandIn, VerticalSyncFlagRisesWithinAFewReads) {
  bool sawLow = false, sawRisingEdge = false;
  // Bit 0x10 of register 0x1182; at most eight further reads, stopping at the first low-to-high
  // change.
  bool last = platform::ReadIo16(io_, 0x1182) & 0x10;
  for (int i = 0; i < 8 && !sawRisingEdge; ++i) {
    bool now = platform::ReadIo16(io_, 0x1182) & 0x10;
    sawLow |= !now;
    sawRisingEdge |= !last && now;
    last = now;
  }
  EXPECT_TRUE(sawLow);
  EXPECT_TRUE(sawRisingEdge);
}

// The identity read of the platform query, as the runtime core runs it.
TEST_F(StandIn, I2cAnswersTheIdentityRead) {
  auto set = [&](uint32_t off, uint16_t v) { platform::WriteIo16(io_, off, v); };
  // Polls once, with no loop: each step must report done on the first read after it.
  auto wait = [&] { return (platform::ReadIo16(io_, 0x0D00) & 0x10) != 0; };
  char buf[32] = {};
  set(0x0D00, 0xEF);
  set(0x0D04, 0xA0);
  set(0x0D02, 0x10);
  set(0x0D06, 0xA0);
  set(0x0D02, 0xF0);
  ASSERT_TRUE(wait());
  set(0x0D06, 0x00);
  set(0x0D00, 0xEF);
  ASSERT_TRUE(wait());
  set(0x0D06, 0x20);
  set(0x0D00, 0xEF);
  ASSERT_TRUE(wait());
  set(0x0D06, 0xA0);
  set(0x0D02, 0xB0);
  set(0x0D00, 0xEF);
  ASSERT_TRUE(wait());
  // 24 bytes, one per step; the 32-byte buffer keeps room for the terminator written after each
  // byte.
  for (int i = 0; i < 24; ++i) {
    set(0x0D00, 0xEF);
    ASSERT_TRUE(wait());
    buf[i] = static_cast<char>(platform::ReadIo16(io_, 0x0D06) & 0xFF);
    buf[i + 1] = 0;
  }
  set(0x0D02, 0x90);
  set(0x0D00, 0xEF);
  set(0x0D00, 0x40);
  set(0x0D02, 0x00);
  // 24 characters, matching the loop count.
  EXPECT_STREQ(buf, "KORVEX-PC-STANDIN-000001");
}

TEST_F(StandIn, RegisterWritesAreLoggedInOrder) {
  platform::WriteIo16(io_, 0x0910, 0x5904);
  platform::WriteBlitter32(blit_, console::BlitterWrite::Size(1, 1));
  auto log = platform::TakeRegisterLog();
  ASSERT_EQ(log.size(), 2u);
  // The first field tells blitter writes (true) from I/O writes (false); entries come out in write
  // order.
  EXPECT_EQ(log[0], (platform::RegisterWrite{false, 0x0910, 0x5904}));
  // Size(1, 1) is logged as the single packed word 0x10001.
  EXPECT_EQ(log[1], (platform::RegisterWrite{true, 0x2C, 0x10001}));
  EXPECT_EQ(platform::PeekIoRegister(0x0910), 0x5904);
  // Taking the log empties it.
  EXPECT_TRUE(platform::TakeRegisterLog().empty());
}

// Fills of 5 pixels on 2 rows starting at the first or second pixel of a word.
struct FillCase {
  uint32_t control;
  // Pixel where the 5-pixel run must start: 0 or 1.
  int firstPixel;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << "first pixel " << c.firstPixel; }

// Runs the fill test once per FillCase on a fresh fixture.
class BlitterFill : public StandIn, public testing::WithParamInterface<FillCase> {};

TEST_P(BlitterFill, FillsFromTheSelectedPixelAndLeavesTheRest) {
  const uint32_t base = 0x3800000;
  // 64 halfwords: two rows of 32 pixels at the 64-byte stride used below.
  uint16_t* p = Ram(base, 2 * 64);
  for (int i = 0; i < 64; ++i) p[i] = 0x1111;
  // The source words hold an address outside RAM: a fill must not read them.
  Run(GetParam().control, base, 64, 0x1A0, 0x1000, 64, 0xABCD, 5, 2, 0x7F0);
  for (int row = 0; row < 2; ++row) {
    // All 32 pixels of each row are checked, so a write outside the 5-pixel run fails.
    for (int x = 0; x < 32; ++x) {
      bool in = x >= GetParam().firstPixel && x < GetParam().firstPixel + 5;
      EXPECT_EQ(p[row * 32 + x], in ? 0xABCD : 0x1111) << "row " << row << " x " << x;
    }
  }
  // One operation is recorded per Run.
  auto ops = platform::TakeBlitterOperations();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].rop, console::RasterOp::kPattern);
  // For the second pixel the recorded destination is base + 2, the address after the pixel choice
  // is applied.
  EXPECT_EQ(ops[0].destination, base + 2 * GetParam().firstPixel);
  // Recorded as 0 even though 0x1000 was programmed, since a fill reads no source.
  EXPECT_EQ(ops[0].source, 0u);
}

// The two controls differ only in bit 0x10, the bit that picks the second pixel.
INSTANTIATE_TEST_SUITE_P(EvenAndOdd, BlitterFill, testing::Values(FillCase{0x20, 0}, FillCase{0x30, 1}));

struct CopyCase {
  const char* name;
  uint32_t srcControl, dstControl;
  bool keyed;
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class BlitterCopy : public StandIn, public testing::WithParamInterface<CopyCase> {};

TEST_P(BlitterCopy, CopiesRowsFromTheSelectedPixelsSkippingTheKey) {
  const CopyCase& c = GetParam();
  const uint32_t src = 0x3900000, dst = 0x3901000;
  uint16_t* s = Ram(src, 3 * 40);
  uint16_t* d = Ram(dst, 3 * 64);
  // Every fifth source pixel is the key 0xF810, so keyed copies skip some pixels in every row.
  for (int i = 0; i < 60; ++i) s[i] = static_cast<uint16_t>(i % 5 == 0 ? 0xF810 : 0x100 + i);
  for (int i = 0; i < 96; ++i) d[i] = 0x2222;
  // Bit 0x10 of each control picks the second pixel of the first word.
  const int sx = (c.srcControl & 0x10) ? 1 : 0, dx = (c.dstControl & 0x10) ? 1 : 0;
  // The keyed op carries the key colour 0xF810 in its upper 16 bits.
  Run(c.dstControl, dst, 64, c.srcControl, src, 40, 0, 7, 3, c.keyed ? (0xFCC | 0xF810u << 16) : 0x7CC);
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 32; ++x) {
      uint16_t want = 0x2222;
      if (x >= dx && x < dx + 7) {
        // The source stride is 40 bytes, so a source row is 20 pixels.
        uint16_t v = s[row * 20 + sx + (x - dx)];
        if (!(c.keyed && v == 0xF810)) want = v;
      }
      EXPECT_EQ(d[row * 32 + x], want) << c.name << " row " << row << " x " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllStarts, BlitterCopy,
                         testing::Values(CopyCase{"even-even", 0x1A0, 0x20, false},
                                         CopyCase{"odd-even", 0x1B0, 0x20, false},
                                         CopyCase{"even-odd", 0x1A0, 0x30, false},
                                         CopyCase{"odd-odd", 0x1B0, 0x30, true},
                                         CopyCase{"keyed", 0x1A0, 0x20, true}),
                         [](const testing::TestParamInfo<CopyCase>& i) {
                           // Parameter names may not contain '-', so it becomes '_'.
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// Fills, keyed and plain copies of every width class (below one block, whole
// blocks of 8 and 16, a last partial block), at even and odd pixels, in both
// vector widths, against a per-pixel reference; the pixels around each row
// stay as they were.
TEST_F(StandIn, WideFillsAndKeyedCopiesMatchThePixelRule) {
  const uint32_t src = 0x3B00000, dst = 0x3B10000;
  // 100 and 120 pixels per row, both wider than the largest width plus its offset (71 + 1).
  const uint32_t sStride = 200, dStride = 240;  // bytes
  const int rows = 3;
  uint16_t* s = Ram(src, sStride * rows);
  uint16_t* d = Ram(dst, dStride * rows);
  for (int i = 0; i < int(sStride / 2) * rows; ++i)
    s[i] = static_cast<uint16_t>((i * 7919) % 11 < 3 ? 0xF810 : 0x0400 + i);
  enum Mode { kFill, kKeyed, kPlain };
  HostVectorWidth restore;
  const char* const names[] = {"fill", "keyed copy", "copy"};
  for (bool wide : {true, false}) {
    platform::UseWideVectors(wide);
    for (uint32_t w : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 20u, 31u, 32u, 33u, 47u, 49u, 64u, 71u}) {
      for (int parity = 0; parity < 4; ++parity) {
        // Bit 0 gives the source start pixel and bit 1 the destination start pixel, covering all
        // four combinations.
        const int sx = parity & 1, dx = parity >> 1;
        for (Mode mode : {kFill, kKeyed, kPlain}) {
          SCOPED_TRACE(testing::Message() << names[mode] << " width " << w << " source x " << sx
                                          << " destination x " << dx << (wide ? " wide" : " narrow"));
          // Refilled before each case with values that differ per pixel, so a stray write is
          // visible.
          for (int i = 0; i < int(dStride / 2) * rows; ++i) d[i] = static_cast<uint16_t>(0x1000 + i);
          const uint32_t dControl = 0x20 | uint32_t(dx) << 4;
          if (mode == kFill)
            Run(dControl, dst, dStride, 0, 0, 0, 0xABCD, w, rows, 0x7F0);
          else
            Run(dControl, dst, dStride, 0x1A0 | uint32_t(sx) << 4, src, sStride, 0, w, rows,
                mode == kKeyed ? 0xFCC | 0xF810u << 16 : 0x7CC);
          for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < int(dStride / 2); ++x) {
              const int i = y * int(dStride / 2) + x;
              uint16_t want = static_cast<uint16_t>(0x1000 + i);
              if (x >= dx && x < dx + int(w)) {
                const uint16_t v = mode == kFill ? 0xABCD : s[y * int(sStride / 2) + sx + (x - dx)];
                if (mode != kKeyed || v != 0xF810) want = v;
              }
              // ASSERT stops at the first bad pixel instead of reporting thousands.
              ASSERT_EQ(d[i], want) << "row " << y << " x " << x;
            }
          }
        }
      }
    }
  }
}

// Runs of every length class for both vector widths (below one block, whole
// steps of eight blocks, a last partial block), against a per-pixel
// reference; the pixels on either side stay as they were.
TEST(PixelRuns, FillsAndCopiesCoverExactlyTheirRun) {
  // Offset 3 plus the longest run of 1000 stays within the 1200 pixels, and so does source offset
  // 5.
  std::vector<uint16_t> from(1200), to(1200);
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint16_t>(0x3000 + i * 7);
  HostVectorWidth restore;
  for (bool wide : {true, false}) {
    platform::UseWideVectors(wide);
    // n = 0 must leave every pixel as it was.
    for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 150, 1000}) {
      for (bool fill : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << (fill ? "fill" : "copy") << " of " << n << (wide ? " wide" : " narrow"));
        for (size_t i = 0; i < to.size(); ++i) to[i] = static_cast<uint16_t>(i);
        const size_t at = 3;
        if (fill)
          platform::FillPixels(to.data() + at, n, 0xBEEF);
        else
          platform::CopyPixels(to.data() + at, from.data() + 5, n);
        for (size_t i = 0; i < to.size(); ++i) {
          uint16_t want = static_cast<uint16_t>(i);
          if (i >= at && i < at + n) want = fill ? 0xBEEF : from[5 + i - at];
          ASSERT_EQ(to[i], want) << "pixel " << i;
        }
      }
    }
  }
}

// A keyed copy onto itself, shifted by a few pixels either way or by a row,
// gives what the pixel rule gives taking the pixels in order: rows from the
// first, each from its first pixel.
TEST_F(StandIn, OverlappingKeyedCopiesGoPixelByPixelInOrder) {
  // The stride of 128 bytes is 64 pixels, so shifts of 64, -65 and 67 cross into neighbouring
  // rows.
  const uint32_t base = 0x3B20000, stride = 128;
  // Two spare rows cover the largest shift: 70 + 67 + 3 * 64 + 39 = 368 is below 384.
  const int rows = 4, w = 40, count = int(stride / 2) * (rows + 2);
  uint16_t* p = Ram(base, stride * (rows + 2));
  for (int shift : {-65, -3, -1, 1, 2, 64, 67}) {
    SCOPED_TRACE(testing::Message() << "destination " << shift << " pixels from the source");
    std::vector<uint16_t> want(count);
    // Every sixth pixel is the key 0xF810.
    for (int i = 0; i < count; ++i) p[i] = want[i] = static_cast<uint16_t>(i % 6 == 0 ? 0xF810 : 0x2000 + i);
    const int from = 70, to = from + shift;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < w; ++x) {
        // The reference reads from the array it is writing, so earlier pixels in the order already
        // moved are seen, as an in-order copy would see them.
        const uint16_t v = want[from + y * int(stride / 2) + x];
        if (v != 0xF810) want[to + y * int(stride / 2) + x] = v;
      }
    }
    Run(0x20, base + uint32_t(to) * 2, stride, 0x1A0, base + uint32_t(from) * 2, stride, 0, w, rows,
        0xFCC | 0xF810u << 16);
    for (int i = 0; i < count; ++i) ASSERT_EQ(p[i], want[i]) << "pixel " << i;
  }
}

TEST_F(StandIn, DestinationUnchangedOperationsTouchNothing) {
  const uint32_t base = 0x3A00000;
  uint16_t* p = Ram(base, 64);
  for (int i = 0; i < 32; ++i) p[i] = static_cast<uint16_t>(i);
  // Both operations must leave all 32 pixels as written above.
  Run(0x60, base, 4, 0x120, 0x10, 0, 0xFFFFFFFF, 32, 1, 0x7AA);  // flush
  Run(0x60, base, 0, 0x100, 0x10, 0, 0, 8, 1, 0x3AA);            // start-up
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], i);
  // The busy bit reads clear right after Run, so a caller polling it does not wait.
  EXPECT_EQ(platform::ReadBlitter32(blit_, console::kRun) & console::kBusy, 0u);
}

}  // namespace
