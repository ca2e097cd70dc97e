// Stands in for the console's blitter. It runs synchronously when 1 is written
// to word 0x34, from the words latched then: raster operation 0xF0 fills with
// the pattern colour, 0xCC copies from the source (skipping source pixels
// equal to the colour key when operation bit 0x800 is set, key in bits 16-31)
// and 0xAA leaves the destination as it is (the flush and start-up operations
// change no pixel). Bit 4 of the destination and source control words starts
// at the second 16-bit pixel of the addressed 32-bit word. The source is read
// only for 0xCC. Status bit 0 reads 0: the work is done when the run returns.
// Limits on a PC: only 16-bit pixels and these three raster operations; any
// other operation, register word or run value, and any pixel outside physical
// RAM, aborts with a message (on the console it would corrupt memory).
#include "platform/Blitter.h"

#include <algorithm>
#include <cstring>

#include "platform/ConsoleRegisters.h"
#include "platform/PhysicalMemory.h"
#include "platform/Registers.h"

namespace platform {

namespace {

using namespace console;

constexpr uint32_t kSecondPixel = 0x10;
constexpr uint32_t kKeyed = 0x800;

struct Blitter {
  uint32_t word[kBlitterSize / 4] = {};
  std::vector<BlitterOperation> done;
};

Blitter& TheBlitter() {
  static Blitter* b = new Blitter;  // immortal
  return *b;
}

// Host pointer of the rectangle's first pixel; aborts when any row leaves RAM.
uint16_t* Rect(uint32_t first, uint32_t stride, uint32_t w, uint32_t h, const char* what) {
  if (first & 1) HardwareFault("blitter %s address 0x%08X is not pixel aligned", what, first);
  uint64_t span = uint64_t(h - 1) * stride + uint64_t(w) * 2;
  if (span > kPhysicalRamEnd) {
    HardwareFault("blitter %s of %ux%u pixels, stride %u, at 0x%08X leaves physical RAM",
                  what, w, h, stride, first);
  }
  return reinterpret_cast<uint16_t*>(PhysicalToHost(first, uint32_t(span), what));
}

void Fill(uint16_t* d, uint32_t stride, uint32_t w, uint32_t h, uint16_t colour) {
  // A plain 16-bit loop: the compiler widens it, and no pixel is written
  // through a pointer of another type.
  uint32_t pitch = stride / 2;
  for (uint32_t y = 0; y < h; ++y, d += pitch) std::fill_n(d, w, colour);
}

void Copy(uint16_t* d, uint32_t dStride, const uint16_t* s, uint32_t sStride,
          uint32_t w, uint32_t h) {
  const uint32_t dp = dStride / 2, sp = sStride / 2;
  for (uint32_t y = 0; y < h; ++y, d += dp, s += sp) memmove(d, s, size_t(w) * 2);
}

void CopyKeyed(uint16_t* d, uint32_t dStride, const uint16_t* s, uint32_t sStride,
               uint32_t w, uint32_t h, uint16_t key) {
  const uint32_t dp = dStride / 2, sp = sStride / 2;
  for (uint32_t y = 0; y < h; ++y, d += dp, s += sp) {
    for (uint32_t x = 0; x < w; ++x) {
      uint16_t c = s[x];
      if (c != key) d[x] = c;
    }
  }
}

void Run(Blitter& b) {
  const uint32_t* r = b.word;
  BlitterOperation op{};
  uint32_t operation = r[kOperation / 4];
  op.rop = uint8_t(operation & 0xFF);
  op.width = r[kSize / 4] & 0xFFFF;
  op.height = r[kSize / 4] >> 16;
  op.destination = r[kDstAddress / 4] + ((r[kDstControl / 4] & kSecondPixel) ? 2 : 0);
  op.destinationStride = r[kDstStride / 4];
  switch (op.rop) {
    case 0xAA:
      break;
    case 0xF0:
      op.colour = uint16_t(r[kPatColour0 / 4]);
      break;
    case 0xCC:
      op.source = r[kSrcAddress / 4] + ((r[kSrcControl / 4] & kSecondPixel) ? 2 : 0);
      op.sourceStride = r[kSrcStride / 4];
      op.keyed = (operation & kKeyed) != 0;
      op.key = op.keyed ? uint16_t(operation >> 16) : 0;
      break;
    default:
      HardwareFault("blitter raster operation 0x%02X (operation word 0x%08X) is not one the "
                    "runtime uses", op.rop, operation);
  }
  if (op.width && op.height && op.rop != 0xAA) {
    uint16_t* d = Rect(op.destination, op.destinationStride, op.width, op.height, "destination");
    if (op.rop == 0xF0) {
      Fill(d, op.destinationStride, op.width, op.height, op.colour);
    } else {
      const uint16_t* s = Rect(op.source, op.sourceStride, op.width, op.height, "source");
      if (op.keyed) {
        CopyKeyed(d, op.destinationStride, s, op.sourceStride, op.width, op.height, op.key);
      } else {
        Copy(d, op.destinationStride, s, op.sourceStride, op.width, op.height);
      }
    }
  }
  if (RegisterLogOn()) b.done.push_back(op);
}

}  // namespace

uint32_t BlitterRead(uint32_t offset) {
  if (offset != kRun) {
    HardwareFault("read of blitter word 0x%02X, which the runtime never reads", offset);
  }
  return 0;  // idle: every operation completes when it is started
}

void BlitterWrite(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kDstControl: case kDstAddress: case kDstStride: case kSrcControl:
    case kSrcAddress: case kSrcStride: case kPatControl: case kPatColour0:
    case kPatColour1: case kSize: case kOperation:
      TheBlitter().word[offset / 4] = value;
      return;
    case kRun:
      if (value != 1) HardwareFault("blitter run word written with %u, not 1", value);
      Run(TheBlitter());
      return;
    default:
      HardwareFault("write of blitter word 0x%02X, which the runtime never uses", offset);
  }
}

std::vector<BlitterOperation> TakeBlitterOperations() {
  std::vector<BlitterOperation> out;
  out.swap(TheBlitter().done);
  return out;
}

}  // namespace platform
