// Stands in for the console's I/O register block at physical 0xC0000000, for
// the registers the runtime uses: 0x0904 and 0x090A (plain storage with start
// values, saved and restored by the screen device), 0x0910 (CPU clock; stored,
// the PC's speed does not change), 0x1182 (bit 4, vertical sync, toggles every
// two reads so a wait for its rising edge ends at once), the two display-start
// pairs (the second, 0x2912 low and 0x2914 high, selects the shown frame when
// the high half is written, and the display then presents it) and the I2C
// controller at 0x0D00-0x0D06 (answers the identity read with a fixed 24-byte
// identity). Any other offset aborts: the runtime never uses it.
#include "platform/IoRegisters.h"

#include "platform/ConsoleRegisters.h"
#include "platform/Display.h"
#include "platform/PhysicalMemory.h"

namespace platform {

namespace {

using namespace console;

constexpr uint16_t kI2cPending = 0x10;
constexpr uint32_t kFrameBytes = 320 * 240 * 2;

struct Io {
  uint16_t reg[0x8000] = {};
  uint32_t statusReads = 0;
  uint32_t shown = 0;
  // I2C identity read: status 0xB0 starts it, the next transfer sends the
  // device address, each one after that delivers a byte; status 0x90 stops.
  enum { kIdle, kAddressPhase, kReading } i2c = kIdle;
  uint32_t i2cIndex = 0;
};

Io& TheIo() {
  static Io* io = [] {
    auto* r = new Io;  // immortal
    r->reg[kControlA / 2] = kStartControl0904;
    r->reg[kControlB / 2] = kStartControl090A;
    r->reg[kCpuClock / 2] = kStartCpuClock;
    return r;
  }();
  return *io;
}

void CheckOffset(uint32_t offset, const char* what) {
  switch (offset) {
    case kControlA:
    case kControlB:
    case kCpuClock:
    case kStatus:
    case kStart1Low:
    case kStart1High:
    case kStart2Low:
    case kStart2High:
    case kI2cControl:
    case kI2cStatus:
    case kI2cOwnAddress:
    case kI2cData:
      return;
    default:
      HardwareFault("%s of I/O register 0x%04X, which the runtime never uses", what, offset);
  }
}

}  // namespace

uint16_t IoRegisterRead(uint32_t offset) {
  CheckOffset(offset, "read");
  Io& io = TheIo();
  switch (offset) {
    case kStatus: {
      uint32_t n = io.statusReads++;
      uint16_t v = io.reg[kStatus / 2] & ~kVsyncBit;
      return (n & 2) ? (v | kVsyncBit) : v;
    }
    case kI2cControl:
      return io.reg[offset / 2] | kI2cPending;  // every transfer is done at once
    default:
      return io.reg[offset / 2];
  }
}

void IoRegisterWrite(uint32_t offset, uint16_t value) {
  CheckOffset(offset, "write");
  Io& io = TheIo();
  io.reg[offset / 2] = value;
  switch (offset) {
    case kStart2High: {
      io.shown = StartOf(io.reg[kStart2Low / 2], value);
      PresentFrame(reinterpret_cast<const uint16_t*>(PhysicalToHost(io.shown, kFrameBytes, "display start")));
      break;
    }
    case kI2cStatus:
      if (value == 0xB0) {
        io.i2c = Io::kAddressPhase;
        io.i2cIndex = 0;
      } else if (value == 0x90 || value == 0x00) {
        io.i2c = Io::kIdle;
      }
      break;
    case kI2cControl:
      if (value == 0xEF) {
        if (io.i2c == Io::kAddressPhase) {
          io.i2c = Io::kReading;
        } else if (io.i2c == Io::kReading) {
          uint32_t i = io.i2cIndex++;
          io.reg[kI2cData / 2] =
              i < sizeof(kDeviceIdentity) - 1 ? static_cast<uint8_t>(kDeviceIdentity[i]) : 0xFF;
        }
      }
      break;
    default:
      break;
  }
}

uint16_t PeekIoRegister(uint32_t offset) { return TheIo().reg[(offset / 2) & 0x7FFF]; }

void PokeIoRegister(uint32_t offset, uint16_t value) { TheIo().reg[(offset / 2) & 0x7FFF] = value; }

uint32_t ShownFramePhysical() { return TheIo().shown; }

}  // namespace platform
