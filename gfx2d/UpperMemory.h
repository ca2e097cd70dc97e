// The upper 32 MB of the console's RAM (physical 0x2000000-0x3FFFFFF) as a
// pool of 1-KB pages whose physical addresses the display and the blitter can
// use. Global state of the process, main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kUpperPhysicalBase = 0x2000000;
constexpr uint32_t kUpperSize = 0x2000000;
constexpr uint32_t kUpperPageSize = 1024;
constexpr int kUpperPageCount = 32768;

extern uint8_t* upperBase;                       // the pool's mapping; null while not set up
extern int upperMemFd;                           // "/dev/mem", through which the pool is mapped
extern int32_t upperPageTable[kUpperPageCount];  // block length on a block's first page

// Once per process: opens the MMU-hack device, maps the pool, clears the page
// table and reserves the fixed areas and both frame buffers. Ends the process
// with status 42 when the MMU-hack device or the memory device cannot be used.
void InitUpperMemory();
void CloseUpperMemory();

void* UpperMalloc(uint32_t size);
void* UpperMallocZero(uint32_t size);
void UpperFree(void* p);
int32_t GetUpperSize(void* p);
uint32_t UpperToPhysical(const void* p);
