// A fixed-capacity ring of values with insertion and removal at any logical
// position. Middle operations rebuild the sequence unwrapped into the second
// array and swap the arrays, so they never shuffle elements inside the ring.
#pragma once
#include <algorithm>
#include <cstddef>
#include <new>

template <class T>
class FixedDeque {
 public:
  T* buffer = nullptr;
  T* scratch = nullptr;
  size_t capacity = 0;
  size_t head = 0;  // physical index of the front
  size_t tail = 0;  // physical index one past the back
  unsigned char empty = 1;

  FixedDeque() = default;
  FixedDeque(const FixedDeque&) = delete;
  FixedDeque& operator=(const FixedDeque&) = delete;
  virtual ~FixedDeque() { FreeArrays(); }

  // Drops the elements and sizes both arrays anew; false (and no arrays) when
  // the storage cannot be had.
  bool Resize(size_t newCapacity) {
    FreeArrays();
    head = tail = 0;
    empty = 1;
    if (newCapacity == 0) return true;
    buffer = new (std::nothrow) T[newCapacity];
    scratch = buffer != nullptr ? new (std::nothrow) T[newCapacity] : nullptr;
    if (scratch == nullptr) {
      FreeArrays();
      return false;
    }
    capacity = newCapacity;
    return true;
  }

  size_t Count() const {
    if (empty) return 0;
    return head < tail ? tail - head : tail + capacity - head;
  }
  bool Full() const { return capacity == 0 || (!empty && head == tail); }

  size_t Physical(size_t i) const {
    const size_t p = head + i;
    return p >= capacity ? p - capacity : p;
  }
  T& At(size_t i) { return buffer[Physical(i)]; }
  const T& At(size_t i) const { return buffer[Physical(i)]; }

  // Logical index 0..count; anything else is refused.
  int InsertAt(size_t i, const T& value) {
    const size_t count = Count();
    if (i > count || Full()) return 0;
    if (i == count) {
      PushBack(value);
    } else if (i == 0) {
      head = (head == 0 ? capacity : head) - 1;
      buffer[head] = value;
      empty = 0;
    } else {
      CopyOut(0, i, scratch);
      scratch[i] = value;
      CopyOut(i, count, scratch + i + 1);
      Unwrapped(count + 1);
    }
    return 1;
  }

  // Logical index 0..count-1; anything else is refused.
  int EraseAt(size_t i) {
    const size_t count = Count();
    if (i >= count) return 0;
    if (i == count - 1) {
      tail = (tail == 0 ? capacity : tail) - 1;
      empty = head == tail;
    } else if (i == 0) {
      head = head + 1 == capacity ? 0 : head + 1;
      empty = head == tail;
    } else {
      CopyOut(0, i, scratch);
      CopyOut(i + 1, count, scratch + i);
      Unwrapped(count - 1);
    }
    return 1;
  }

  // A full deque stays unchanged.
  void PushBack(const T& value) {
    if (Full()) return;
    buffer[tail] = value;
    tail = tail + 1 == capacity ? 0 : tail + 1;
    empty = 0;
  }

  // Only on a deque that is not empty.
  T PopBack() {
    tail = (tail == 0 ? capacity : tail) - 1;
    empty = head == tail;
    return buffer[tail];
  }

  void Clear() {
    head = tail = 0;
    empty = 1;
  }

  // Logical index of the element nearest the back that satisfies pred, or
  // Count() when none does.
  template <class Pred>
  size_t FindFromBack(Pred pred) const {
    const size_t count = Count();
    const size_t backPart = head + count > capacity ? head + count - capacity : 0;
    for (size_t p = backPart; p-- > 0;) {
      if (pred(buffer[p])) return p + capacity - head;
    }
    for (size_t p = head + count - backPart; p-- > head;) {
      if (pred(buffer[p])) return p - head;
    }
    return count;
  }

 private:
  void FreeArrays() {
    if (buffer != nullptr) {
      delete[] buffer;
      delete[] scratch;
    }
    buffer = scratch = nullptr;
    capacity = 0;
  }

  // Logical elements [from, to) into out, as at most two straight copies.
  void CopyOut(size_t from, size_t to, T* out) const {
    if (from >= to) return;
    const size_t p = Physical(from);
    const size_t n = to - from;
    const size_t first = std::min(n, capacity - p);
    std::copy(buffer + p, buffer + p + first, out);
    std::copy(buffer, buffer + (n - first), out + first);
  }

  // scratch holds n elements from index 0: make it the ring.
  void Unwrapped(size_t n) {
    std::swap(buffer, scratch);
    head = 0;
    tail = n == capacity ? 0 : n;
    empty = n == 0;
  }
};
