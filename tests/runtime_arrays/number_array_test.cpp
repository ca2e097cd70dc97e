/*
 * Checks NumberArray, the array of doubles, through a table of Dim cases followed by single tests
 * of storage, Redim, copy, move, assignment, DimSize and the error ends. Capacity is the next
 * multiple of 8 above the element count; capacities up to 16 use inline storage and larger ones a
 * heap block, which a later Dim keeps whenever the new count fits. Element (i0, i1, i2, i3) sits
 * at i0 + i1·stride1 + i2·stride2 + i3·stride3, each stride being the product of the sizes before
 * it. Dim zeroes the whole storage, while Redim carries over the values whose indices exist in
 * both shapes.
 */
#include "runtime/NumberArray.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

#include "gtest/gtest.h"
#include "runtime_arrays/fatal_error.h"

namespace {

// One table row: the four sizes passed to Dim, followed by the expected sizes, dimCount, strides,
// capacity and storage kind.
struct DimCase {
  double d0, d1, d2, d3;
  int dim0, dim1, dim2, dim3;
  int dimCount;
  int stride1, stride2, stride3;
  int capacity;
  bool inlineStorage;
};

// GoogleTest finds this overload for the parameter type, so a failing row is named by its Dim
// call.
void PrintTo(const DimCase& c, std::ostream* os) {
  *os << "Dim(" << c.d0 << ", " << c.d1 << ", " << c.d2 << ", " << c.d3 << ")";
}

class NumberArrayDim : public ::testing::TestWithParam<DimCase> {};

TEST_P(NumberArrayDim, SetsSizesStridesAndCapacity) {
  const DimCase& c = GetParam();
  NumberArray a;
  a.Dim(c.d0, c.d1, c.d2, c.d3);
  EXPECT_EQ(a.dim0, c.dim0);
  EXPECT_EQ(a.dim1, c.dim1);
  EXPECT_EQ(a.dim2, c.dim2);
  EXPECT_EQ(a.dim3, c.dim3);
  EXPECT_EQ(a.dimCount, c.dimCount);
  EXPECT_EQ(a.stride1, c.stride1);
  EXPECT_EQ(a.stride2, c.stride2);
  EXPECT_EQ(a.stride3, c.stride3);
  EXPECT_EQ(a.capacity, c.capacity);
  EXPECT_EQ(a.UsesInline(), c.inlineStorage);
  // Every slot up to capacity must be zero, including those beyond the element count.
  for (int i = 0; i < a.capacity; ++i) EXPECT_EQ(a.data[i], 0.0) << i;
}

// Rows worth tracing: Dim(8) gives 16, still inline, but Dim(16) gives 24 on the heap; Dim(5, 0,
// 3) has stride2 = 5 × 0 = 0 yet counts 5 × 3 = 15 elements, giving 16; Dim(2, 3, 4, 5) counts
// 120, giving 128.
INSTANTIATE_TEST_SUITE_P(Table, NumberArrayDim,
                         ::testing::Values(
                             // d0 below 1 leaves no elements on inline storage of 8.
                             DimCase{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, true},
                             DimCase{0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, true},
                             DimCase{-3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, true},
                             // Capacity is the next multiple of 8 above the count.
                             DimCase{7, 0, 0, 0, 7, 0, 0, 0, 1, 7, 0, 0, 8, true},
                             DimCase{8, 0, 0, 0, 8, 0, 0, 0, 1, 8, 0, 0, 16, true},
                             DimCase{15, 0, 0, 0, 15, 0, 0, 0, 1, 15, 0, 0, 16, true},
                             DimCase{16, 0, 0, 0, 16, 0, 0, 0, 1, 16, 0, 0, 24, false},
                             DimCase{3, 4, 0, 0, 3, 4, 0, 0, 2, 3, 12, 0, 16, true},
                             // A fractional size counts as in use but stores 0.
                             DimCase{5, 0.5, 0, 0, 5, 0, 0, 0, 2, 5, 0, 0, 8, true},
                             DimCase{5, 0, 3, 0, 5, 0, 3, 0, 3, 5, 0, 0, 16, true},
                             // The count follows the product of the doubles: 2.5 x 2.5 = 6.
                             DimCase{2.5, 2.5, 0, 0, 2, 2, 0, 0, 2, 2, 4, 0, 8, true},
                             DimCase{2, 3, 4, 5, 2, 3, 4, 5, 4, 2, 6, 24, 128, false},
                             // A negative size stays negative (every index of it is out of bounds).
                             DimCase{4, -2, 0, 0, 4, -2, 0, 0, 2, 4, -8, 0, 8, true}));

// A new array has no storage at all; only Dim(0) or later gives it the inline block of 8.
TEST(NumberArray, NewArrayHasNoStorage) {
  NumberArray a;
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.dim0, 0);
  EXPECT_EQ(a.dimCount, 0);
}

// Traced: 10 fits inline in 16; 20 needs 24 on the heap; 5 keeps that block; 40 needs 48; Dim(0)
// returns to inline 8; 16 needs 24 again on the heap.
TEST(NumberArray, StorageMovesBetweenInlineAndHeap) {
  NumberArray a;
  a.Dim(10);
  EXPECT_TRUE(a.UsesInline());
  a.Dim(20);  // inline -> heap
  EXPECT_FALSE(a.UsesInline());
  EXPECT_EQ(a.capacity, 24);
  const double* block = a.data;
  a.Dim(5);  // fits: keeps the heap block and its capacity
  EXPECT_EQ(a.data, block);
  EXPECT_EQ(a.capacity, 24);
  a.Dim(40);  // larger heap block
  EXPECT_EQ(a.capacity, 48);
  EXPECT_FALSE(a.UsesInline());
  a.Dim(0);  // only d0 below 1 returns to inline storage
  EXPECT_TRUE(a.UsesInline());
  EXPECT_EQ(a.capacity, 8);
  a.Dim(16);
  EXPECT_FALSE(a.UsesInline());
  EXPECT_EQ(a.capacity, 24);
}

TEST(NumberArray, SmallerDimKeepsBlockAndClearsAllOfIt) {
  NumberArray a;
  a.Dim(39);
  // 39 elements round up to a capacity of 40, leaving one slot beyond the count.
  ASSERT_EQ(a.capacity, 40);
  for (int i = 0; i < 39; ++i) a.At(i) = i + 1;
  a.data[39] = 99;  // beyond the count, still part of the storage
  a.Dim(2);
  EXPECT_EQ(a.capacity, 40);
  EXPECT_EQ(a.dim0, 2);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(a.data[i], 0.0) << i;
}

TEST(NumberArray, ElementAddressing) {
  NumberArray a;
  a.Dim(3, 4);
  // With stride1 = 3, (2, 3) maps to 2 + 9 = 11 and (1, 2) to 1 + 6 = 7.
  EXPECT_EQ(&a.At(2, 3), a.data + 11);
  EXPECT_EQ(&a.At(1, 2), a.data + 7);
  NumberArray b;
  b.Dim(5, 0, 3);
  // stride2 is 0 here, so every i2 lands on the same element 4.
  for (int i2 = 0; i2 < 3; ++i2) EXPECT_EQ(&b.At(4, 0, i2), b.data + 4);
  NumberArray c;
  c.Dim(2, 3, 4, 5);
  EXPECT_EQ(&c.At(1, 2, 3, 4), c.data + 1 + 2 * 2 + 3 * 6 + 4 * 24);
  // The offset is 1 + 4 + 18 + 96 = 119, which equals 128 - 8 - 1.
  EXPECT_EQ(&c.At(1, 2, 3, 4), c.data + c.capacity - 8 - 1);  // the last of 120
}

TEST(NumberArray, InitFromList) {
  NumberArray a;
  const double values[] = {1, 2, 3};
  a.InitFromList(3, values);
  EXPECT_EQ(a.dim0, 3);
  EXPECT_EQ(a.dimCount, 1);
  EXPECT_EQ(a.At(0), 1);
  EXPECT_EQ(a.At(1), 2);
  EXPECT_EQ(a.At(2), 3);
  // A list of 0 values leaves no dimension in use.
  a.InitFromList(0, values);
  EXPECT_EQ(a.dim0, 0);
  EXPECT_EQ(a.dimCount, 0);
}

TEST(NumberArray, RedimTwoToOneKeepsFirstColumn) {
  NumberArray a;
  a.Dim(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) a.At(i, j) = 10 * i + j + 1;
  a.Redim(5);
  EXPECT_EQ(a.dim0, 5);
  EXPECT_EQ(a.dim1, 0);
  EXPECT_EQ(a.dimCount, 1);
  const double expected[] = {1, 11, 21, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.At(i), expected[i]) << i;
}

TEST(NumberArray, RedimOneToTwoFillsFirstColumn) {
  NumberArray a;
  a.Dim(5);
  for (int i = 0; i < 5; ++i) a.At(i) = i + 1;
  // Values 1 to 3 land in column 0; 4 and 5 have no place in the 3 × 2 shape and are dropped.
  a.Redim(3, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.At(i, 0), i + 1);
    EXPECT_EQ(a.At(i, 1), 0.0);
  }
}

TEST(NumberArray, RedimAcrossStorageKinds) {
  struct Case {
    double from, to;
    bool inlineAfter;
  };
  const Case cases[] = {
      {10, 12, true},   // inline -> inline
      {10, 30, false},  // inline -> heap
      {30, 40, false},  // heap -> larger heap (block taken over)
      {30, 5, false},   // new one inline: assigned into the old heap block, which stays
  };
  for (const Case& c : cases) {
    NumberArray a;
    a.Dim(c.from);
    for (int i = 0; i < a.dim0; ++i) a.At(i) = i + 0.5;
    a.Redim(c.to);
    EXPECT_EQ(a.dim0, static_cast<int>(c.to));
    EXPECT_EQ(a.UsesInline(), c.inlineAfter) << c.from << " -> " << c.to;
    // The first from elements keep i + 0.5, and any slot added by the growth reads 0.
    for (int i = 0; i < a.dim0; ++i) EXPECT_EQ(a.At(i), i < c.from ? i + 0.5 : 0.0) << i;
  }
}

TEST(NumberArray, RedimToZeroLeavesEmptyInline) {
  NumberArray a;
  a.Dim(30);
  a.Redim(0);
  EXPECT_EQ(a.dim0, 0);
  EXPECT_EQ(a.dimCount, 0);
  EXPECT_TRUE(a.UsesInline());
  NumberArray never;
  // Redim on a never-dimensioned array sizes it as Dim would.
  never.Redim(4);
  EXPECT_EQ(never.dim0, 4);
}

TEST(NumberArray, RedimStopsAtAZeroExtent) {
  // Old (2, 0, 3): dimension 1 unused, so only (i0, 0, 0) is carried over;
  // the new shape spreads dimension 2 and must not get copies there.
  NumberArray a;
  a.Dim(2, 0, 3);
  a.At(1, 0, 0) = 5;
  a.Redim(2, 2, 3);
  EXPECT_EQ(a.At(1, 0, 0), 5);
  EXPECT_EQ(a.At(1, 0, 1), 0);
  EXPECT_EQ(a.At(1, 0, 2), 0);
}

TEST(NumberArray, AssignmentCopiesSizesAndElements) {
  NumberArray source;
  source.Dim(3, 4);
  for (int i = 0; i < 12; ++i) source.data[i] = i;
  NumberArray target;
  // The 3 × 4 source needs 16, which fits in the target's 40, so the target keeps its block and
  // copies into it.
  target.Dim(39);  // capacity 40, kept
  target = source;
  EXPECT_EQ(target.dim0, 3);
  EXPECT_EQ(target.dim1, 4);
  EXPECT_EQ(target.capacity, 40);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(target.data[i], i);
  EXPECT_NE(target.data, source.data);

  NumberArray never;
  // Assigning an array with no storage leaves the target on inline storage of 8 with nothing in
  // use, as after Dim(0).
  target = never;
  EXPECT_EQ(target.dim0, 0);
  EXPECT_TRUE(target.UsesInline());
  EXPECT_EQ(target.capacity, 8);
}

TEST(NumberArray, SelfAssignmentChangesNothing) {
  NumberArray a;
  a.Dim(20);
  a.At(19) = 7;
  NumberArray& alias = a;
  a = alias;
  EXPECT_EQ(a.dim0, 20);
  EXPECT_EQ(a.At(19), 7);
}

TEST(NumberArray, CopiesAndMovesOwnTheirStorage) {
  NumberArray inlineArray;
  inlineArray.Dim(4);
  inlineArray.At(3) = 3;
  NumberArray heapArray;
  heapArray.Dim(20);
  heapArray.At(19) = 19;

  // Copies of both storage kinds keep their values; the heap copy gets a block of its own.
  NumberArray copy(inlineArray);
  EXPECT_TRUE(copy.UsesInline());
  EXPECT_EQ(copy.At(3), 3);
  NumberArray heapCopy(heapArray);
  EXPECT_NE(heapCopy.data, heapArray.data);
  EXPECT_EQ(heapCopy.At(19), 19);

  NumberArray moved(std::move(copy));
  EXPECT_TRUE(moved.UsesInline());
  EXPECT_EQ(moved.At(3), 3);
  const double* block = heapCopy.data;
  // Moving a heap array takes its block and leaves the source's data null.
  NumberArray movedHeap(std::move(heapCopy));
  EXPECT_EQ(movedHeap.data, block);
  EXPECT_EQ(heapCopy.data, nullptr);

  NumberArray empty;
  NumberArray emptyCopy(empty);
  EXPECT_EQ(emptyCopy.data, nullptr);
}

TEST(NumberArray, DimSize) {
  NumberArray a;
  a.Dim(2, 3, 4, 5);
  // The dimension number is truncated (1.9 reads as dimension 1, size 3); numbers outside 0 to 3
  // give 0.
  const std::pair<double, double> table[] = {{0, 2}, {1.9, 3}, {2, 4}, {3, 5}, {4, 0}, {-1, 0}, {1e12, 0}};
  for (const auto& row : table) EXPECT_EQ(a.DimSize(row.first), row.second) << row.first;
}

using NumberArrayDeathTest = ::testing::Test;

TEST_F(NumberArrayDeathTest, BadIndexEndsWithError9) {
  NumberArray a;
  EXPECT_ENDS_WITH_ERROR(a.At(0), 9);  // never dimensioned
  a.Dim(3, 4);
  EXPECT_ENDS_WITH_ERROR(a.At(-1, 0), 9);
  EXPECT_ENDS_WITH_ERROR(a.At(3, 0), 9);
  EXPECT_ENDS_WITH_ERROR(a.At(0, 4), 9);
  EXPECT_ENDS_WITH_ERROR(a.At(0, 0, 1), 9);  // dimension of size 0: only index 0
  NumberArray empty;
  empty.Dim(0);
  EXPECT_ENDS_WITH_ERROR(empty.At(0), 9);
  NumberArray negative;
  // With a size of -2, no index of the second dimension is valid, not even 0.
  negative.Dim(4, -2);
  EXPECT_ENDS_WITH_ERROR(negative.At(0, 0), 9);
}

TEST_F(NumberArrayDeathTest, UnusableSizesEndWithError7) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  NumberArray a;
  EXPECT_ENDS_WITH_ERROR(a.Dim(nan), 7);
  EXPECT_ENDS_WITH_ERROR(a.Dim(4, nan), 7);
  EXPECT_ENDS_WITH_ERROR(a.Dim(inf), 7);
  // 65536 × 65536 is 2^32, one more than fits in 32 bits even unsigned; 2147483647 fits as a
  // count, but its next multiple of 8 does not; and 1e10 is refused as a size even though 0 × 1e10
  // counts no elements.
  EXPECT_ENDS_WITH_ERROR(a.Dim(65536, 65536), 7);  // count beyond int32
  EXPECT_ENDS_WITH_ERROR(a.Dim(2147483647), 7);    // capacity beyond int32
  EXPECT_ENDS_WITH_ERROR(a.Dim(0, 1e10), 7);       // size beyond int32
  EXPECT_ENDS_WITH_ERROR(a.Redim(nan), 7);
}

}  // namespace
