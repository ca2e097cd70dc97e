#include "gfx2d/ScreenDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx2d/PixelBlend.h"
#include "gfx2d/UpperMemory.h"
#include "platform/ConsoleRegisters.h"
#include "platform/PhysicalMemory.h"
#include "platform/Registers.h"
#include "render/RenderState.h"
#include "runtime/InitOrder.h"

volatile uint16_t* ioRegisters = nullptr;

namespace {

// The blitter's words, written only here and only through typed words.
volatile uint32_t* blitterRegisters = nullptr;

using namespace console;

constexpr int32_t kRowBytes = 640;

uint16_t savedRegisters[2];
bool registersSaved = false;  // savedRegisters hold values read at set-up
uint32_t drawPhysical = kFrameBufferB;
uint32_t shownPhysical = kFrameBufferA;
uint16_t* frameBufferB = nullptr;

ScreenDevice* theScreen = nullptr;

inline uint16_t IoRead(uint32_t offset) { return platform::ReadIo16(ioRegisters, offset); }
inline void IoWrite(uint32_t offset, uint16_t v) { platform::WriteIo16(ioRegisters, offset, v); }
inline uint32_t BlitStatus() { return platform::ReadBlitter32(blitterRegisters, kRun); }
using Blit = BlitterWrite;
inline void BlitWrite(Blit w) { platform::WriteBlitter32(blitterRegisters, w); }

inline void SpinWhileBusy() {
  while (BlitStatus() & kBusy) {
  }
}

// Shows the frame at physical: writing the high half of the second pair
// selects it. At set-up the first pair takes a copy of each half.
void WriteDisplayStart(uint32_t physical, bool firstPairToo) {
  IoWrite(kStart2Low, StartLowOf(physical));
  if (firstPairToo) IoWrite(kStart1Low, IoRead(kStart2Low));
  IoWrite(kStart2High, StartHighOf(physical));
  if (firstPairToo) IoWrite(kStart1High, IoRead(kStart2High));
}

// Physical address of pixel (x, y) of a picture at base, in the blitter's
// 32-bit address arithmetic (unclipped coordinates wrap as on the console).
inline uint32_t ScreenAddress(uint32_t base, int32_t x, int32_t y, int32_t stride) {
  return base + uint32_t(y) * uint32_t(stride) + uint32_t(x) * 2u;
}

void Flush() {
  BlitWrite(Blit::DstControl(Control::kFlushDestination));
  BlitWrite(Blit::DstAddress(kFrameBufferA));
  BlitWrite(Blit::DstStride(4));
  BlitWrite(Blit::SrcControl(Control::kFlushSource));
  BlitWrite(Blit::Pattern(PatternControl::kOn));
  BlitWrite(Blit::PatColour0(0xFFFFFFFF));
  BlitWrite(Blit::PatColour1(0xFFFFFFFF));
  BlitWrite(Blit::Size(32, 1));
  BlitWrite(Blit::Op(Operation::kFlush));
  BlitWrite(Blit::Run());
  SpinWhileBusy();
}

// The run sequence: start the programmed operation, then flush.
void RunFlushed() {
  SpinWhileBusy();
  BlitWrite(Blit::Run());
  SpinWhileBusy();
  Flush();
}

template <typename T>
T* Map(uint32_t physical, uint32_t bytes, const char* what) {
  void* p = platform::MapPhysical(upperMemFd, physical, bytes);
  if (!p) {
    printf("Cannot map %s\n", what);
    fflush(stdout);
    exit(42);  // the same road as the MMU-hack failure
  }
  return static_cast<T*>(p);
}

void ShutdownAtExit() { theScreen->Shutdown(); }

}  // namespace

// Builds the device before main, in the screen's place of the start-up order,
// so that its clean-up is registered before the runtime's exit handlers and
// runs after them. Users reach it through GetScreenDevice, which also builds
// it when called earlier.
KORVEX_STATIC_INIT(KORVEX_INIT_SCREEN, BuildScreenDevice) { GetScreenDevice(); }

ScreenDevice& GetScreenDevice() {
  static ScreenDevice* device = [] {
    theScreen = new ScreenDevice;  // immortal: the exit-time clean-up needs it
    atexit(ShutdownAtExit);
    return theScreen;
  }();
  return *device;
}

uint16_t CpuClockValue(uint32_t mhz) {
  uint32_t m = static_cast<uint32_t>(uint64_t(mhz) * 3000000 / 7372800);
  return static_cast<uint16_t>((((m - 8) & 0xFF) << 8) | 4);
}

ScreenDevice::ScreenDevice()
    : swapSize(1),
      alpha(0),
      frontBuffer(nullptr),
      width(0),
      height(0),
      originX(0),
      originY(0),
      viewWidth(0),
      viewHeight(0),
      drawBuffer(nullptr),
      depthBuffer(nullptr),
      writer(write_pixel_copy) {}

void ScreenDevice::Init(int32_t w, int32_t h, uint8_t swap) {
  InitUpperMemory();
  ReleaseBuffers();
  swapSize = swap;
  width = viewWidth = w;
  height = viewHeight = h;
  originX = originY = 0;
  frontBuffer = nullptr;

  ioRegisters =
      Map<volatile uint16_t>(platform::kIoRegisterBase, platform::kIoRegisterSize, "the I/O registers");
  blitterRegisters = Map<volatile uint32_t>(platform::kBlitterBase, platform::kBlitterSize, "the blitter");
  printf("Got blitter at: %p\n", const_cast<uint32_t*>(blitterRegisters));

  savedRegisters[0] = IoRead(kControlA);
  savedRegisters[1] = IoRead(kControlB);
  registersSaved = true;
  IoWrite(kControlB, 0xFFFF);
  IoWrite(kControlA, IoRead(kControlA) | 0x400);

  frontBuffer = Map<uint16_t>(kFrameBufferA, kFrameBufferBytes, "frame buffer A");
  if (!frameBufferB) frameBufferB = Map<uint16_t>(kFrameBufferB, kFrameBufferBytes, "frame buffer B");

  IoWrite(kCpuClock, 0x5904);

  drawPhysical = kFrameBufferB;
  shownPhysical = kFrameBufferA;
  WriteDisplayStart(shownPhysical, true);
  drawBuffer = frameBufferB;

  BlitWrite(Blit::DstControl(Control::kFlushDestination));
  BlitWrite(Blit::DstAddress(kFrameBufferA));
  BlitWrite(Blit::SrcControl(Control::kStartUpSource));
  BlitWrite(Blit::Pattern(PatternControl::kOff));
  BlitWrite(Blit::Size(8, 1));
  BlitWrite(Blit::Op(Operation::kStartUp));
  BlitWrite(Blit::Run());
  SpinWhileBusy();

  Clear();
  printf("BackBuffer is %p (virtual)\n", static_cast<void*>(drawBuffer));

  depthBuffer = static_cast<uint16_t*>(UpperMalloc(static_cast<uint32_t>(w * h * 2)));
  SetRenderTarget(drawBuffer, depthBuffer, w, h);
}

void ScreenDevice::SwapAndShow() {
  uint32_t t = drawPhysical;
  drawPhysical = shownPhysical;
  shownPhysical = t;
  uint32_t status = BlitStatus();
  uint16_t* b = frontBuffer;
  frontBuffer = drawBuffer;
  drawBuffer = b;
  if (status & kBusy) SpinWhileBusy();
  if (IoRead(kStatus) & kVsyncBit) {
    while (IoRead(kStatus) & kVsyncBit) {
    }
  }
  while (!(IoRead(kStatus) & kVsyncBit)) {
  }
  WriteDisplayStart(shownPhysical, false);
}

void ScreenDevice::Flip() {
  SwapAndShow();
  SetDrawBuffers(drawBuffer, depthBuffer);
  writer = write_pixel_copy;
  alpha = 0;
}

void ScreenDevice::FlipDisplayOnly() { SwapAndShow(); }

void ScreenDevice::ShowBufferA() {
  if (shownPhysical != kFrameBufferA) SwapAndShow();
}

void ScreenDevice::Clear() {
  BlitWrite(Blit::DstAddress(drawPhysical));
  BlitWrite(Blit::DstControl(Control::kDestination));
  BlitWrite(Blit::DstStride(kRowBytes));
  BlitWrite(Blit::Pattern(PatternControl::kOn));
  BlitWrite(Blit::PatColour0(0));
  BlitWrite(Blit::PatColour1(0));
  BlitWrite(Blit::Size(320, 240));
  BlitWrite(Blit::Op(Operation::kClear));
  RunFlushed();
}

void ScreenDevice::SetAlpha(int16_t a) {
  alpha = a <= -256 ? -255 : (a >= 255 ? 255 : a);
  writer = a == 0 ? write_pixel_copy : (a > 0 ? write_pixel_add : write_pixel_blend);
}

void write_pixel_copy(uint16_t* pixel, uint16_t colour) { *pixel = colour; }

void write_pixel_blend(uint16_t* pixel, uint16_t colour) {
  *pixel = BlendRgb565(colour, *pixel, static_cast<uint32_t>(-theScreen->alpha));
}

void write_pixel_add(uint16_t* pixel, uint16_t colour) {
  *pixel = AddRgb565(colour, *pixel, static_cast<uint32_t>(theScreen->alpha));
}

void ScreenDevice::FillRect(int32_t x0, int32_t y0, int32_t w0, int32_t h0, uint16_t colour) {
  if (width == 0 || height == 0) return;
  // 64-bit, so that extreme arguments clip instead of overflowing.
  int64_t x = x0, y = y0, w = w0, h = h0;
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  const int64_t sx = x + originX, sy = y + originY;
  if (sx + w > int64_t(originX) + viewWidth) w = int64_t(originX) + viewWidth - sx;
  if (sy + h > int64_t(originY) + viewHeight) h = int64_t(originY) + viewHeight - sy;
  if (w <= 0 || h <= 0) return;
  if (alpha == 0) {
    FillRectHardware(int32_t(sx), int32_t(sy), int32_t(w), int32_t(h), colour);
    return;
  }
  PixelWriter put = writer;
  uint16_t* row = drawBuffer + sy * width + sx;
  for (int64_t j = 0; j < h; ++j, row += width) {
    for (int64_t i = 0; i < w; ++i) put(row + i, colour);
  }
}

uint16_t ScreenDevice::ReadPixel(int32_t x, int32_t y) const {
  const int64_t px = int64_t(x) + originX, py = int64_t(y) + originY;
  if (px < 0 || px >= width || py < 0 || py >= height || !drawBuffer) return 0;
  return drawBuffer[py * width + px];
}

void ScreenDevice::FillRectHardware(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour) {
  const uint32_t address = ScreenAddress(drawPhysical, x, y, kRowBytes);
  BlitWrite(Blit::DstAddress(address));
  BlitWrite(Blit::DstControl(Control::kDestination, address));
  BlitWrite(Blit::DstStride(kRowBytes));
  BlitWrite(Blit::SrcControl(Control::kNone));
  BlitWrite(Blit::Pattern(PatternControl::kOn));
  BlitWrite(Blit::PatColour0(colour));
  BlitWrite(Blit::PatColour1(colour));
  BlitWrite(Blit::Size(uint32_t(w), uint32_t(h)));
  BlitWrite(Blit::Op(Operation::kFill));
  RunFlushed();
}

namespace {

// Bresenham's state after k steps along the major axis (major steps in all,
// minor <= major): the minor axis has moved m times and the error term is e.
// Closed form, so a line starting far off screen starts drawing at the
// screen's edge; every product stays below 2^64.
struct LineStep {
  int64_t m, e;
};
LineStep LineStepAt(uint64_t k, uint64_t major, uint64_t minor) {
  const uint64_t p = k * minor, q = p / major, r = p % major;
  const uint64_t m = q + (2 * r + major - 1) / (2 * major);
  const int64_t rest = int64_t(r) - int64_t(m - q) * int64_t(major);  // p - m * major
  return {int64_t(m), 2 * int64_t(minor) - int64_t(major) + 2 * rest};
}

// Steps [first, end) of a line along an axis from c (step s) whose position
// plus origin lies in [0, size); empty when first >= end.
void VisibleSteps(int64_t c, int64_t s, int64_t origin, int64_t size, int64_t steps, int64_t* first,
                  int64_t* end) {
  int64_t a, b;
  if (s > 0) {
    a = -origin - c;
    b = size - origin - c;
  } else {
    a = c + origin - size + 1;
    b = c + origin + 1;
  }
  *first = a > 0 ? a : 0;
  *end = b < steps + 1 ? b : steps + 1;
}

}  // namespace

void ScreenDevice::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) {
  PixelWriter put = writer;
  auto plot = [&](int64_t x, int64_t y) {
    const int64_t px = x + originX, py = y + originY;
    if (px >= 0 && px < width && py >= 0 && py < height) put(drawBuffer + px + py * width, colour);
  };
  // 64-bit: the differences of extreme ends do not fit 32 bits.
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
  if (dx == 0 && dy == 0) {
    plot(x0, y0);
    return;
  }
  const int64_t sx = (x1 > x0) - (x1 < x0), sy = (y1 > y0) - (y1 < y0);
  // Only the steps whose major coordinate is on screen can plot anything.
  int64_t k, end;
  if (dx > dy) {
    VisibleSteps(x0, sx, originX, width, dx, &k, &end);
    if (k >= end) return;
    LineStep at = LineStepAt(uint64_t(k), uint64_t(dx), uint64_t(dy));
    int64_t x = x0 + sx * k, y = y0 + sy * at.m, e = at.e;
    for (; k < end; ++k) {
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
    VisibleSteps(y0, sy, originY, height, dy, &k, &end);
    if (k >= end) return;
    LineStep at = LineStepAt(uint64_t(k), uint64_t(dy), uint64_t(dx));
    int64_t x = x0 + sx * at.m, y = y0 + sy * k, e = at.e;
    for (; k < end; ++k) {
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
}

void ScreenDevice::Copy(uint32_t base, int32_t srcX, int32_t srcY, int32_t stride, int32_t dstX, int32_t dstY,
                        int32_t w, int32_t h, OperationWord operation) {
  const uint32_t dst = ScreenAddress(drawPhysical, dstX, dstY, kRowBytes);
  const uint32_t src = ScreenAddress(base, srcX, srcY, stride);
  // The second-pixel bits come from the addresses themselves, since a source
  // row of an odd-width surface may start mid-word whatever its x.
  BlitWrite(Blit::DstAddress(dst));
  BlitWrite(Blit::DstControl(Control::kDestination, dst));
  BlitWrite(Blit::DstStride(kRowBytes));
  BlitWrite(Blit::SrcAddress(src));
  BlitWrite(Blit::SrcStride(uint32_t(stride)));
  BlitWrite(Blit::Pattern(PatternControl::kOff));
  BlitWrite(Blit::SrcControl(Control::kCopySource, src));
  BlitWrite(Blit::Op(operation));
  BlitWrite(Blit::Size(uint32_t(w), uint32_t(h)));
  RunFlushed();
}

void ScreenDevice::BlitCopy(uint32_t base, int32_t srcX, int32_t srcY, int32_t stride, int32_t dstX,
                            int32_t dstY, int32_t w, int32_t h) {
  Copy(base, srcX, srcY, stride, dstX, dstY, w, h, Operation::kCopy);
}

void ScreenDevice::BlitCopyKeyed(uint32_t base, int32_t srcX, int32_t srcY, int32_t stride, int32_t dstX,
                                 int32_t dstY, int32_t w, int32_t h, uint16_t key) {
  Copy(base, srcX, srcY, stride, dstX, dstY, w, h, OperationWord::KeyedCopy(key));
}

void ScreenDevice::ReleaseBuffers() {
  drawBuffer = nullptr;
  if (depthBuffer) {
    UpperFree(depthBuffer);
    depthBuffer = nullptr;
  }
}

void ScreenDevice::Shutdown() {
  ReleaseBuffers();
  fputs("Cleaning up...", stdout);
  // Registers are restored only when the set-up got as far as saving them
  // (it may have ended early, through the MMU-hack failure).
  if (ioRegisters && registersSaved) {
    IoWrite(kControlA, savedRegisters[0]);
    IoWrite(kControlB, savedRegisters[1]);
  }
  if (blitterRegisters) SpinWhileBusy();
  if (ioRegisters) IoWrite(kCpuClock, 0x4904);
  CloseUpperMemory();
}

void ScreenDevice::WaitBlitter() {
  SpinWhileBusy();
  Flush();
}

void ScreenDevice::SetCpuClock(uint32_t mhz) { IoWrite(kCpuClock, CpuClockValue(mhz)); }

void ScreenDevice::GetSize(int32_t* outWidth, int32_t* outHeight) {
  *outWidth = swapSize ? height : width;
  *outHeight = swapSize ? width : height;
}

void ScreenDevice::RotateBuffer(uint16_t* pixels) {
  static uint16_t scratchFixed[kFrameBufferBytes / 2];
  const size_t count = size_t(width) * size_t(height);
  uint16_t* scratch = count <= kFrameBufferBytes / 2
                          ? scratchFixed
                          : static_cast<uint16_t*>(malloc(count * sizeof(uint16_t)));
  if (!scratch) return;
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t* row = pixels + size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) scratch[size_t(height) * (width - 1 - x) + y] = row[x];
  }
  memcpy(pixels, scratch, count * sizeof(uint16_t));
  if (scratch != scratchFixed) free(scratch);
}
