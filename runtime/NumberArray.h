// The language's array of numbers: up to four dimensions of doubles, every
// access bounds-tested, stored inside the object while it is small.
#pragma once
#include <cstdint>

#include "runtime/ArrayShape.h"

class NumberArray {
 public:
  static constexpr int32_t kInlineCapacity = 16;
  static constexpr int32_t kCapacityStep = 8;

  double* data = nullptr;  // null, inlineData, or a heap block of capacity doubles
  double inlineData[kInlineCapacity] = {};
  int32_t stride1 = 0, stride2 = 0, stride3 = 0;
  int32_t dim0 = 0, dim1 = 0, dim2 = 0, dim3 = 0;
  int32_t dimCount = 0;
  int32_t capacity = 0;

  NumberArray() = default;
  NumberArray(const NumberArray& other);
  NumberArray(NumberArray&& other) noexcept;
  ~NumberArray();
  NumberArray& operator=(const NumberArray& other);
  NumberArray& operator=(NumberArray&& other) noexcept;

  // Dimensions the array and sets every element of the storage to 0.0.
  void Dim(double d0, double d1 = 0.0, double d2 = 0.0, double d3 = 0.0);
  // Re-dimensions, keeping the elements whose indices fit both shapes.
  void Redim(double d0, double d1 = 0.0, double d2 = 0.0, double d3 = 0.0);
  void InitFromList(int32_t count, const double* values);
  double DimSize(double n) const;

  double& At(int32_t i0, int32_t i1 = 0, int32_t i2 = 0, int32_t i3 = 0) {
    return data[ArrayOffset(*this, i0, i1, i2, i3)];
  }
  const double& At(int32_t i0, int32_t i1 = 0, int32_t i2 = 0, int32_t i3 = 0) const {
    return data[ArrayOffset(*this, i0, i1, i2, i3)];
  }

  bool UsesInline() const { return data == inlineData; }

 private:
  void ReleaseHeap();
  void TakeOver(NumberArray& other);
};
