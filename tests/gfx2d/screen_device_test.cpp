// The screen device: set-up, flips, the blitter operations with their exact
// register writes, the pixel writers, lines and the clean-up at exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"
#include "platform/Display.h"
#include "platform/IoRegisters.h"
#include "platform/PhysicalMemory.h"
#include "platform/Registers.h"
#include "render/RenderState.h"
#include "runtime/RuntimeGlobals.h"

namespace {

using platform::RegisterWrite;
using Writes = std::vector<RegisterWrite>;

// Builds an expected IO-register write; the false first field makes Show print it as "io" rather
// than "blit".
RegisterWrite Io(uint32_t off, uint32_t v) { return {false, off, v}; }
// Builds an expected blitter-register write, which Show prints with the "blit" prefix.
RegisterWrite B(uint32_t off, uint32_t v) { return {true, off, v}; }

// The run sequence's writes: start, then the flush operation.
Writes RunAndFlush() {
  // These writes follow every programmed blitter operation in the log. WaitBlitter logs the same
  // list without its leading start write, so this sequence must stay in step with that test.
  return {B(0x34, 1),          B(0x00, 0x60),  B(0x04, 0x3101000),  B(0x08, 4),
          B(0x0C, 0x120),      B(0x20, 0x30),  B(0x24, 0xFFFFFFFF), B(0x28, 0xFFFFFFFF),
          B(0x2C, 0x00010020), B(0x30, 0x7AA), B(0x34, 1)};
}

// Takes the first list by value so the caller's expected sequence is left untouched while the
// flush writes are appended.
Writes Join(Writes a, const Writes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Register writes as text, so a mismatch shows the whole sequence.
std::string Show(const Writes& w) {
  std::string s;
  char line[48];
  for (auto& r : w) {
    // One line per write, so a gtest string diff points at the first register that differs, not
    // only at a size mismatch.
    snprintf(line, sizeof line, "%s %04X = %X\n", r.blitter ? "blit" : "io", r.offset, r.value);
    s += line;
  }
  return s;
}

uint16_t* Host(uint32_t physical) {
  // Maps a physical frame address to the host pointer the screen device should hold. The tests
  // compare drawBuffer and frontBuffer against these pointers to tell buffer A (0x3101000) from
  // buffer B (0x3381000).
  return reinterpret_cast<uint16_t*>(platform::PhysicalToHost(physical, kFrameBufferBytes, "test"));
}

// Each test starts from a fresh Init with the register log running. Init's writes and its printed
// lines are kept apart, so later tests see only their own writes.
class Screen : public testing::Test {
 protected:
  void SetUp() override {
    CloseUpperMemory();  // fresh pool: the depth buffer is its first block
    testing::internal::CaptureStdout();
    platform::StartRegisterLog();
    // These registers are read before Init changes them, so the shutdown test can expect exactly
    // these values to be written back.
    before0904 = platform::PeekIoRegister(0x0904);
    before090A = platform::PeekIoRegister(0x090A);
    s.Init(320, 240, 0);
    initWrites = platform::TakeRegisterLog();
    s.SetAlpha(0);  // the set-up keeps the blend value of earlier tests
    fflush(stdout);
    initOut = testing::internal::GetCapturedStdout();
  }
  void TearDown() override { platform::StopRegisterLog(); }

  uint16_t At(int x, int y) { return s.drawBuffer[y * 320 + x]; }
  void Paint(uint16_t c) {
    for (int i = 0; i < 320 * 240; ++i) s.drawBuffer[i] = c;
  }

  // A reference to the single shared device. Fields that tests change, such as originX, width or
  // swapSize, outlive the test unless it puts them back, which is why several tests reset them
  // before returning.
  ScreenDevice& s = GetScreenDevice();
  Writes initWrites;
  std::string initOut;
  uint16_t before0904 = 0, before090A = 0;
};

TEST_F(Screen, SetUpProgramsTheDeviceInOrder) {
  const uint16_t control = platform::PeekIoRegister(0x0904);
  // Init must have set bit 0x400 of this control register. The exit test shows the effect: 0x0123
  // before Init reads 0x0523 after it.
  ASSERT_TRUE(control & 0x400);
  Writes want = {Io(0x090A, 0xFFFF), Io(0x0904, control), Io(0x0910, 0x5904), Io(0x2912, 0x1000),
                 Io(0x290E, 0x1000), Io(0x2914, 0x0310), Io(0x2910, 0x0310),
                 // start-up operation
                 B(0x00, 0x60), B(0x04, 0x3101000), B(0x0C, 0x100), B(0x20, 0), B(0x2C, 0x00010008),
                 B(0x30, 0x3AA), B(0x34, 1),
                 // clear of buffer B
                 B(0x04, 0x3381000), B(0x00, 0x20), B(0x08, 640), B(0x20, 0x30), B(0x24, 0), B(0x28, 0),
                 B(0x2C, 0x00F00140), B(0x30, 0x3F0)};
  // Init's whole sequence must match in order: IO set-up, the start-up operation, then the clear
  // of buffer B followed by the usual start-and-flush writes.
  EXPECT_EQ(Show(initWrites), Show(Join(want, RunAndFlush())));

  char expect[160];
  snprintf(expect, sizeof expect, "Got /dev/mem at %p\nGot blitter at: %p\nBackBuffer is %p (virtual)\n",
           (void*)upperBase, platform::BlitterRegisterBlock(), (void*)Host(0x3381000));
  EXPECT_EQ(initOut, expect);

  // After Init, buffer A is on screen and buffer B (0x3381000) is the one drawn into.
  EXPECT_EQ(platform::ShownFramePhysical(), 0x3101000u);
  EXPECT_EQ(platform::PeekIoRegister(0x0910), 0x5904);
  EXPECT_EQ(ioRegisters, platform::IoRegisterBlock());
  EXPECT_EQ(s.frontBuffer, Host(0x3101000));
  EXPECT_EQ(s.drawBuffer, Host(0x3381000));
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(s.drawBuffer[i], 0) << i;
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s.depthBuffer), upperBase);
  EXPECT_EQ(GetUpperSize(s.depthBuffer), 320 * 240 * 2);
  EXPECT_EQ(renderState.colourBuffer, s.drawBuffer);
  EXPECT_EQ(renderState.depthBuffer, s.depthBuffer);
  EXPECT_EQ(renderState.pitch, 320);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.viewHeight, 240);
  EXPECT_EQ(s.swapSize, 0);
}

TEST_F(Screen, FlipsAlternateTheBuffersAndShowTheDrawnFrame) {
  // The presented-frame count is process-wide, so the check is relative to its value before this
  // flip.
  const uint32_t frames = platform::PresentedFrameCount();
  Paint(0x07E0);
  s.SetAlpha(100);
  s.Flip();
  EXPECT_EQ(Show(platform::TakeRegisterLog()), Show({Io(0x2912, 0x1000), Io(0x2914, 0x0338)}));
  EXPECT_EQ(platform::ShownFramePhysical(), 0x3381000u);
  EXPECT_EQ(platform::PresentedFrameCount(), frames + 1);
  EXPECT_EQ(platform::ShownPixels()[0], 0x07E0);
  EXPECT_EQ(platform::ShownPixels()[320 * 240 - 1], 0x07E0);
  EXPECT_EQ(s.drawBuffer, Host(0x3101000));
  EXPECT_EQ(s.frontBuffer, Host(0x3381000));
  EXPECT_EQ(renderState.colourBuffer, s.drawBuffer);
  EXPECT_EQ(renderState.depthBuffer, s.depthBuffer);
  // Flip resets the blend value to 0 and the writer to plain copy, even after SetAlpha(100).
  EXPECT_EQ(s.alpha, 0);
  EXPECT_EQ(s.writer, write_pixel_copy);

  Paint(0x001F);
  s.Flip();
  EXPECT_EQ(Show(platform::TakeRegisterLog()), Show({Io(0x2912, 0x1000), Io(0x2914, 0x0310)}));
  EXPECT_EQ(platform::ShownFramePhysical(), 0x3101000u);
  EXPECT_EQ(platform::ShownPixels()[1000], 0x001F);
  EXPECT_EQ(s.drawBuffer, Host(0x3381000));
  // Nothing is copied: the drawing buffer holds the picture of two frames ago.
  EXPECT_EQ(At(5, 5), 0x07E0);
}

TEST_F(Screen, ShowBufferAFlipsOnlyWhenBIsShown) {
  s.ShowBufferA();
  // A is already shown after Init, so ShowBufferA writes no registers at all.
  EXPECT_TRUE(platform::TakeRegisterLog().empty());
  s.FlipDisplayOnly();
  EXPECT_EQ(platform::ShownFramePhysical(), 0x3381000u);
  s.SetAlpha(-5);
  s.ShowBufferA();
  EXPECT_EQ(platform::ShownFramePhysical(), 0x3101000u);
  EXPECT_EQ(s.alpha, -5);  // the display-only flips keep the writer
}

TEST_F(Screen, ShutdownWritesBackTheSavedRegistersThenTheClock) {
  // Shutdown must restore the two saved registers first, then write 0x4904 to the clock register,
  // which is the value SetCpuClock(200) gives.
  const Writes want = {Io(0x0904, before0904), Io(0x090A, before090A), Io(0x0910, 0x4904)};
  // The check runs inside the child process and turns the result into the exit code. A gtest
  // failure raised in the child would not reach the parent.
  auto shutdownMatches = [&] {
    platform::TakeRegisterLog();
    s.Shutdown();
    fflush(stdout);
    return Show(platform::TakeRegisterLog()) == Show(want) && upperBase == nullptr &&
           s.depthBuffer == nullptr && s.drawBuffer == nullptr &&
           platform::ShownFramePhysical() == 0x3101000;  // the display start stays
  };
  // Shutdown unmaps memory, so it runs in a child process. stdout is redirected to stderr so its
  // "Cleaning up..." line is what the death-test pattern matches.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        _exit(shutdownMatches() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^Cleaning up\\.\\.\\.$");
}

TEST_F(Screen, ClearBlacksTheWholeDrawingBuffer) {
  Paint(0xFFFF);
  s.Clear();
  // Clear fills all of buffer B with 0 as one 320x240 operation (0x00F00140 packs 240 rows over
  // 320 pixels) at a 640-byte pitch.
  Writes want = {B(0x04, 0x3381000), B(0x00, 0x20), B(0x08, 640),        B(0x20, 0x30),
                 B(0x24, 0),         B(0x28, 0),    B(0x2C, 0x00F00140), B(0x30, 0x3F0)};
  EXPECT_EQ(Show(platform::TakeRegisterLog()), Show(Join(want, RunAndFlush())));
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(s.drawBuffer[i], 0) << i;
}

TEST_F(Screen, WaitBlitterRunsTheFlushAlone) {
  s.WaitBlitter();
  Writes flush = RunAndFlush();
  // Drops the leading B(0x34, 1), since WaitBlitter only flushes and has no operation of its own
  // to start.
  flush.erase(flush.begin());  // no start of a programmed operation
  EXPECT_EQ(Show(platform::TakeRegisterLog()), Show(flush));
}

struct FillCase {
  const char* name;
  int x, y, w, h;
  int originX, originY, viewW, viewH;
  int fx0, fy0, fx1, fy1;  // screen rectangle filled, exclusive ends; empty when fx0 == fx1
};
// Makes gtest print the case name instead of the struct's bytes when a case fails.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class ScreenFill : public Screen, public testing::WithParamInterface<FillCase> {};

TEST_P(ScreenFill, ClipsToTheViewportAndFillsThroughTheBlitter) {
  const FillCase& c = GetParam();
  s.originX = c.originX;
  s.originY = c.originY;
  s.viewWidth = c.viewW;
  s.viewHeight = c.viewH;
  s.FillRect(c.x, c.y, c.w, c.h, 0xF800);
  Writes log = platform::TakeRegisterLog();
  // An empty result must log no blitter writes at all, not a zero-sized operation.
  if (c.fx0 == c.fx1) {
    EXPECT_TRUE(log.empty()) << Show(log);
  } else {
    // Example for plain_even: 0x3381000 + 20*640 + 10*2 = 0x3384214. For odd_x, x = 11 gives
    // 0x3384216, which rounds down to the same 4-byte word, and the 0x00 register takes 0x30
    // instead of 0x20.
    uint32_t addr = 0x3381000 + c.fy0 * 640 + c.fx0 * 2;
    // The size word packs width low and height high, so plain_even gives 6 | 3 << 16 = 0x00030006.
    Writes want = {B(0x04, addr & ~3u), B(0x00, (c.fx0 & 1) ? 0x30 : 0x20),
                   B(0x08, 640),        B(0x0C, 0),
                   B(0x20, 0x30),       B(0x24, 0xF800),
                   B(0x28, 0xF800),     B(0x2C, uint32_t(c.fx1 - c.fx0) | uint32_t(c.fy1 - c.fy0) << 16),
                   B(0x30, 0x7F0)};
    EXPECT_EQ(Show(log), Show(Join(want, RunAndFlush())));
  }
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      bool in = x >= c.fx0 && x < c.fx1 && y >= c.fy0 && y < c.fy1;
      ASSERT_EQ(At(x, y), in ? 0xF800 : 0) << x << "," << y;
    }
  }
}

// Viewport coordinates are offset by the origin, then clipped to [origin, origin + view). In
// left_of_origin, x = -5 with origin 40 starts at 35 and clips to 40..45. Negative sizes flip
// around the start: x 20 with w -10 fills 10..20. In extreme, the ends stay in 32 bits (INT32_MIN
// + INT32_MAX = -1), so x covers nothing visible. In extreme_size, 300 + INT32_MAX does not fit in
// 32 bits, yet the fill still stops at 320, 240.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenFill,
    testing::Values(
        FillCase{"plain_even", 10, 20, 6, 3, 0, 0, 320, 240, 10, 20, 16, 23},
        FillCase{"odd_x", 11, 20, 5, 2, 0, 0, 320, 240, 11, 20, 16, 22},
        FillCase{"negative_width", 20, 5, -10, 2, 0, 0, 320, 240, 10, 5, 20, 7},
        FillCase{"negative_height", 3, 9, 2, -4, 0, 0, 320, 240, 3, 5, 5, 9},
        FillCase{"left_of_origin", -5, -5, 10, 10, 40, 30, 100, 100, 40, 30, 45, 35},
        FillCase{"past_viewport", 95, 95, 10, 10, 40, 30, 100, 100, 135, 125, 140, 130},
        FillCase{"outside", 100, 0, 5, 5, 40, 30, 100, 100, 0, 0, 0, 0},
        FillCase{"whole_screen", -50, -50, 1000, 1000, 0, 0, 320, 240, 0, 0, 320, 240},
        FillCase{"extreme", INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN + 1, 0, 0, 320, 240, 0, 0, 0, 0},
        FillCase{"extreme_size", 300, 230, INT32_MAX, INT32_MAX, 0, 0, 320, 240, 300, 230, 320, 240}),
    [](const testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

// The hardware halves take unclipped coordinates: far outside the screen the
// stand-in stops the blit instead of letting it write elsewhere.
TEST_F(Screen, UnclippedBlitsFarOutsideAbortWithAMessage) {
  // Row offsets beyond 32 bits wrap, as in the console's address arithmetic.
  EXPECT_DEATH(s.FillRectHardware(0, 0x1000000, 4, 4, 0xFFFF), "destination.*leaves physical RAM");
  // A source row of 0x1000000 at a 640-byte pitch lands far past physical memory, so the copy must
  // stop with the "source" message before any pixel is read.
  EXPECT_DEATH(s.BlitCopy(0x2000000, 0, 0x1000000, 640, 0, 0, 4, 4), "source.*leaves physical RAM");
}

TEST_F(Screen, FillWithBlendingGoesThroughTheWriter) {
  Paint(0x0000);
  s.SetAlpha(-128);
  platform::TakeRegisterLog();
  s.FillRect(1, 1, 2, 2, 0xFFFF);
  EXPECT_TRUE(platform::TakeRegisterLog().empty());
  // Blending halves each channel of 0xFFFF over black: 31 becomes 15, 63 becomes 31 and 31 becomes
  // 15, packing to 0x7BEF. The blitter is not used.
  EXPECT_EQ(At(1, 1), 0x7BEF);
  EXPECT_EQ(At(2, 2), 0x7BEF);
  EXPECT_EQ(At(3, 2), 0x0000);
}

// Copies from a surface in upper memory of the given width to (dstX, dstY).
struct CopyCase {
  const char* name;
  int surfaceWidth, srcX, srcY, dstX, dstY, w, h;
  bool keyed;
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class ScreenCopy : public Screen, public testing::WithParamInterface<CopyCase> {};

TEST_P(ScreenCopy, CopiesTheRectangleWithTheExactWrites) {
  const CopyCase& c = GetParam();
  const int sw = c.surfaceWidth, sh = 20;
  auto* pixels = static_cast<uint16_t*>(UpperMalloc(sw * sh * 2));
  ASSERT_NE(pixels, nullptr);
  // Every third texel is the key 0xF810. The others are 0x0100 + i, at most 0x0240 for these
  // sizes, so they never match the key by chance.
  for (int i = 0; i < sw * sh; ++i) pixels[i] = uint16_t(i % 3 == 0 ? 0xF810 : 0x0100 + i);
  Paint(0x1234);
  const uint32_t base = UpperToPhysical(pixels);
  if (c.keyed) {
    s.BlitCopyKeyed(base, c.srcX, c.srcY, sw * 2, c.dstX, c.dstY, c.w, c.h, 0xF810);
  } else {
    s.BlitCopy(base, c.srcX, c.srcY, sw * 2, c.dstX, c.dstY, c.w, c.h);
  }
  // The second-pixel bits come from the addresses used (bit 1).
  const uint32_t dst = 0x3381000 + c.dstY * 640 + c.dstX * 2;
  // Example for odd_width_rows: width 7 gives a 14-byte stride, so srcY 1 adds 14 to the address.
  // Bit 1 of src, and so the 0x10 flag in register 0x0C, then comes from the row, not from srcX.
  const uint32_t src = base + c.srcY * sw * 2 + c.srcX * 2;
  // (addr & 2) << 3 turns the second-pixel bit into 0x10. In odd_destination, dstX 11 gives byte
  // offset 22, bit 1 is set, and the value becomes 0x30.
  Writes want = {B(0x04, dst & ~3u),
                 B(0x00, 0x20 | ((dst & 2) << 3)),
                 B(0x08, 640),
                 B(0x10, src & ~3u),
                 B(0x14, uint32_t(sw * 2)),
                 B(0x20, 0),
                 B(0x0C, 0x1A0 | ((src & 2) << 3)),
                 B(0x30, c.keyed ? 0xF8100FCCu : 0x7CCu),
                 B(0x2C, uint32_t(c.w) | uint32_t(c.h) << 16)};
  EXPECT_EQ(Show(platform::TakeRegisterLog()), Show(Join(want, RunAndFlush())));
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint16_t expect = 0x1234;
      // Pixels inside the destination rectangle come from the matching source texel, except
      // key-coloured texels in keyed copies, which leave the 0x1234 background showing.
      if (x >= c.dstX && x < c.dstX + c.w && y >= c.dstY && y < c.dstY + c.h) {
        uint16_t v = pixels[(c.srcY + y - c.dstY) * sw + c.srcX + x - c.dstX];
        if (!(c.keyed && v == 0xF810)) expect = v;
      }
      ASSERT_EQ(At(x, y), expect) << c.name << " at " << x << "," << y;
    }
  }
  UpperFree(pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCopy,
                         testing::Values(CopyCase{"even_even", 16, 2, 1, 10, 10, 8, 5, false},
                                         CopyCase{"odd_source", 16, 3, 1, 10, 10, 8, 5, false},
                                         CopyCase{"odd_destination", 16, 2, 1, 11, 10, 7, 5, false},
                                         CopyCase{"odd_both", 16, 1, 0, 301, 230, 15, 10, false},
                                         // Odd width: every other row starts at the second pixel of a word.
                                         CopyCase{"odd_width_rows", 7, 0, 1, 0, 0, 7, 6, false},
                                         CopyCase{"odd_width_keyed", 9, 2, 3, 5, 7, 6, 9, true},
                                         CopyCase{"keyed_odd", 16, 1, 2, 33, 4, 9, 3, true}),
                         [](const testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

TEST_F(Screen, AlphaIsClampedAndSelectsTheWriter) {
  struct {
    int16_t in;
    int32_t alpha;
    PixelWriter writer;
  } cases[] = {{300, 255, write_pixel_add},     {255, 255, write_pixel_add},
               {1, 1, write_pixel_add},         {0, 0, write_pixel_copy},
               {-1, -1, write_pixel_blend},     {-255, -255, write_pixel_blend},
               {-256, -255, write_pixel_blend}, {-300, -255, write_pixel_blend}};
  // Values above 255 clamp to 255 and values below -255 clamp to -255. Positive values select the
  // add writer, 0 the copy writer and negative values the blend writer.
  for (auto c : cases) {
    s.SetAlpha(c.in);
    EXPECT_EQ(s.alpha, c.alpha) << c.in;
    EXPECT_EQ(s.writer, c.writer) << c.in;
  }
}

TEST_F(Screen, WritersBlendAndAddPerChannel) {
  struct {
    int16_t alpha;
    uint16_t dst, src, want;
  } cases[] = {
      {0, 0x1234, 0xFFFF, 0xFFFF},    {-128, 0x0000, 0xFFFF, 0x7BEF},  // each channel half, truncated
      {-255, 0x0000, 0xFFFF, 0xF7DE},                                  // s*255/256 + d/256, per channel
      {-255, 0xFFFF, 0x0000, 0x0000}, {255, 0xFFFF, 0xFFFF, 0xFFFF},   // saturates
      {128, 0x8410, 0xFFFF, 0xFFFF},  {64, 0x0000, 0xF800, 0x3800}};
  // Adding at 64 puts 0xF800 over black: red 31*64/256 = 7.75 truncates to 7, giving 0x3800. At
  // 128, 0x8410 plus half of white is 16+15, 32+31, 16+15 per channel, which is full scale,
  // 0xFFFF.
  for (auto c : cases) {
    s.SetAlpha(c.alpha);
    uint16_t p = c.dst;
    s.writer(&p, c.src);
    EXPECT_EQ(p, c.want) << "alpha " << c.alpha << " dst " << std::hex << c.dst;
  }
}

TEST_F(Screen, LinesPlotBothEndsAndSkipPointsOffScreen) {
  struct Case {
    int x0, y0, x1, y1, originX;
    std::vector<std::pair<int, int>> points;  // screen positions
  } cases[] = {{0, 0, 3, 1, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
               {5, 5, 5, 5, 0, {{5, 5}}},
               {1, 0, 0, 3, 0, {{1, 0}, {1, 1}, {0, 2}, {0, 3}}},
               {-2, 0, 2, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},
               {317, 239, 321, 239, 0, {{317, 239}, {318, 239}, {319, 239}}},
               {0, 0, 1, 1, 100, {{100, 0}, {101, 1}}}};
  for (auto& c : cases) {
    Paint(0);
    s.originX = c.originX;
    s.DrawLine(c.x0, c.y0, c.x1, c.y1, 0xFFFF);
    int count = 0;
    for (int i = 0; i < 320 * 240; ++i) count += s.drawBuffer[i] != 0;
    EXPECT_EQ(count, int(c.points.size())) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    for (auto& p : c.points) EXPECT_EQ(At(p.first, p.second), 0xFFFF) << p.first << "," << p.second;
  }
  s.originX = 0;
}

// The line of the step-by-step rule, every point plotted where it is on screen.
std::vector<uint16_t> ReferenceLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int originX,
                                    int originY) {
  std::vector<uint16_t> out(320 * 240, 0);
  auto plot = [&](int64_t x, int64_t y) {
    x += originX;
    y += originY;
    if (x >= 0 && x < 320 && y >= 0 && y < 240) out[y * 320 + x] = 0xFFFF;
  };
  // sx and sy are -1, 0 or 1. All arithmetic is 64-bit, so ends that are far apart in 32 bits
  // cannot overflow here.
  int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
  int64_t sx = (x1 > x0) - (x1 < x0), sy = (y1 > y0) - (y1 < y0), x = x0, y = y0;
  // The longer axis steps every point, and the error term decides when the other axis moves. There
  // are dx + 1 points, so both ends are plotted.
  if (dx > dy) {
    // Example for (0,0) to (3,1): e starts at -1, giving (0,0) and then e = 1, (1,0) and then y
    // steps with e = -3, (2,1), and finally (3,1). This matches the first case of the line test.
    for (int64_t i = 0, e = 2 * dy - dx; i <= dx; ++i) {
      plot(x, y);
      x += sx;
      if (e > 0) {
        y += sy;
        e += 2 * dy - 2 * dx;
      } else {
        e += 2 * dy;
      }
    }
  } else {
    for (int64_t i = 0, e = 2 * dx - dy; i <= dy; ++i) {
      plot(x, y);
      y += sy;
      if (e > 0) {
        x += sx;
        e += 2 * dx - 2 * dy;
      } else {
        e += 2 * dx;
      }
    }
  }
  return out;
}

TEST_F(Screen, LinesStartingOffScreenMatchTheStepByStepLine) {
  uint32_t seed = 12345;
  // A linear congruential step; the value returned lies in [-range, range].
  auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(2 * range + 1)) - range;
  };
  // The first 100 lines stay near the screen, and the other 200 mostly start and end far off it,
  // which exercises clipping before plotting.
  for (int i = 0; i < 300; ++i) {
    const int range = i < 100 ? 400 : 5000;
    const int x0 = next(range), y0 = next(range), x1 = next(range), y1 = next(range);
    // Origins vary in [0, 100] for x and [0, 80] for y, and are zero on every third or fourth
    // line.
    s.originX = i % 3 == 0 ? 0 : next(50) + 50;
    s.originY = i % 4 == 0 ? 0 : next(40) + 40;
    Paint(0);
    s.DrawLine(x0, y0, x1, y1, 0xFFFF);
    std::vector<uint16_t> want = ReferenceLine(x0, y0, x1, y1, s.originX, s.originY);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), s.drawBuffer))
        << x0 << "," << y0 << " " << x1 << "," << y1 << " origin " << s.originX << "," << s.originY;
  }
  s.originX = s.originY = 0;
}

TEST_F(Screen, LinesBetweenExtremeEndsDrawOnlyTheirVisiblePart) {
  struct {
    int32_t x0, y0, x1, y1;
    bool (*on)(int x, int y);
  } cases[] = {{INT32_MIN, 0, INT32_MAX, 0, [](int, int y) { return y == 0; }},
               {INT32_MIN, -1, INT32_MAX, 1, [](int, int y) { return y == 0; }},
               {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, [](int x, int y) { return x == y; }},
               {5, INT32_MIN, 5, INT32_MAX, [](int x, int) { return x == 5; }}};
  // Each line spans the full 32-bit range. The screen must hold exactly the visible part: row 0,
  // or the diagonal x == y.
  for (auto& c : cases) {
    Paint(0);
    s.DrawLine(c.x0, c.y0, c.x1, c.y1, 0xFFFF);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(At(x, y), c.on(x, y) ? 0xFFFF : 0)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Screen, ClockSizeAndRotation) {
  s.SetCpuClock(240);
  EXPECT_EQ(platform::PeekIoRegister(0x0910), 0x5904);
  s.SetCpuClock(200);
  EXPECT_EQ(platform::PeekIoRegister(0x0910), 0x4904);

  int32_t w, h;
  s.GetSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  // swapSize only swaps what GetSize reports; width and height themselves stay 320 and 240.
  s.swapSize = 1;
  s.GetSize(&w, &h);
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 320);
  s.swapSize = 0;

  // 90 degrees counter-clockwise: the top-right corner becomes the top-left.
  std::vector<uint16_t> pic(320 * 240);
  // Each pixel holds its own index, so every value after rotation shows where it came from.
  for (int i = 0; i < 320 * 240; ++i) pic[i] = uint16_t(i);
  s.RotateBuffer(pic.data());
  EXPECT_EQ(pic[0], 319);                                // was (319, 0)
  EXPECT_EQ(pic[1], 320 + 319);                          // was (319, 1)
  EXPECT_EQ(pic[240 * 319], 0);                          // (0, 0) is now bottom-left
  EXPECT_EQ(pic[240 * 319 + 239], uint16_t(239 * 320));  // was (0, 239)
  s.width = 3;
  s.height = 2;
  uint16_t small[6] = {1, 2, 3, 4, 5, 6};
  s.RotateBuffer(small);
  // The 3x2 picture 1 2 3 / 4 5 6 becomes 3 6 / 2 5 / 1 4: each column, read from right to left,
  // becomes a row.
  EXPECT_EQ(std::vector<uint16_t>(small, small + 6), (std::vector<uint16_t>{3, 6, 2, 5, 1, 4}));
  s.width = 320;
  s.height = 240;
}

TEST(ScreenBeforeSetUp, ClippedDrawingDrawsNothing) {
  ScreenDevice fresh;  // as constructed: sizes and viewport 0, no buffers
  // With a zero viewport, clipping rejects both calls before any buffer access, although no
  // buffers exist.
  fresh.FillRect(0, 0, 10, 10, 0xFFFF);
  fresh.DrawLine(0, 0, 10, 10, 0xFFFF);
  int32_t w = -1, h = -1;
  fresh.GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(fresh.swapSize, 1);
  EXPECT_EQ(fresh.writer, write_pixel_copy);
}

// Checks the registers after every other exit-time clean-up has run: built
// before all other static objects, so its destructor runs last.
struct ExitChecker {
  bool armed = false;
  ~ExitChecker() {
    // Armed only inside the exit test's child, so other processes end normally.
    if (!armed) return;
    bool ok = platform::PeekIoRegister(0x0904) == 0x0123 && platform::PeekIoRegister(0x090A) == 0x0456 &&
              platform::PeekIoRegister(0x0910) == 0x4904 && platform::ShownFramePhysical() == 0x3381000 &&
              upperBase == nullptr;
    fflush(stdout);
    fprintf(stderr, ok ? "registers restored\n" : "registers NOT restored\n");
    // _exit keeps this status and skips any further clean-up. "registers restored" follows
    // "Cleaning up..." only if the screen's clean-up ran first.
    _exit(ok ? 0 : 3);
  }
};
// init_priority 101 makes this object one of the first statics built, so it is one of the last
// destroyed.
__attribute__((init_priority(101))) ExitChecker exitChecker;

TEST(ScreenExit, CleanUpAtExitRestoresTheRegistersItChanged) {
  // The threadsafe style runs the child as a fresh run of the binary, so no fixture has called
  // Init and no registers are mapped yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        platform::PokeIoRegister(0x0904, 0x0123);
        platform::PokeIoRegister(0x090A, 0x0456);
        ScreenDevice& s = GetScreenDevice();
        s.Init(320, 240, 0);
        s.Flip();
        if (platform::PeekIoRegister(0x0904) != 0x0523 || platform::PeekIoRegister(0x090A) != 0xFFFF)
          _exit(4);
        exitChecker.armed = true;
        exit(0);
      },
      testing::ExitedWithCode(0), "Cleaning up\\.\\.\\.registers restored\n$");
}

TEST(ScreenExit, FailedMmuHackEndsWith42AndCleansUpWithoutRegisters) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // nothing mapped yet
  // KORVEX_FAIL_DEVICE makes the named device fail to open. Init must then print the failure, end
  // with status 42 and still print the clean-up line.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        setenv("KORVEX_FAIL_DEVICE", "/dev/mmuhack", 1);
        GetScreenDevice().Init(320, 240, 0);
      },
      testing::ExitedWithCode(42), "MMU hack failed\nCleaning up\\.\\.\\.$");
}

// The whole road with the runtime's exit handler registered: it shuts the
// runtime down first (finding no menu program beside the test), and the
// screen's clean-up still runs last, without touching registers that were
// never mapped (an access would abort). The status stays 42.
TEST(ScreenExit, FailedMmuHackThroughTheExitHandlerEndsWith42) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit handler's shutdown output must come between the failure message and the screen
  // clean-up, and status 42 must survive the handler.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        setenv("KORVEX_FAIL_DEVICE", "/dev/mmuhack", 1);
        RegisterExitToMenu();
        GetScreenDevice().Init(320, 240, 0);
      },
      testing::ExitedWithCode(42), "MMU hack failed\n.*shutdown\n.*Cleaning up\\.\\.\\.$");
}

}  // namespace
