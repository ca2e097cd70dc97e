// Whole-buffer fills and copies of 16-bit pixels (depth clears, the
// presented frame, full-screen copies) in explicit vector moves, as the
// console's block stores do them. The library's memset and memcpy turn
// buffers this size into string instructions that step one byte at a time.
// On a host with 32-byte vectors the moves are 32 bytes wide.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/HostFeatures.h"

namespace platform {

// n pixels of d set to v.
void FillPixels(uint16_t* d, size_t n, uint16_t v);

// n pixels from s to d; the two runs must not overlap.
void CopyPixels(uint16_t* d, const uint16_t* s, size_t n);

// True when the stand-in's pixel loops take their 16-pixel forms, built for
// hosts with 32-byte integer vectors: from the start when the host has them.
bool HostHasWideVectors();
// For tests: false keeps every loop in its 8-pixel form; true goes back to
// what the host allows.
void UseWideVectors(bool on);

}  // namespace platform
