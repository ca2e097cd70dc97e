// Sizes, strides and storage need of one dimensioning, and the element bounds
// test, shared by NumberArray and DimArray<T> (they follow the same rules).
#pragma once
#include <cstdint>

struct ArrayShape {
  int32_t stride1, stride2, stride3;
  int32_t dim0, dim1, dim2, dim3;
  int32_t dimCount;
  int32_t count;     // elements the sizes ask for
  int32_t capacity;  // count / step * step + step
  bool fresh;        // first size below 1: storage is replaced whatever the capacity
};

// Ends the program through the error number (never returns).
[[noreturn]] void ArrayFatal(int errorNumber);

// Error 7 for NaN sizes and for counts, sizes or capacities beyond int32.
ArrayShape ComputeArrayShape(double d0, double d1, double d2, double d3, int32_t step);

// Storage position of element (i0, i1, i2, i3) of an array with NumberArray's
// fields; error 9 for a negative index, an array without storage, an index not
// below a size in use, or an index other than 0 into a dimension of size 0.
template <class A>
inline int32_t ArrayOffset(const A& a, int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
  if ((i0 | i1 | i2 | i3) < 0 || a.data == nullptr || i0 >= a.dim0 ||
      (a.dim1 != 0 ? i1 >= a.dim1 : i1 != 0) || (a.dim2 != 0 ? i2 >= a.dim2 : i2 != 0) ||
      (a.dim3 != 0 ? i3 >= a.dim3 : i3 != 0)) {
    ArrayFatal(9);
  }
  return i0 + i1 * a.stride1 + i2 * a.stride2 + i3 * a.stride3;
}

// Copies sizes, strides and dimension count of a shape into an array.
template <class A>
inline void ApplyArrayShape(A& a, const ArrayShape& s) {
  a.stride1 = s.stride1;
  a.stride2 = s.stride2;
  a.stride3 = s.stride3;
  a.dim0 = s.dim0;
  a.dim1 = s.dim1;
  a.dim2 = s.dim2;
  a.dim3 = s.dim3;
  a.dimCount = s.dimCount;
}

// The copy extent of one dimension for Redim: the smaller of the two sizes.
inline int32_t RedimExtent(int32_t newSize, int32_t oldSize) {
  return newSize <= oldSize ? newSize : oldSize;
}

// Visits every index that fits both shapes, i0 outermost and i3 innermost. An
// extent of 0 stops the descent (only index 0 at that depth and below); a
// negative extent visits nothing at its depth.
template <class A, class F>
inline void ForEachKeptIndex(const A& oldA, const A& newA, F&& copy) {
  const int32_t c0 = RedimExtent(newA.dim0, oldA.dim0);
  const int32_t c1 = RedimExtent(newA.dim1, oldA.dim1);
  const int32_t c2 = RedimExtent(newA.dim2, oldA.dim2);
  const int32_t c3 = RedimExtent(newA.dim3, oldA.dim3);
  if (oldA.dimCount <= 0 || c0 <= 0) return;
  for (int32_t i0 = 0; i0 < c0; ++i0) {
    if (c1 == 0) {
      copy(i0, 0, 0, 0);
      continue;
    }
    for (int32_t i1 = 0; i1 < c1; ++i1) {
      if (c2 == 0) {
        copy(i0, i1, 0, 0);
        continue;
      }
      for (int32_t i2 = 0; i2 < c2; ++i2) {
        if (c3 == 0) {
          copy(i0, i1, i2, 0);
          continue;
        }
        for (int32_t i3 = 0; i3 < c3; ++i3) copy(i0, i1, i2, i3);
      }
    }
  }
}
