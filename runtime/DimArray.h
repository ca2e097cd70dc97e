// The language's array of everything that is not a number (strings, records,
// pointers, bytes): NumberArray's four dimensions, addressing and bounds
// rules, with constructed elements in a heap block.
#pragma once
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/ArrayShape.h"

// Capacity step of an element type. Record types holding NumberArray members
// (large elements) specialise it to 8.
template <class T>
struct DimArrayStep {
  static constexpr int32_t value = 64;
};

template <class T>
class DimArray {
 public:
  T* data = nullptr;  // null, or the first of capacity constructed elements
  int32_t stride1 = 0, stride2 = 0, stride3 = 0;
  int32_t dim0 = 0, dim1 = 0, dim2 = 0, dim3 = 0;
  int32_t dimCount = 0;
  int32_t capacity = 0;

  DimArray() = default;
  DimArray(const DimArray& other) {
    if (other.data != nullptr) CopyFrom(other);
  }
  DimArray(DimArray&& other) noexcept { Swap(other); }
  ~DimArray() { Release(); }

  DimArray& operator=(DimArray&& other) noexcept {
    if (this != &other) {
      Release();
      Swap(other);
    }
    return *this;
  }

  // Gives the array other's sizes and a copy of its elements; the target keeps
  // a larger block of its own.
  DimArray& operator=(const DimArray& other) {
    if (this == &other) return *this;
    // other may lie in our block, or further down in storage our elements
    // own (records holding arrays): Dim would reset or free it. Elements
    // that own nothing leave only the block to check.
    if (data != nullptr && (Holds(&other) || !std::is_trivially_destructible<T>::value)) {
      DimArray copy(other);
      Dim(copy.dim0, copy.dim1, copy.dim2, copy.dim3);
      const int32_t n = ElementCount();
      for (int32_t i = 0; i < n; ++i) data[i] = std::move(copy.data[i]);
      return *this;
    }
    CopyFrom(other);
    return *this;
  }

  // Dimensions the array and resets every element to T's empty value.
  void Dim(double d0, double d1 = 0.0, double d2 = 0.0, double d3 = 0.0) {
    const ArrayShape s = ComputeArrayShape(d0, d1, d2, d3, DimArrayStep<T>::value);
    if (s.fresh || s.capacity > capacity) {
      Release();
      data = new (std::nothrow) T[static_cast<size_t>(s.capacity)]();
      if (data == nullptr) ArrayFatal(7);
      capacity = s.capacity;
    } else {
      for (int32_t i = 0; i < s.capacity; ++i) data[i] = T();
    }
    ApplyArrayShape(*this, s);
  }

  // Re-dimensions through a fresh block, keeping the elements whose indices
  // fit both shapes.
  void Redim(double d0, double d1 = 0.0, double d2 = 0.0, double d3 = 0.0) {
    DimArray fresh;
    fresh.Dim(d0, d1, d2, d3);
    CopyKeptElements(fresh);
    Swap(fresh);  // fresh now holds the old block and releases it
  }

  // Grows a one-dimensional array by one element holding a copy of value.
  // value may live in the old block or in storage its elements own, so it is
  // assigned into the new block before the old one is released.
  void Append(const T& value) {
    if (dim1 != 0) ArrayFatal(8);
    DimArray fresh;
    fresh.Dim(static_cast<double>(dim0) + 1.0, 0.0, 0.0, 0.0);
    CopyKeptElements(fresh);
    fresh.At(fresh.dim0 - 1, 0, 0, 0) = value;
    Swap(fresh);  // fresh now holds the old block and releases it
  }

  T& At(int32_t i0, int32_t i1 = 0, int32_t i2 = 0, int32_t i3 = 0) {
    return data[ArrayOffset(*this, i0, i1, i2, i3)];
  }
  const T& At(int32_t i0, int32_t i1 = 0, int32_t i2 = 0, int32_t i3 = 0) const {
    return data[ArrayOffset(*this, i0, i1, i2, i3)];
  }

 private:
  void Release() {
    delete[] data;  // destroys the elements, last first
    data = nullptr;
    capacity = 0;
  }

  void Swap(DimArray& other) noexcept {
    std::swap(data, other.data);
    std::swap(stride1, other.stride1);
    std::swap(stride2, other.stride2);
    std::swap(stride3, other.stride3);
    std::swap(dim0, other.dim0);
    std::swap(dim1, other.dim1);
    std::swap(dim2, other.dim2);
    std::swap(dim3, other.dim3);
    std::swap(dimCount, other.dimCount);
    std::swap(capacity, other.capacity);
  }

  // other's sizes and elements; other lies outside everything we own.
  void CopyFrom(const DimArray& other) {
    Dim(other.dim0, other.dim1, other.dim2, other.dim3);
    const int32_t n = ElementCount();
    for (int32_t i = 0; i < n; ++i) data[i] = other.data[i];
  }

  void CopyKeptElements(DimArray& fresh) const {
    ForEachKeptIndex(*this, fresh, [&](int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
      fresh.At(i0, i1, i2, i3) = At(i0, i1, i2, i3);
    });
  }

  // True when the object at p lies inside this array's block.
  bool Holds(const void* p) const {
    std::less<const void*> less;
    return data != nullptr && !less(p, data) && less(p, static_cast<const void*>(data + capacity));
  }

  int32_t ElementCount() const {
    int64_t n = int64_t{dim0} * (dim1 < 1 ? 1 : dim1);
    n *= dim2 < 1 ? 1 : dim2;
    n *= dim3 < 1 ? 1 : dim3;
    return static_cast<int32_t>(n);
  }
};
