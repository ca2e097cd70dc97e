#include "gfx2d/UpperMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/PhysicalMemory.h"

uint8_t* upperBase = nullptr;
int upperMemFd = -1;
int32_t upperPageTable[kUpperPageCount];

namespace {

// The set-up cannot go on without the pool: leave like the MMU-hack failure,
// through the ordinary exit so that the exit handlers run.
[[noreturn]] void FailSetup(const char* message) {
  puts(message);
  fflush(stdout);
  exit(42);
}

// Full pointer width: cut to 32 bits, a pointer 4 GB away from the pool on a
// 64-bit host would look like a pool pointer.
uintptr_t PoolOffset(const void* p) {
  return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(upperBase);
}

}  // namespace

void InitUpperMemory() {
  if (upperBase) return;
  int mmu = platform::OpenMmuHackDevice();
  if (mmu < 0) {
    platform::LoadMmuHackModule("/sbin/insmod mmuhack.o");
    mmu = platform::OpenMmuHackDevice();
    if (mmu < 0) FailSetup("MMU hack failed");
  }
  platform::CloseDevice(mmu);

  upperMemFd = platform::OpenMemoryDevice();
  if (upperMemFd < 0) FailSetup("Cannot open /dev/mem");
  void* base = platform::MapPhysical(upperMemFd, kUpperPhysicalBase, kUpperSize);
  if (!base) {
    platform::CloseDevice(upperMemFd);
    upperMemFd = -1;
    FailSetup("Cannot map upper memory");
  }
  upperBase = static_cast<uint8_t*>(base);
  printf("Got /dev/mem at %p\n", static_cast<void*>(upperBase));

  memset(upperPageTable, 0, sizeof upperPageTable);
  upperPageTable[22528] = 32;   // fixed area at 0x3600000
  upperPageTable[16384] = 512;  // fixed area at 0x3000000
  upperPageTable[19972] = 150;  // frame buffer B
  upperPageTable[17412] = 150;  // frame buffer A
}

void CloseUpperMemory() {
  if (!upperBase) return;
  platform::CloseDevice(upperMemFd);
  upperMemFd = -1;
  upperBase = nullptr;
}

void* UpperMalloc(uint32_t size) {
  const uint32_t n = ((size - 1) >> 10) + 1;
  uint32_t d = 0;
  if (upperBase) {
    while (true) {
      while (d < kUpperPageCount && upperPageTable[d] != 0) d += upperPageTable[d];
      if (d >= kUpperPageCount || n > kUpperPageCount - d) break;
      uint32_t k = 1;
      while (k < n && upperPageTable[d + k] == 0) ++k;
      if (k == n) {
        upperPageTable[d] = static_cast<int32_t>(n);
        return upperBase + d * kUpperPageSize;
      }
      d += k;
    }
  }
  fputs("UpperMalloc out of mem!", stdout);
  return nullptr;
}

void* UpperMallocZero(uint32_t size) {
  void* p = UpperMalloc(size);
  if (p) memset(p, 0, size);
  return p;
}

void UpperFree(void* p) {
  uintptr_t offset = PoolOffset(p);
  if (!upperBase || offset >= kUpperSize) {
    fprintf(stderr, "UpperFree of not UpperMalloced mem: %p\n", p);
    return;
  }
  if (offset % kUpperPageSize != 0) fprintf(stderr, "delete error: %p\n", p);
  upperPageTable[offset / kUpperPageSize] = 0;
}

int32_t GetUpperSize(void* p) {
  uintptr_t offset = PoolOffset(p);
  if (!upperBase || offset >= kUpperSize) {
    fprintf(stderr, "GetUpperSize of not UpperMalloced mem: %p\n", p);
    return -1;
  }
  return upperPageTable[offset / kUpperPageSize] * static_cast<int32_t>(kUpperPageSize);
}

uint32_t UpperToPhysical(const void* p) { return static_cast<uint32_t>(PoolOffset(p)) + kUpperPhysicalBase; }
