// Stands in for the console's register accesses. On the console these are
// volatile loads and stores through the "/dev/mem" mappings; here they go to
// the simulations of the I/O block and the blitter, through the same mapped
// block pointers (an access through any other pointer aborts). Limits: no
// timing; every access is logged only while a test asks for it.
#include "platform/Registers.h"

#include "platform/Blitter.h"
#include "platform/IoRegisters.h"
#include "platform/PhysicalMemory.h"

namespace platform {

namespace {

struct Log {
  bool on = false;
  std::vector<RegisterWrite> writes;
};

Log& TheLog() {
  static Log* log = new Log;  // immortal, like every stand-in
  return *log;
}

void CheckBlock(const volatile void* block, void* expected, const char* what, uint32_t offset) {
  if (block != expected) {
    HardwareFault("%s access at offset 0x%X through %p, which is not the mapped block",
                  what, offset, const_cast<const void*>(block));
  }
}

void Logged(bool blitter, uint32_t offset, uint32_t value) {
  Log& log = TheLog();
  if (log.on) log.writes.push_back({blitter, offset, value});
}

}  // namespace

uint16_t ReadIo16(volatile uint16_t* block, uint32_t offset) {
  CheckBlock(block, IoRegisterBlock(), "I/O register", offset);
  return IoRegisterRead(offset);
}

void WriteIo16(volatile uint16_t* block, uint32_t offset, uint16_t value) {
  CheckBlock(block, IoRegisterBlock(), "I/O register", offset);
  Logged(false, offset, value);
  IoRegisterWrite(offset, value);
}

uint32_t ReadBlitter32(volatile uint32_t* block, uint32_t offset) {
  CheckBlock(block, BlitterRegisterBlock(), "blitter register", offset);
  return BlitterRead(offset);
}

void WriteBlitter32(volatile uint32_t* block, uint32_t offset, uint32_t value) {
  CheckBlock(block, BlitterRegisterBlock(), "blitter register", offset);
  Logged(true, offset, value);
  BlitterWrite(offset, value);
}

void StartRegisterLog() {
  Log& log = TheLog();
  log.on = true;
  log.writes.clear();
  TakeBlitterOperations();
}

void StopRegisterLog() { TheLog().on = false; }

bool RegisterLogOn() { return TheLog().on; }

std::vector<RegisterWrite> TakeRegisterLog() {
  std::vector<RegisterWrite> out;
  out.swap(TheLog().writes);
  return out;
}

}  // namespace platform
