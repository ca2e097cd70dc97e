// Stands in for the console's physical RAM from 0x2000000 to 0x3FFFFFF (the
// upper 32 MiB: the upper-memory pool and both frame buffers), "/dev/mem" and
// the MMU-hack device. Mapping a physical range returns a pointer into one
// store, so pool pointers, frame-buffer mappings and the blitter's physical
// addresses are the same bytes. Limits on a PC: the lower 32 MiB of RAM (the
// kernel's) does not exist, caching of the real MMU hack is not modelled, and
// the module-load command is never run. The store starts filled with RGB565
// magenta (0xF81F) so that never-written memory shows on screen.
#include "platform/PhysicalMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/SystemPaths.h"

namespace platform {

uint32_t blitterWords[kBlitterSize / 4];

namespace {

constexpr uint32_t kRamSize = kPhysicalRamEnd - kPhysicalRamBase;

struct Store {
  uint8_t* ram = nullptr;
  std::set<int> memoryFds;
  alignas(4) uint8_t ioBlock[kIoRegisterSize] = {};
};

// Immortal: the screen clean-up at process exit still reaches it.
Store& TheStore() {
  static Store* s = [] {
    auto* st = new Store;
    st->ram = static_cast<uint8_t*>(aligned_alloc(4096, kRamSize));
    if (!st->ram) HardwareFault("cannot allocate the %u bytes of physical RAM", kRamSize);
    uint32_t* w = reinterpret_cast<uint32_t*>(st->ram);
    for (uint32_t i = 0; i < kRamSize / 4; ++i) w[i] = 0xF81FF81Fu;
    return st;
  }();
  return *s;
}

int OpenStandIn(const char* consolePath) {
  if (DeviceFails(consolePath)) return -1;
  return open("/dev/null", O_RDWR | O_CLOEXEC);
}

}  // namespace

void HardwareFault(const char* format, ...) {
  fflush(stdout);
  fputs("korvex console stand-in: ", stderr);
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fputc('\n', stderr);
  abort();
}

int OpenMmuHackDevice() { return OpenStandIn("/dev/mmuhack"); }

int LoadMmuHackModule(const char* command) {
  (void)command;  // loading a kernel module is the console's business
  return -1;
}

int OpenMemoryDevice() {
  int fd = OpenStandIn("/dev/mem");
  if (fd >= 0) TheStore().memoryFds.insert(fd);
  return fd;
}

void CloseDevice(int fd) {
  if (fd < 0) return;
  TheStore().memoryFds.erase(fd);
  close(fd);
}

void* MapPhysical(int fd, uint32_t physical, uint32_t length) {
  Store& s = TheStore();
  if (s.memoryFds.count(fd) == 0) return nullptr;
  if (physical == kIoRegisterBase && length <= kIoRegisterSize) return s.ioBlock;
  if (physical == kBlitterBase && length <= kBlitterSize) return blitterWords;
  return PhysicalToHost(physical, length, "mapping");
}

void* IoRegisterBlock() { return TheStore().ioBlock; }
void* BlitterRegisterBlock() { return blitterWords; }

uint8_t* PhysicalToHost(uint32_t physical, uint32_t length, const char* what) {
  uint64_t end = uint64_t(physical) + length;
  if (physical < kPhysicalRamBase || end > kPhysicalRamEnd) {
    HardwareFault("%s of %u bytes at physical 0x%08X leaves physical RAM 0x%08X-0x%08X", what, length,
                  physical, kPhysicalRamBase, kPhysicalRamEnd - 1);
  }
  return TheStore().ram + (physical - kPhysicalRamBase);
}

}  // namespace platform
