/*
 * Replaces every global operator new and delete with counting versions. Each block carries a
 * header of max_align_t alignment that holds its size, so Free subtracts exactly what Allocate
 * added to live. Allocate also bumps the count, the byte total and the peak. It records each size
 * in a heap-allocated map, and countingSizes keeps that map's own nodes from being counted.
 * FailFrom arms failAt relative to the current count; Allocate then gives null, which the throwing
 * operators turn into std::bad_alloc.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <map>
#include <new>

namespace {

// Each block carries its size in front, so a delete knows what it frees.
constexpr size_t kHeader = alignof(std::max_align_t);

size_t live = 0, peak = 0;
uint64_t made = 0, failAt = 0, allocatedBytes = 0;
// Sizes asked for, counted only while no map node is being made.
std::map<size_t, uint64_t>* sizes = nullptr;
bool countingSizes = false;

void* Allocate(size_t size) {
  ++made;
  // Failing allocations still bump made: with made at 10, FailFrom(3) sets failAt to 13, and the
  // third allocation from then on fails.
  if (failAt != 0 && made >= failAt) return nullptr;
  // The header in front keeps the returned pointer aligned to max_align_t.
  char* block = static_cast<char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  *reinterpret_cast<size_t*>(block) = size;
  live += size;
  allocatedBytes += size;
  if (live > peak) peak = live;
  if (!countingSizes && failAt == 0) {  // a failing heap makes no map nodes
    // The map insert itself calls new; this flag stops that call from inserting again.
    countingSizes = true;
    if (!sizes) sizes = new std::map<size_t, uint64_t>;
    ++(*sizes)[size];
    countingSizes = false;
  }
  return block + kHeader;
}

void Free(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  // The size is read from the header, so only blocks from Allocate may come here.
  live -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}

void* AllocateOrThrow(size_t size) {
  void* p = Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace allocation_counter {

size_t LiveBytes() { return live; }
size_t PeakBytes() { return peak; }
// The peak restarts at the current live bytes, the base PeakScope measures from.
void ResetPeak() { peak = live; }
uint64_t Allocations() { return made; }
uint64_t AllocatedBytes() { return allocatedBytes; }
uint64_t AllocationsOfSize(size_t size) {
  if (!sizes) return 0;
  const auto found = sizes->find(size);
  return found == sizes->end() ? 0 : found->second;
}
void FailFrom(uint64_t n) { failAt = n == 0 ? 0 : made + n; }

}  // namespace allocation_counter

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
// The sized forms ignore the size given and read the header instead.
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
