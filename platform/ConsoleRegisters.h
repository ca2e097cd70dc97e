// The console's register map as the runtime uses it: byte offsets of the
// 16-bit I/O registers (block at physical 0xC0000000) and of the blitter's
// 32-bit words (block at physical 0xE0020000). Shared by the screen device
// and the stand-in that answers it.
#pragma once
#include <cstdint>

namespace console {

enum IoRegister : uint32_t {
  kControlA = 0x0904,   // saved, bit 0x400 set, restored at exit
  kControlB = 0x090A,   // saved, 0xFFFF, restored at exit
  kCpuClock = 0x0910,   // PLL value
  kStatus = 0x1182,     // bit 4: vertical sync
  kStart1Low = 0x290E,  // display start, first pair
  kStart1High = 0x2910,
  kStart2Low = 0x2912,  // display start, second pair (selects the shown frame)
  kStart2High = 0x2914,
  kI2cControl = 0x0D00,  // bit 4: transfer pending
  kI2cStatus = 0x0D02,
  kI2cOwnAddress = 0x0D04,
  kI2cData = 0x0D06,
};
constexpr uint16_t kVsyncBit = 0x10;

enum BlitterWord : uint32_t {
  kDstControl = 0x00,
  kDstAddress = 0x04,
  kDstStride = 0x08,
  kSrcControl = 0x0C,
  kSrcAddress = 0x10,
  kSrcStride = 0x14,
  kPatControl = 0x20,
  kPatColour0 = 0x24,
  kPatColour1 = 0x28,
  kSize = 0x2C,
  kOperation = 0x30,
  kRun = 0x34,
};

}  // namespace console
