#include "ProcessHeap.h"

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEX_HEAP_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KORVEX_HEAP_HOOKS 1
#endif

namespace {

std::atomic<size_t> live{0}, peak{0};

void Add(size_t bytes) {
  const size_t now = live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

void Remove(size_t bytes) { live.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace

namespace process_heap {

size_t LiveBytes() { return live.load(std::memory_order_relaxed); }
size_t PeakBytes() { return peak.load(std::memory_order_relaxed); }
void ResetPeak() { peak.store(live.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace process_heap

#ifdef KORVEX_HEAP_HOOKS

// The sanitizer's allocator calls, declared here: GCC installs no header
// for them.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* block);
extern "C" int __sanitizer_get_ownership(const volatile void* block);

// The sanitizer calls these for every block of every thread; a block's size
// is still known when its free is announced.
extern "C" void __sanitizer_malloc_hook(const volatile void* block, size_t size) {
  if (block) Add(size);
}
extern "C" void __sanitizer_free_hook(const volatile void* block) {
  if (block && __sanitizer_get_ownership(block)) Remove(__sanitizer_get_allocated_size(block));
}

#else

#include <errno.h>
#include <malloc.h>

#include <cstddef>

// The C library's own entry points, under the names it exports for programs
// that wrap its allocator. Every block is counted at its usable size, on
// the way in and on the way out alike.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

static void* Counted(void* block) {
  if (block) Add(malloc_usable_size(block));
  return block;
}

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
void free(void* block) {
  if (!block) return;
  Remove(malloc_usable_size(block));
  __libc_free(block);
}
void* realloc(void* block, size_t size) {
  const size_t before = block ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved || size == 0) Remove(before);
  return Counted(moved);
}
void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = Counted(__libc_memalign(alignment, size));
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}
void* valloc(size_t size) { return Counted(__libc_memalign(4096, size)); }
void* pvalloc(size_t size) { return Counted(__libc_memalign(4096, (size + 4095) & ~size_t(4095))); }
}

#endif
