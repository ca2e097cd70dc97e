// The runtime's internal growable array. Grows to minCapacity, then in
// multiples of growStep; never shrinks until Clear. No index checks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class GrowArray {
 public:
  T* data = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t growStep = 128;
  int32_t minCapacity = 512;

  constexpr GrowArray() = default;
  GrowArray(const GrowArray& other) { *this = other; }
  ~GrowArray() { Clear(); }

  void Reserve(int32_t n) {
    if (n < capacity) return;
    GrowTo(ReservedCapacity(n));
  }
  // The capacity Reserve(n) grows to when n is not below the capacity.
  int64_t ReservedCapacity(int32_t n) const {
    return n <= minCapacity ? minCapacity : int64_t{growStep} * (n / growStep) + growStep;
  }

  // As Reserve up to minCapacity; beyond it a growth adds at least half the
  // capacity, so appending n elements one by one moves each about three times
  // in all, where steps of growStep would move them n / growStep times. For
  // arrays whose capacity no caller reads.
  void ReserveGeometric(int32_t n) {
    if (n < capacity) return;
    GrowTo(GeometricCapacity(n));
  }

  // The capacity ReserveGeometric(n) leaves, so a caller can weigh a growth
  // before it allocates.
  int64_t GeometricCapacity(int32_t n) const {
    if (n < capacity) return capacity;
    if (n <= minCapacity) return minCapacity;
    int64_t grown = int64_t{capacity} + capacity / 2;
    if (grown > INT32_MAX) grown = INT32_MAX;
    return grown > n ? grown : int64_t{n} + 1;
  }

  // Room for n appends without a growth and no more (capacity n + 1: an
  // append needs count + 1 below the capacity); later appends grow by the
  // usual steps.
  void ReserveExact(int32_t n) {
    if (n < capacity - 1) return;
    GrowTo(int64_t{n} + 1);
  }

  void Append(const T& value) {
    // value may live inside this array: copy it before a growth moves it.
    if (count + 1 >= capacity) {
      T copy = value;
      Reserve(count + 1);
      data[count] = copy;
    } else {
      data[count] = value;
    }
    ++count;
  }

  // Room for exactly other's elements when it must grow (none for an empty
  // other): a copy of a short list costs what it holds.
  GrowArray& operator=(const GrowArray& other) {
    if (this == &other) return *this;
    if (other.count > 0) ReserveExact(other.count);
    count = other.count;
    for (int32_t i = 0; i < count; ++i) data[i] = other.data[i];
    return *this;
  }

  // Takes other's elements and storage, keeping its own growth fields as a
  // copy does; other is left empty. Allocates nothing.
  GrowArray& operator=(GrowArray&& other) noexcept {
    if (this == &other) return *this;
    Clear();
    data = other.data, count = other.count, capacity = other.capacity;
    other.data = nullptr, other.count = 0, other.capacity = 0;
    return *this;
  }

  // Trades storage and fields with other; allocates nothing.
  void Swap(GrowArray& other) noexcept {
    T* d = data;
    const int32_t c = count, cap = capacity, step = growStep, minimum = minCapacity;
    data = other.data, count = other.count, capacity = other.capacity;
    growStep = other.growStep, minCapacity = other.minCapacity;
    other.data = d, other.count = c, other.capacity = cap, other.growStep = step, other.minCapacity = minimum;
  }

  void Clear() {
    if (data) delete[] data;
    data = nullptr;
    capacity = 0;
    count = 0;
  }

 private:
  void GrowTo(int64_t grown) {
    // A capacity beyond int32, or memory running out, throws std::bad_alloc
    // with the array unchanged: a loader that can refuse its input catches
    // it, everywhere else it ends the program.
    T* block = grown > INT32_MAX ? nullptr : new (std::nothrow) T[static_cast<size_t>(grown)];
    if (!block) throw std::bad_alloc();
    if (data) {
      try {
        // Elements that own storage hand it over when that cannot fail;
        // the old block is deleted at once, so nothing sees them emptied.
        for (int32_t i = 0; i < count; ++i) {
          if constexpr (std::is_nothrow_move_assignable_v<T>)
            block[i] = std::move(data[i]);
          else
            block[i] = data[i];
        }
      } catch (...) {
        delete[] block;  // elements that own storage ran out copying
        throw;
      }
      delete[] data;
    }
    data = block;
    capacity = static_cast<int32_t>(grown);
  }
};
