// Register accessors: the console's 16-bit I/O registers and the blitter's
// 32-bit register words, addressed by byte offset from their mapped block.
// The blitter is written only through typed words (console::BlitterWrite), so
// a bare offset or value does not compile. Its accessors are inline: a blit
// costs the stores of its register sequence, as on the console, plus a check
// of the block and a test of the write log.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Blitter.h"
#include "platform/ConsoleRegisters.h"
#include "platform/PhysicalMemory.h"

namespace platform {

uint16_t ReadIo16(volatile uint16_t* block, uint32_t offset);
void WriteIo16(volatile uint16_t* block, uint32_t offset, uint16_t value);
inline uint32_t ReadBlitter32(volatile uint32_t* block, console::BlitterWord word);
inline void WriteBlitter32(volatile uint32_t* block, console::BlitterWrite write);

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
// An access through another block than the mapped one, or a read of a word
// other than the run word.
[[noreturn]] void BlitterAccessFault(const volatile uint32_t* block, uint32_t offset);

}  // namespace registers

inline bool RegisterLogOn() { return registers::logOn; }

inline uint32_t ReadBlitter32(volatile uint32_t* block, console::BlitterWord word) {
  if (block != blitterWords || word != console::kRun) registers::BlitterAccessFault(block, word);
  return 0;  // idle: every operation completes when it is started
}

// Every word a BlitterWrite names is one the runtime writes, and the run
// word's value is always the start value.
inline void WriteBlitter32(volatile uint32_t* block, console::BlitterWrite write) {
  if (block != blitterWords) registers::BlitterAccessFault(block, write.word());
  if (registers::logOn) registers::Log(true, write.word(), write.value());
  if (write.word() == console::kRun)
    BlitterRun();
  else
    block[write.word() / 4] = write.value();
}

}  // namespace platform
