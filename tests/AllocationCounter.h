// The heap as the test program sees it: every operator new and delete of a
// program linked with AllocationCounter.cpp is counted, and allocations can
// be made to fail on purpose. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace allocation_counter {

// Bytes allocated and not yet freed.
size_t LiveBytes();
// The most LiveBytes has been since the last ResetPeak (which sets it to now).
size_t PeakBytes();
void ResetPeak();
// Allocations made so far.
uint64_t Allocations();
// Bytes asked for by every allocation so far, freed or not: what growing
// lists copy shows here, where the peak keeps only the largest block.
uint64_t AllocatedBytes();
// Allocations of exactly size bytes made so far.
uint64_t AllocationsOfSize(size_t size);

// From now on, the allocation number n (1 the next one) and every one after it
// fails (a throwing new throws std::bad_alloc, a nothrow new gives null);
// 0 stops failing.
void FailFrom(uint64_t n);

// Peak bytes above the live bytes at construction, over the scope's life.
class PeakScope {
 public:
  PeakScope() : base_(LiveBytes()) { ResetPeak(); }
  size_t Growth() const { return PeakBytes() - base_; }

 private:
  size_t base_;
};

// Failing allocations for the life of the scope, from allocation n on.
class FailScope {
 public:
  explicit FailScope(uint64_t n) { FailFrom(n); }
  ~FailScope() { FailFrom(0); }
};

}  // namespace allocation_counter
