#include "runtime/RuntimeString.h"

#include <cstdlib>
#include <cstring>

namespace {
// CStr's answer for an empty text; distinct from the shared buffer.
const char kEmptyText[1] = {0};
}  // namespace

RuntimeString::RuntimeString(const char* s) : RuntimeString() {
  uint32_t n = static_cast<uint32_t>(strlen(s));
  Reserve(n);
  memcpy(data, s, n);
  data[n] = 0;
  length = n;
}

RuntimeString::RuntimeString(const RuntimeString& other) : RuntimeString() {
  uint32_t n = other.length;
  Reserve(n);
  // Counted copy: stops at a 0 byte and pads the rest of the count with 0.
  strncpy(data, other.data, n);
  data[n] = 0;
  length = n;
}

RuntimeString::~RuntimeString() {
  if (data && data != sharedEmptyBuffer) delete[] data;
  data = nullptr;
  capacity = 0;
  length = 0;
}

void RuntimeString::Reserve(uint32_t n) {
  if (capacity > n) return;
  // No multiple of 512 above n fits the capacity field: a request no
  // allocation can satisfy ends the program like a failed one.
  if (n >= 0xFFFFFE00u) abort();
  uint32_t newCapacity = (n & ~511u) + 512u;
  char* block = new char[newCapacity];
  if (data == sharedEmptyBuffer || data == nullptr) {
    block[0] = 0;
  } else {
    // Copies up to and including the first 0 byte, never past the old block.
    size_t used = strnlen(data, capacity);
    memcpy(block, data, used);
    block[used < newCapacity ? used : newCapacity - 1] = 0;
    delete[] data;
  }
  data = block;
  capacity = newCapacity;
}

RuntimeString& RuntimeString::operator=(const RuntimeString& other) {
  if (this == &other) return *this;
  uint32_t n = other.length;
  length = n;
  Reserve(n);
  strncpy(data, other.data, n);
  data[n] = 0;
  return *this;
}

RuntimeString& RuntimeString::operator=(const char* s) {
  uint32_t n = static_cast<uint32_t>(strlen(s));
  // s may point into this string's own buffer: measure before reserving and
  // move (not copy) the bytes.
  if (s >= data && data != sharedEmptyBuffer && s < data + capacity) {
    memmove(data, s, n);
    data[n] = 0;
    length = n;
    return *this;
  }
  length = n;
  Reserve(n);
  memcpy(data, s, n);
  data[n] = 0;
  return *this;
}

RuntimeString& RuntimeString::operator+=(const char* s) {
  uint32_t add = static_cast<uint32_t>(strlen(s));
  if (s >= data && data != sharedEmptyBuffer && s < data + capacity) {
    RuntimeString copy(s);  // s lives in the block a growth would free
    return *this += copy.data;
  }
  uint32_t end = static_cast<uint32_t>(strnlen(data, capacity ? capacity : 1));
  length = end + add;
  Reserve(length);
  memcpy(data + end, s, add);
  data[length] = 0;
  return *this;
}

RuntimeString& RuntimeString::operator+=(const RuntimeString& other) {
  AppendCounted(other.data, other.length);
  return *this;
}

void RuntimeString::AppendCounted(const char* src, uint32_t count) {
  uint32_t old = length;
  if (src >= data && data != sharedEmptyBuffer && src < data + capacity) {
    // Appending (part of) itself: the growth below would free src.
    RuntimeString copy;
    copy.Reserve(count);
    strncpy(copy.data, src, count);
    copy.data[count] = 0;
    copy.length = count;
    AppendCounted(copy.data, count);
    return;
  }
  length = old + count;
  Reserve(length);
  strncpy(data + old, src, count);
  data[length] = 0;
}

const char* RuntimeString::CStr() const { return length ? data : kEmptyText; }

char* RuntimeString::GetBuffer(uint32_t n) {
  Reserve(n);
  return data;
}

RuntimeString& RuntimeString::UpdateLength() {
  length = 0;
  if (capacity == 0 || data[0] == 0) return *this;
  length = static_cast<uint32_t>(strnlen(data, capacity));
  return *this;
}

RuntimeString& RuntimeString::Truncate(uint32_t pos) {
  data[pos] = 0;
  return UpdateLength();
}

void RuntimeString::AssignExact(const char* s) {
  uint32_t n = static_cast<uint32_t>(strlen(s));
  char* block = new char[n + 1];
  memcpy(block, s, n + 1);  // before the release: s may be our own text
  if (data && data != sharedEmptyBuffer) delete[] data;
  data = block;
  length = n;
  capacity = n + 1;
}

int RuntimeString::CharAt(int i) const { return length ? static_cast<unsigned char>(data[i]) : 0; }

RuntimeString& RuntimeString::SetCharAt(int i, unsigned char c) {
  data[i] = static_cast<char>(c);
  return *this;
}

int RuntimeString::Compare(const char* s) const { return strcmp(data, s); }
