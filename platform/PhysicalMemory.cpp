// Stands in for the console's physical RAM from 0x2000000 to 0x3FFFFFF (the
// upper 32 MiB: the upper-memory pool and both frame buffers), "/dev/mem" and
// the MMU-hack device. The RAM lives in one shared memory file: mapping the
// whole of it gives one view, and mapping a part of it (a frame buffer) gives
// a view of its own of the same bytes, so pool pointers, frame-buffer
// mappings and the blitter's physical addresses all reach the same bytes.
// Every view and the I/O register block sit between inaccessible pages, so a
// write running off one faults at once instead of landing unseen in its
// neighbour. Limits on a PC: the lower 32 MiB of RAM (the kernel's) does not
// exist, caching of the real MMU hack is not modelled, and the module-load
// command is never run. The store starts filled with RGB565 magenta (0xF81F)
// so that never-written memory shows on screen.
#include "platform/PhysicalMemory.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/SystemPaths.h"

namespace platform {

uint32_t blitterWords[kBlitterSize / 4];

namespace {

constexpr uint32_t kRamSize = kPhysicalRamEnd - kPhysicalRamBase;

// A separately mapped part of RAM.
struct View {
  uint32_t physical, length;
  uint8_t* host;
};

struct Store {
  int ramFd = -1;          // the shared memory file every RAM view maps
  uint8_t* ram = nullptr;  // the whole of RAM
  std::vector<View> views;
  std::set<int> memoryFds;
  uint8_t* ioBlock = nullptr;
};

Store* theStore = nullptr;

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

size_t RoundToPages(size_t bytes) { return (bytes + PageSize() - 1) & ~(PageSize() - 1); }

// bytes (whole pages) of read-write memory with an inaccessible page on each
// side: of fd from offset when fd >= 0, else fresh zeroed memory.
uint8_t* GuardedPages(size_t bytes, int fd, off_t offset) {
  const size_t page = PageSize();
  void* reserved = mmap(nullptr, bytes + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) HardwareFault("cannot reserve %zu bytes of address space", bytes + 2 * page);
  uint8_t* inside = static_cast<uint8_t*>(reserved) + page;
  void* got = fd >= 0 ? mmap(inside, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, offset)
                      : mmap(inside, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (got == MAP_FAILED) HardwareFault("cannot map %zu bytes of the stand-in's memory", bytes);
  return inside;
}

// Host pages of a RAM view: its first page and the number of bytes mapped.
void ViewPages(uint32_t physical, uint32_t length, size_t* first, size_t* bytes) {
  const size_t start = physical - kPhysicalRamBase;
  *first = start & ~(PageSize() - 1);
  *bytes = RoundToPages(start + length) - *first;
}

// A forked child (a death test's, say) gets RAM of its own, copied page by
// page as it writes: the shared file would otherwise let it change its
// parent's screen and pool. Each part of RAM is reached through one view, so
// the views need not stay the same bytes in the child.
void PrivateRamInChild() {
  const Store& s = *theStore;
  bool mapped = mmap(s.ram, kRamSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, s.ramFd, 0) != MAP_FAILED;
  for (const View& v : s.views) {
    size_t first, bytes;
    ViewPages(v.physical, v.length, &first, &bytes);
    uint8_t* host = v.host - (v.physical - kPhysicalRamBase - first);
    mapped = mmap(host, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, s.ramFd, off_t(first)) != MAP_FAILED &&
             mapped;
  }
  if (!mapped) HardwareFault("cannot give a forked child its own physical RAM");
}

// Immortal: the screen clean-up at process exit still reaches it.
Store& TheStore() {
  static Store* s = [] {
    auto* st = new Store;
    st->ramFd = memfd_create("korvex-ram", MFD_CLOEXEC);
    if (st->ramFd < 0 || ftruncate(st->ramFd, kRamSize) != 0)
      HardwareFault("cannot allocate the %u bytes of physical RAM", kRamSize);
    st->ram = GuardedPages(kRamSize, st->ramFd, 0);
    uint32_t* w = reinterpret_cast<uint32_t*>(st->ram);
    for (uint32_t i = 0; i < kRamSize / 4; ++i) w[i] = 0xF81FF81Fu;
    st->ioBlock = GuardedPages(RoundToPages(kIoRegisterSize), -1, 0);
    theStore = st;
    pthread_atfork(nullptr, nullptr, PrivateRamInChild);
    return st;
  }();
  return *s;
}

// The view of exactly this range, made on first use.
uint8_t* RamView(uint32_t physical, uint32_t length) {
  Store& s = TheStore();
  if (physical == kPhysicalRamBase && length == kRamSize) return s.ram;
  for (const View& v : s.views) {
    if (v.physical == physical && v.length == length) return v.host;
  }
  size_t first, bytes;
  ViewPages(physical, length, &first, &bytes);
  uint8_t* host = GuardedPages(bytes, s.ramFd, off_t(first)) + (physical - kPhysicalRamBase - first);
  s.views.push_back({physical, length, host});
  return host;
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

int OpenMmuHackDevice() { return OpenStandIn(kMmuHackDevice); }

int LoadMmuHackModule(const char* command) {
  (void)command;  // loading a kernel module is the console's business
  return -1;
}

int OpenMemoryDevice() {
  int fd = OpenStandIn(kMemoryDevice);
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
  PhysicalToHost(physical, length, "mapping");  // aborts outside RAM
  return length == 0 ? PhysicalToHost(physical, 0, "mapping") : RamView(physical, length);
}

void* IoRegisterBlock() { return TheStore().ioBlock; }
void* BlitterRegisterBlock() { return blitterWords; }

uint8_t* PhysicalToHost(uint32_t physical, uint32_t length, const char* what) {
  uint64_t end = uint64_t(physical) + length;
  if (physical < kPhysicalRamBase || end > kPhysicalRamEnd) {
    HardwareFault("%s of %u bytes at physical 0x%08X leaves physical RAM 0x%08X-0x%08X", what, length,
                  physical, kPhysicalRamBase, kPhysicalRamEnd - 1);
  }
  // A range that starts in a mapped part is reached through that part's view,
  // so running past its end faults there too.
  const Store& s = TheStore();
  for (const View& v : s.views) {
    if (physical >= v.physical && physical - v.physical < v.length) return v.host + (physical - v.physical);
  }
  return s.ram + (physical - kPhysicalRamBase);
}

}  // namespace platform
