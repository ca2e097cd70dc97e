// The console's hardware blitter: 32-bit register words at physical
// 0xE0020000, programmed with physical addresses in RAM.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// Runs the operation latched in blitterWords (platform/PhysicalMemory.h;
// value: the word written to 0x34).
void BlitterRun(uint32_t value);

// One executed operation, as decoded from the latched words.
struct BlitterOperation {
  uint8_t rop;  // 0xF0 pattern, 0xCC source copy, 0xAA destination unchanged
  bool keyed;   // 0xCC with the colour key (operation bit 0x800)
  uint16_t key;
  uint16_t colour;       // pattern colour (0xF0)
  uint32_t destination;  // physical address of the first pixel (second pixel bit applied)
  uint32_t destinationStride;
  uint32_t source;  // as destination; 0 unless rop is 0xCC
  uint32_t sourceStride;
  uint32_t width, height;
};

// Operations executed since the last call, recorded while the register log
// is on (platform/Registers.h).
std::vector<BlitterOperation> TakeBlitterOperations();
// Switches the recording on and off; the register log's start and stop do.
void RecordBlitterOperations(bool on);

}  // namespace platform
