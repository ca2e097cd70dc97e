// The console's physical memory as the runtime reaches it: the memory device
// ("/dev/mem"), the MMU-hack device and mappings of physical address ranges.
#pragma once
#include <cstdint>

namespace platform {

// Physical RAM that the stand-in holds: the upper 32 MiB of the console
// (upper-memory pool and both frame buffers).
constexpr uint32_t kPhysicalRamBase = 0x2000000;
constexpr uint32_t kPhysicalRamEnd = 0x4000000;  // exclusive

// Physical blocks of the console's registers that can be mapped.
constexpr uint32_t kIoRegisterBase = 0xC0000000;
constexpr uint32_t kIoRegisterSize = 0x10000;
constexpr uint32_t kBlitterBase = 0xE0020000;
constexpr uint32_t kBlitterSize = 0x100;

// Opens "/dev/mmuhack" read-write; the descriptor, or -1 when the device is
// missing (KORVEX_FAIL_DEVICE names it).
int OpenMmuHackDevice();

// Stands in for the shell command that loads the MMU-hack kernel module; the
// command is never run on a PC. Returns -1 like a failed command.
int LoadMmuHackModule(const char* command);

// Opens "/dev/mem" read-write; the descriptor, or -1 when it fails
// (KORVEX_FAIL_DEVICE names "/dev/mem").
int OpenMemoryDevice();

// Closes a descriptor from one of the opens above (negative: nothing).
void CloseDevice(int fd);

// Maps length bytes of physical memory at physical through a memory-device
// descriptor, readable, writable and shared. Returns null when fd is not an
// open memory device. A range outside physical RAM and the register blocks
// aborts: on the console it would reach memory the runtime must not touch.
void* MapPhysical(int fd, uint32_t physical, uint32_t length);

// Host pointer of length bytes of physical RAM at physical; aborts, naming
// what, when the range leaves physical RAM. The blitter and display use it.
uint8_t* PhysicalToHost(uint32_t physical, uint32_t length, const char* what);

// The stand-in's register blocks, as MapPhysical returns them.
void* IoRegisterBlock();
void* BlitterRegisterBlock();
// The blitter's block: written through WriteBlitter32 (platform/Registers.h),
// which runs the latched operation (platform/Blitter.h) when 1 is written to
// word 0x34.
extern uint32_t blitterWords[kBlitterSize / 4];

// Prints a clear message about a fault of the program against the console's
// hardware and aborts.
[[noreturn]] void HardwareFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
