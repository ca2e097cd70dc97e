// Stands in for the console's register accesses. On the console these are
// volatile loads and stores through the "/dev/mem" mappings; here they go to
// the simulations of the I/O block and the blitter, through the same mapped
// block pointers (an access through any other pointer aborts). The blitter's
// words are stored in the mapped block itself and run when word 0x34 is
// written. Limits: no timing; every access is logged only while a test asks
// for it.
#include "platform/Registers.h"

#include "platform/IoRegisters.h"
#include "platform/PhysicalMemory.h"

namespace platform {

namespace registers {

bool logOn = false;

namespace {

std::vector<RegisterWrite>& Writes() {
  static auto* writes = new std::vector<RegisterWrite>;  // immortal, like every stand-in
  return *writes;
}

}  // namespace

void Log(bool blitter, uint32_t offset, uint32_t value) { Writes().push_back({blitter, offset, value}); }

void BlitterAccessFault(const volatile uint32_t* block, uint32_t offset) {
  if (block != blitterWords) {
    HardwareFault("blitter register access at offset 0x%X through %p, which is not the mapped block", offset,
                  const_cast<const uint32_t*>(block));
  }
  HardwareFault("read of blitter word 0x%02X, which the runtime never reads", offset);
}

}  // namespace registers

namespace {

void CheckIoBlock(const volatile uint16_t* block, uint32_t offset) {
  if (block != IoRegisterBlock()) {
    HardwareFault("I/O register access at offset 0x%X through %p, which is not the mapped block", offset,
                  const_cast<const uint16_t*>(block));
  }
}

}  // namespace

uint16_t ReadIo16(volatile uint16_t* block, uint32_t offset) {
  CheckIoBlock(block, offset);
  return IoRegisterRead(offset);
}

void WriteIo16(volatile uint16_t* block, uint32_t offset, uint16_t value) {
  CheckIoBlock(block, offset);
  if (registers::logOn) registers::Log(false, offset, value);
  IoRegisterWrite(offset, value);
}

void StartRegisterLog() {
  registers::logOn = true;
  registers::Writes().clear();
  RecordBlitterOperations(true);
  TakeBlitterOperations();
}

void StopRegisterLog() {
  registers::logOn = false;
  RecordBlitterOperations(false);
}

std::vector<RegisterWrite> TakeRegisterLog() {
  std::vector<RegisterWrite> out;
  out.swap(registers::Writes());
  return out;
}

}  // namespace platform
