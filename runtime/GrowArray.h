// The runtime's internal growable array. Grows to minCapacity, then in
// multiples of growStep; never shrinks until Clear. No index checks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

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
    int64_t grown = n <= minCapacity ? minCapacity : int64_t{growStep} * (n / growStep) + growStep;
    // A capacity beyond int32, or memory running out, ends the program with
    // a message (nothing in the runtime can go on without the block).
    T* block = grown > INT32_MAX ? nullptr : new (std::nothrow) T[static_cast<size_t>(grown)];
    if (!block) {
      fprintf(stderr, "GrowArray: out of memory for %lld elements\n", static_cast<long long>(grown));
      abort();
    }
    int32_t newCapacity = static_cast<int32_t>(grown);
    if (data) {
      for (int32_t i = 0; i < count; ++i) block[i] = data[i];
      delete[] data;
    }
    data = block;
    capacity = newCapacity;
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

  GrowArray& operator=(const GrowArray& other) {
    if (this == &other) return *this;
    Reserve(other.count);
    count = other.count;
    for (int32_t i = 0; i < count; ++i) data[i] = other.data[i];
    return *this;
  }

  void Clear() {
    if (data) delete[] data;
    data = nullptr;
    capacity = 0;
    count = 0;
  }
};
