// Register accessors: the console's 16-bit I/O registers and the blitter's
// 32-bit register words, addressed by byte offset from their mapped block.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

uint16_t ReadIo16(volatile uint16_t* block, uint32_t offset);
void WriteIo16(volatile uint16_t* block, uint32_t offset, uint16_t value);
uint32_t ReadBlitter32(volatile uint32_t* block, uint32_t offset);
void WriteBlitter32(volatile uint32_t* block, uint32_t offset, uint32_t value);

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
bool RegisterLogOn();
std::vector<RegisterWrite> TakeRegisterLog();  // returns and clears

}  // namespace platform
