// Register accessors: the console's 16-bit I/O registers and the blitter's
// 32-bit register words, addressed by byte offset from their mapped block.
// The blitter's accessors are inline: a blit costs the stores of its register
// sequence, as on the console, plus a check of block and offset (folded away
// for constant offsets) and a test of the write log.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Blitter.h"
#include "platform/ConsoleRegisters.h"
#include "platform/PhysicalMemory.h"

namespace platform {

uint16_t ReadIo16(volatile uint16_t* block, uint32_t offset);
void WriteIo16(volatile uint16_t* block, uint32_t offset, uint16_t value);
inline uint32_t ReadBlitter32(volatile uint32_t* block, uint32_t offset);
inline void WriteBlitter32(volatile uint32_t* block, uint32_t offset, uint32_t value);

// The write log, for tests: every register write in order while it is on.
struct RegisterWrite {
  bool blitter;  // false: I/O register
  uint32_t offset;
  uint32_t value;
  bool operator==(const RegisterWrite& o) const {
    return blitter == o.blitter && offset == o.offset && value == o.value;
  }
};
void StartRegisterLog();  // also clears the log and the blitter's operation log
void StopRegisterLog();
inline bool RegisterLogOn();
std::vector<RegisterWrite> TakeRegisterLog();  // returns and clears

namespace registers {

extern bool logOn;
void Log(bool blitter, uint32_t offset, uint32_t value);
[[noreturn]] void BlitterAccessFault(const volatile uint32_t* block, uint32_t offset, bool write);

// Words the runtime writes: 0x00-0x14 and 0x20-0x34.
constexpr bool BlitterWordWritable(uint32_t offset) {
  return offset <= console::kRun && (offset & 3) == 0 && ((0x3F3Fu >> (offset / 4)) & 1) != 0;
}

}  // namespace registers

inline bool RegisterLogOn() { return registers::logOn; }

inline uint32_t ReadBlitter32(volatile uint32_t* block, uint32_t offset) {
  if (block != blitterWords || offset != console::kRun) registers::BlitterAccessFault(block, offset, false);
  return 0;  // idle: every operation completes when it is started
}

inline void WriteBlitter32(volatile uint32_t* block, uint32_t offset, uint32_t value) {
  if (block != blitterWords || !registers::BlitterWordWritable(offset))
    registers::BlitterAccessFault(block, offset, true);
  if (registers::logOn) registers::Log(true, offset, value);
  if (offset == console::kRun)
    BlitterRun(value);
  else
    block[offset / 4] = value;
}

}  // namespace platform
