/*
 * Checks DimArray, the array container for non-number element types. The tests cover capacity
 * rounding per element type, in-place resets by Dim, element keeping by Redim, one-dimensional
 * Append, copy, move and assignment, and the error numbers for bad indices, sizes and appends.
 * Named and Board dimension their own member arrays in their constructors, so the tests can see
 * whether each reset or grown element is built again. Several tests draw the value being stored
 * from storage that the target array itself owns, where resetting or growing the target could
 * destroy the source first.
 */
#include "runtime/DimArray.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>
#include <utility>

#include "gtest/gtest.h"
#include "runtime/NumberArray.h"
#include "runtime/RuntimeString.h"
#include "runtime_arrays/fatal_error.h"

namespace {

struct Plain {
  double x, y;
  int kind;
};

// A record with a string and a member array of plain records, dimensioned by
// its constructor.
struct Named {
  RuntimeString name;
  double score = 0;
  DimArray<Plain> parts;
  // Each time an element is built, it gets three parts again;
  // RecordsWithStringsSurviveDimRedimAndAppend relies on this after reset and growth.
  Named() { parts.Dim(3); }
};

// A large record with NumberArray members: the capacity step is 8.
struct Board {
  double number = 0;
  NumberArray tiles, food, order;
  DimArray<Plain> entities;
  // Four member arrays of fixed sizes let the tests tell whether a Board was rebuilt or carried
  // over.
  Board() {
    tiles.Dim(187);
    food.Dim(187);
    order.Dim(187);
    entities.Dim(20);
  }
};

}  // namespace

// The specialization must appear before any DimArray<Board> is instantiated; it makes Board's
// capacity the next multiple of 8 above the count, so Dim(7) gives 8, Dim(8) gives 16 and Dim(64)
// gives 72.
template <>
struct DimArrayStep<Board> {
  static constexpr int32_t value = 8;
};

namespace {

// Reads indices 0 to dim0 - 1 through At, so it gives the one-dimensional view of the array.
std::vector<std::string> Texts(const DimArray<RuntimeString>& a) {
  std::vector<std::string> out;
  for (int i = 0; i < a.dim0; ++i) out.emplace_back(a.At(i).CStr());
  return out;
}

// Sizes the array with Dim first, then assigns each C string into its slot.
DimArray<RuntimeString> Strings(std::initializer_list<const char*> texts) {
  DimArray<RuntimeString> a;
  a.Dim(static_cast<double>(texts.size()));
  int i = 0;
  for (const char* t : texts) a.At(i++) = t;
  return a;
}

TEST(DimArray, CapacityTable) {
  struct Case {
    double count;
    int stringCapacity, boardCapacity;
  };
  // RuntimeString capacity is the next multiple of 64 above the count (63 gives 64, 64 gives 128);
  // a count of 0 still gets a full step for both types.
  const Case table[] = {{0, 64, 8},   {1, 64, 8},   {7, 64, 8},    {8, 64, 16},
                        {15, 64, 16}, {63, 64, 64}, {64, 128, 72}, {127, 128, 128}};
  for (const Case& c : table) {
    DimArray<RuntimeString> strings;
    strings.Dim(c.count);
    EXPECT_EQ(strings.capacity, c.stringCapacity) << c.count;
    DimArray<Board> boards;
    boards.Dim(c.count);
    EXPECT_EQ(boards.capacity, c.boardCapacity) << c.count;
  }
}

TEST(DimArray, DimToZeroStillGetsABlock) {
  DimArray<RuntimeString> a;
  EXPECT_EQ(a.data, nullptr);
  a.Dim(0);
  ASSERT_NE(a.data, nullptr);
  EXPECT_EQ(a.capacity, 64);
  EXPECT_EQ(a.dim0, 0);
  EXPECT_EQ(a.dimCount, 0);
  // Even with no elements in use, all 64 slots of the block exist as empty strings.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(a.data[i].Length(), 0u);
}

TEST(DimArray, SizesAndStridesFollowNumberArray) {
  DimArray<int> a;
  a.Dim(3, 4);
  EXPECT_EQ(a.dimCount, 2);
  // stride1 is dim0 (3) and stride2 is 3 × 4 = 12, so At(2, 3) is at 2 + 3 × 3 = 11.
  EXPECT_EQ(a.stride1, 3);
  EXPECT_EQ(a.stride2, 12);
  EXPECT_EQ(&a.At(2, 3), a.data + 11);
  // A fractional size truncates to 0 but still counts toward dimCount.
  a.Dim(5, 0.5);
  EXPECT_EQ(a.dim1, 0);
  EXPECT_EQ(a.dimCount, 2);
}

TEST(DimArray, SmallerDimResetsInPlace) {
  DimArray<RuntimeString> a;
  a.Dim(64);
  ASSERT_EQ(a.capacity, 128);
  for (int i = 0; i < 64; ++i) a.At(i) = "x";
  const RuntimeString* block = a.data;
  // Ten fits in the existing capacity of 128, so the block is reused; the loop then checks that
  // all 64 written slots were cleared, not just the first ten.
  a.Dim(10);
  EXPECT_EQ(a.data, block);
  EXPECT_EQ(a.capacity, 128);
  EXPECT_EQ(a.dim0, 10);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(a.data[i].Length(), 0u) << i;
}

TEST(DimArray, RedimKeepsStringsThatFit) {
  DimArray<RuntimeString> a = Strings({"a", "b", "c"});
  // Growing appends empty strings, and shrinking drops the tail.
  a.Redim(5);
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "b", "c", "", ""}));
  a.Redim(2);
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "b"}));
}

TEST(DimArray, RedimTwoToOneKeepsFirstColumn) {
  DimArray<RuntimeString> a;
  // Element (i, j) is stored at i + 2j, so column 0 is elements 0 and 1, and those are the ones a
  // one-dimensional Redim keeps.
  a.Dim(2, 2);
  a.At(0, 0) = "00";
  a.At(1, 0) = "10";
  a.At(0, 1) = "01";
  a.At(1, 1) = "11";
  a.Redim(3);
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"00", "10", ""}));
}

TEST(DimArray, DimNullsPointersWithoutReleasingTheirBlocks) {
  char blocks[3][4];
  DimArray<char*> a;
  a.Dim(3);
  // The pointers target local buffers: Dim must set each slot to null and never release what it
  // pointed to, both when it moves to a new block and when it resets in place.
  for (int i = 0; i < 3; ++i) a.At(i) = blocks[i];
  a.Dim(100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.At(i), nullptr);
  a.Dim(3);
  for (int i = 0; i < 3; ++i) a.At(i) = blocks[i];
  a.Dim(2);  // reset in place
  EXPECT_EQ(a.At(0), nullptr);
  EXPECT_EQ(a.At(1), nullptr);
}

TEST(DimArray, AppendGrowsOneDimensionalArrays) {
  DimArray<RuntimeString> a;
  a.Append("first");
  EXPECT_EQ(a.dim0, 1);
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"first"}));
  for (int i = 0; i < 70; ++i) a.Append(RuntimeString(i));
  EXPECT_EQ(a.dim0, 71);
  // With 71 elements, the count exceeds 64, so the capacity reaches 128; index 70 holds "69"
  // because "first" took index 0.
  EXPECT_EQ(a.capacity, 128);
  EXPECT_STREQ(a.At(70).CStr(), "69");

  DimArray<double> spread;
  spread.Dim(3, 0, 2);  // dimension 1 unused: still appendable
  spread.At(2) = 5;
  spread.Append(7);
  EXPECT_EQ(spread.dim0, 4);
  // After the append the array is one-dimensional, with the unused extents dropped.
  EXPECT_EQ(spread.dim2, 0);
  EXPECT_EQ(spread.dimCount, 1);
  EXPECT_EQ(spread.At(2), 5);
  EXPECT_EQ(spread.At(3), 7);
}

TEST(DimArray, AppendOfOwnElementCopiesItFirst) {
  DimArray<RuntimeString> a = Strings({"a", "b", "c"});
  a.Append(a.At(1));  // the growth frees the block the argument lives in
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "b", "c", "b"}));
  // An element is assigned from another element of the same block.
  a.At(0) = a.At(3);
  EXPECT_STREQ(a.At(0).CStr(), "b");
}

TEST(DimArray, AssignmentTakesSizesAndKeepsLargerBlock) {
  DimArray<RuntimeString> source = Strings({"x", "", "z"});
  DimArray<RuntimeString> target;
  target.Dim(100);
  // The target takes the source's sizes but keeps its own 128 block because 3 fits; the strings
  // are copied, so later changes to the source do not reach the target.
  target = source;
  EXPECT_EQ(target.dim0, 3);
  EXPECT_EQ(target.capacity, 128);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"x", "", "z"}));
  source.At(0) = "changed";
  EXPECT_STREQ(target.At(0).CStr(), "x");

  DimArray<RuntimeString>& alias = target;
  target = alias;
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"x", "", "z"}));

  // The copy gets its own block, and the move leaves the moved-from array with no block at all.
  DimArray<RuntimeString> copy(target);
  EXPECT_EQ(Texts(copy), Texts(target));
  EXPECT_NE(copy.data, target.data);
  DimArray<RuntimeString> moved(std::move(copy));
  EXPECT_EQ(Texts(moved), Texts(target));
  EXPECT_EQ(copy.data, nullptr);
}

// Node holds a DimArray of its own type while still incomplete, so DimArray's definition must not
// need T to be complete.
struct Node {
  RuntimeString name;
  DimArray<Node> children;
};

TEST(DimArray, AssignmentFromAMemberOfOwnElement) {
  // The source lives one or two levels down in storage the target owns, which
  // the target's Dim resets or frees.
  for (int depth : {1, 2}) {
    for (double size : {1.0, 100.0}) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " size " << size);
      DimArray<Node> root;
      root.Dim(size);
      root.At(0).name = "top";
      DimArray<Node>* source = &root;
      for (int level = 0; level < depth; ++level) {
        source->At(0).children.Dim(size);
        source = &source->At(0).children;
      }
      source->Dim(2);
      source->At(1).name = "deep";
      // source->Dim(2) emptied element 0 of the source, so the expected result is an empty name
      // followed by "deep"; this holds only if the source is read before root's storage is reset
      // or freed.
      root = *source;
      ASSERT_EQ(root.dim0, 2);
      EXPECT_EQ(root.At(0).name.Length(), 0u);
      EXPECT_STREQ(root.At(1).name.CStr(), "deep");
    }
  }
}

TEST(DimArray, AppendOfARecordOwnedDeeperDown) {
  // The value lives in a block that an element of the array owns: growing
  // the array frees it.
  DimArray<Node> root;
  root.Dim(1);
  root.At(0).children.Dim(1);
  root.At(0).children.At(0).name = "grandchild";
  // After the growth, the grandchild is still in place inside element 0, so the value was copied
  // rather than taken from its slot.
  root.Append(root.At(0).children.At(0));
  ASSERT_EQ(root.dim0, 2);
  EXPECT_STREQ(root.At(1).name.CStr(), "grandchild");
  EXPECT_STREQ(root.At(0).children.At(0).name.CStr(), "grandchild");
}

TEST(DimArray, RecordsWithMemberArraysAreDimensionedAgain) {
  DimArray<Board> boards;
  boards.Dim(3);
  EXPECT_EQ(boards.capacity, 8);
  // The loop runs up to capacity, not dim0: every record in the block is constructed, including
  // the five beyond the count.
  for (int i = 0; i < boards.capacity; ++i) {
    EXPECT_EQ(boards.data[i].tiles.dim0, 187);
    EXPECT_EQ(boards.data[i].entities.dim0, 20);
  }
  boards.At(0).tiles.Redim(2);
  boards.At(0).tiles.At(1) = 4;
  boards.At(1).entities.Dim(1);
  boards.Dim(5);  // reset in place: the constructor's sizes come back
  EXPECT_EQ(boards.capacity, 8);
  EXPECT_EQ(boards.At(0).tiles.dim0, 187);
  EXPECT_EQ(boards.At(0).tiles.At(1), 0);
  EXPECT_EQ(boards.At(1).entities.dim0, 20);

  boards.At(2).number = 9;
  boards.At(2).food.At(186) = 3;
  boards.At(2).entities.At(19).kind = 2;
  // Redim(10) moves to a block of 16; records 3 to 9 are new and carry the constructor sizes.
  boards.Redim(10);  // fresh block of 16; kept records copied member by member
  EXPECT_EQ(boards.capacity, 16);
  EXPECT_EQ(boards.At(2).number, 9);
  EXPECT_EQ(boards.At(2).food.At(186), 3);
  EXPECT_EQ(boards.At(2).entities.At(19).kind, 2);
  EXPECT_EQ(boards.At(9).tiles.dim0, 187);
  EXPECT_EQ(boards.At(9).entities.dim0, 20);
}

TEST(DimArray, RecordsWithStringsSurviveDimRedimAndAppend) {
  DimArray<Named> list;
  list.Dim(2);
  list.At(0).name = "zero";
  list.At(0).parts.At(2).x = 1.5;
  for (int i = 0; i < 80; ++i) {
    Named n;
    n.name = RuntimeString(i);
    // Each appended record has 1 to 5 parts: i = 79 gives 79 % 5 + 1 = 5, which is checked at
    // index 81.
    n.parts.Redim(i % 5 + 1);
    list.Append(n);
  }
  EXPECT_EQ(list.dim0, 82);
  EXPECT_STREQ(list.At(0).name.CStr(), "zero");
  EXPECT_EQ(list.At(0).parts.At(2).x, 1.5);
  EXPECT_STREQ(list.At(81).name.CStr(), "79");
  EXPECT_EQ(list.At(81).parts.dim0, 5);
  list.Append(list.At(0));
  EXPECT_STREQ(list.At(82).name.CStr(), "zero");
  list.Redim(4, 2);
  EXPECT_STREQ(list.At(0, 0).name.CStr(), "zero");
  EXPECT_EQ(list.At(0, 1).name.Length(), 0u);
  // Element (3, 1) is new after Redim(4, 2), so its parts come from the constructor.
  EXPECT_EQ(list.At(3, 1).parts.dim0, 3);
  list.Dim(1);
  EXPECT_EQ(list.At(0).name.Length(), 0u);
  // Dim(1) resets in place: the name is cleared, while the parts go back to the constructor's
  // three.
  EXPECT_EQ(list.At(0).parts.dim0, 3);
}

using DimArrayDeathTest = ::testing::Test;

TEST_F(DimArrayDeathTest, BadIndexEndsWithError9) {
  DimArray<RuntimeString> a;
  EXPECT_ENDS_WITH_ERROR(a.At(0), 9);
  a.Dim(0);
  // A block from Dim(0) still allows no index, even with all four indices at 0.
  EXPECT_ENDS_WITH_ERROR(a.At(0, 0, 0, 0), 9);
  a.Dim(3, 2);
  EXPECT_ENDS_WITH_ERROR(a.At(3, 0), 9);
  EXPECT_ENDS_WITH_ERROR(a.At(0, 2), 9);
  // Unused dimensions accept only index 0, so index 1 in the third position fails.
  EXPECT_ENDS_WITH_ERROR(a.At(0, 0, 1), 9);
  EXPECT_ENDS_WITH_ERROR(a.At(0, -1), 9);
}

TEST_F(DimArrayDeathTest, AppendToTwoDimensionsEndsWithError8) {
  DimArray<RuntimeString> a;
  a.Dim(3, 2);
  // Append accepts only arrays with a single dimension in use; a 3 × 2 array ends with error 8
  // instead.
  EXPECT_ENDS_WITH_ERROR(a.Append("x"), 8);
}

TEST_F(DimArrayDeathTest, UnusableSizesEndWithError7) {
  DimArray<RuntimeString> a;
  EXPECT_ENDS_WITH_ERROR(a.Dim(std::nan("")), 7);
  // 3 × 1e12 elements cannot be counted, and both negative infinity and a NaN size are refused.
  EXPECT_ENDS_WITH_ERROR(a.Dim(3, 1e12), 7);
  EXPECT_ENDS_WITH_ERROR(a.Dim(-std::numeric_limits<double>::infinity(), -1e12), 7);
}

}  // namespace
