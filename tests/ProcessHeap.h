// Every heap block of the process, malloc and operator new alike, from any
// library (libpng's chunks, zlib's state): live bytes and their peak, for
// programs linked with ProcessHeap.cpp. Under AddressSanitizer it counts
// through the sanitizer's allocation hooks; otherwise it stands in for the C
// library's malloc family.
#pragma once
#include <cstddef>

namespace process_heap {

// Bytes held in blocks not yet freed.
size_t LiveBytes();
// The most LiveBytes has been since the last ResetPeak (which sets it to now).
size_t PeakBytes();
void ResetPeak();

// Peak bytes above the live bytes at construction, over the scope's life.
class PeakScope {
 public:
  PeakScope() : base_(LiveBytes()) { ResetPeak(); }
  size_t Growth() const {
    const size_t peak = PeakBytes();
    return peak > base_ ? peak - base_ : 0;
  }

 private:
  size_t base_;
};

}  // namespace process_heap
