// The console's hardware blitter: 32-bit register words at physical
// 0xE0020000, programmed with physical addresses in RAM.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ConsoleRegisters.h"

namespace platform {

// Runs the operation latched in blitterWords (platform/PhysicalMemory.h):
// the start value written to the run word (0x34).
void BlitterRun();

// One executed operation, as decoded from the latched words.
struct BlitterOperation {
  console::RasterOp rop;
  bool keyed;  // a source copy with the colour key (operation bit 0x800)
  uint16_t key;
  uint16_t colour;       // pattern colour (RasterOp::kPattern)
  uint32_t destination;  // physical address of the first pixel (second pixel bit applied)
  uint32_t destinationStride;
  uint32_t source;  // as destination; 0 unless rop is RasterOp::kSource
  uint32_t sourceStride;
  uint32_t width, height;
};

// Operations executed since the last call, recorded while the register log
// is on (platform/Registers.h).
std::vector<BlitterOperation> TakeBlitterOperations();
// Switches the recording on and off; the register log's start and stop do.
void RecordBlitterOperations(bool on);

}  // namespace platform
