/*
 * Implements NumberArray's storage. Dim asks ComputeArrayShape for the shape, then places the
 * elements in the object's own 16-double array or in a heap block, and zeroes them. Copying goes
 * through Dim plus a memcpy. Moving goes through TakeOver, which takes a heap block as it is but
 * must copy inline elements, because they live inside the source object. Redim builds a fresh
 * array and carries over the indices that both shapes share. ReleaseHeap is the one place that
 * deletes, and it never deletes inlineData.
 */
#include "runtime/NumberArray.h"

#include <cstring>
#include <new>

#include "runtime/Convert.h"

NumberArray::NumberArray(const NumberArray& other) {
  // A source with no storage leaves this array empty, with null data, instead of calling Dim with
  // its zero dimensions.
  if (other.data != nullptr) *this = other;
}

NumberArray::NumberArray(NumberArray&& other) noexcept { TakeOver(other); }

NumberArray::~NumberArray() { ReleaseHeap(); }

void NumberArray::ReleaseHeap() {
  if (data != nullptr && data != inlineData) delete[] data;
  data = nullptr;
}

// Takes other's storage (copying inline elements), leaving other without storage.
void NumberArray::TakeOver(NumberArray& other) {
  ReleaseHeap();
  if (other.data == other.inlineData) {
    std::memcpy(inlineData, other.inlineData, sizeof inlineData);
    data = inlineData;
  } else {
    data = other.data;
  }
  stride1 = other.stride1;
  stride2 = other.stride2;
  stride3 = other.stride3;
  dim0 = other.dim0;
  dim1 = other.dim1;
  dim2 = other.dim2;
  dim3 = other.dim3;
  dimCount = other.dimCount;
  capacity = other.capacity;
  other.data = nullptr;
  other.stride1 = other.stride2 = other.stride3 = 0;
  other.dim0 = other.dim1 = other.dim2 = other.dim3 = 0;
  other.dimCount = 0;
  other.capacity = 0;
}

NumberArray& NumberArray::operator=(NumberArray&& other) noexcept {
  if (this != &other) TakeOver(other);
  return *this;
}

void NumberArray::Dim(double d0, double d1, double d2, double d3) {
  const ArrayShape s = ComputeArrayShape(d0, d1, d2, d3, kCapacityStep);
  // Storage changes only for a fresh shape or one that needs more than the current capacity; a
  // smaller shape keeps the larger block and its capacity.
  if (s.fresh || s.capacity > capacity) {
    ReleaseHeap();
    if (s.capacity <= kInlineCapacity) {
      data = inlineData;
    } else {
      data = new (std::nothrow) double[static_cast<size_t>(s.capacity)];
    }
    // A failed new leaves null data and capacity 0, which the test below reports.
    capacity = data != nullptr ? s.capacity : 0;
  }
  if (data == nullptr) ArrayFatal(7);
  // The whole capacity is zeroed, not just the new shape, so a reused larger block keeps none of
  // its old values.
  std::memset(data, 0, sizeof(double) * static_cast<size_t>(capacity));
  ApplyArrayShape(*this, s);
}

NumberArray& NumberArray::operator=(const NumberArray& other) {
  if (this == &other) return *this;
  Dim(other.dim0, other.dim1, other.dim2, other.dim3);
  // Dimensions below 1 count as 1, so dims 3,4,0,0 give 12 elements to copy.
  const int64_t n = int64_t{dim0} * (dim1 < 1 ? 1 : dim1) * (dim2 < 1 ? 1 : dim2) * (dim3 < 1 ? 1 : dim3);
  if (n > 0) std::memcpy(data, other.data, sizeof(double) * static_cast<size_t>(n));
  return *this;
}

void NumberArray::Redim(double d0, double d1, double d2, double d3) {
  NumberArray fresh;
  fresh.Dim(d0, d1, d2, d3);
  ForEachKeptIndex(*this, fresh, [&](int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
    fresh.At(i0, i1, i2, i3) = At(i0, i1, i2, i3);
  });
  // With inline storage on either side, the elements are copied through operator=. Otherwise this
  // array takes fresh's heap block without copying, and fresh is left null, so its destructor
  // frees nothing.
  if (UsesInline() || fresh.UsesInline()) {
    *this = fresh;  // fresh releases its heap block, if any, when it goes
  } else {
    TakeOver(fresh);
  }
}

void NumberArray::InitFromList(int32_t count, const double* values) {
  Dim(count, 0.0, 0.0, 0.0);
  for (int32_t i = 0; i < count; ++i) At(i, 0, 0, 0) = values[i];
}

double NumberArray::DimSize(double n) const {
  // Any index outside 0..3 answers 0.0.
  switch (SaturateToInt(n)) {
    case 0:
      return dim0;
    case 1:
      return dim1;
    case 2:
      return dim2;
    case 3:
      return dim3;
    default:
      return 0.0;
  }
}
