// The console's 16-bit I/O registers that the runtime uses: two control
// registers saved and restored around a run, the CPU clock, the vertical-sync
// flag, the display start address and the system chip's I2C controller.
#pragma once
#include <cstdint>

namespace platform {

// The simulation behind ReadIo16/WriteIo16 (offsets in bytes from 0xC0000000).
uint16_t IoRegisterRead(uint32_t offset);
void IoRegisterWrite(uint32_t offset, uint16_t value);

// For tests: the stored value without the side effects of a read, and setting
// a stored value (e.g. the start values of the saved-and-restored registers).
uint16_t PeekIoRegister(uint32_t offset);
void PokeIoRegister(uint32_t offset, uint16_t value);

// Start values of the registers that the screen set-up saves and restores.
constexpr uint16_t kStartControl0904 = 0x0102;
constexpr uint16_t kStartControl090A = 0x00F3;
constexpr uint16_t kStartCpuClock = 0x4904;

// The 24 bytes the identity chip on the I2C bus answers with.
constexpr char kDeviceIdentity[] = "KORVEX-PC-STANDIN-000001";

// Physical address of the frame the display shows (0 before any).
uint32_t ShownFramePhysical();

}  // namespace platform
