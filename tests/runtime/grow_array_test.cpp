#include "runtime/GrowArray.h"

#include <gtest/gtest.h>

#include <new>
#include <utility>

#include "runtime/RuntimeString.h"

TEST(GrowArray, StartsWithoutBlock) {
  GrowArray<int> a;
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.growStep, 128);
  EXPECT_EQ(a.minCapacity, 512);
  a.Reserve(0);  // 0 is not below a capacity of 0
  EXPECT_NE(a.data, nullptr);
  EXPECT_EQ(a.capacity, 512);
}

TEST(GrowArray, CapacityWhileAppending) {
  struct Case {
    int32_t growStep, minCapacity;
    int appends;
    int32_t capacity;
  };
  const Case cases[] = {
      {128, 512, 1, 512},   {128, 512, 511, 512}, {128, 512, 512, 512}, {128, 512, 513, 640},
      {128, 512, 639, 640}, {128, 512, 640, 768}, {128, 512, 768, 896}, {16, 8, 1, 8},
      {16, 8, 8, 8},        {16, 8, 9, 16},       {16, 8, 16, 32},      {16, 8, 32, 48},
  };
  for (const Case& c : cases) {
    GrowArray<int> a;
    a.growStep = c.growStep;
    a.minCapacity = c.minCapacity;
    for (int i = 0; i < c.appends; ++i) a.Append(i);
    EXPECT_EQ(a.capacity, c.capacity) << c.growStep << "/" << c.minCapacity << " after " << c.appends;
    ASSERT_EQ(a.count, c.appends);
    for (int i = 0; i < c.appends; ++i) ASSERT_EQ(a.data[i], i);
  }
}

TEST(GrowArray, FillingTheLastSlotMovesToANewBlock) {
  GrowArray<int> a;
  for (int i = 0; i < 511; ++i) a.Append(i);
  int* before = a.data;
  a.Append(511);  // n reaches minCapacity: a new block of the same size
  EXPECT_EQ(a.capacity, 512);
  EXPECT_NE(a.data, before);
  EXPECT_EQ(a.data[511], 511);
}

TEST(GrowArray, ReserveRule) {
  GrowArray<int> a;
  a.Reserve(1000);
  EXPECT_EQ(a.capacity, 1024);
  a.Reserve(1023);
  EXPECT_EQ(a.capacity, 1024);
  a.Reserve(1024);
  EXPECT_EQ(a.capacity, 1152);
  EXPECT_EQ(a.count, 0);
}

TEST(GrowArray, GeometricReserveAddsHalfTheCapacity) {
  struct Case {
    int32_t capacity, n, grown;  // before, asked, after
  };
  const Case cases[] = {
      {0, 0, 512},     {0, 512, 512},    {0, 513, 514},     {512, 511, 512},    {512, 512, 512},
      {512, 513, 768}, {768, 768, 1152}, {768, 2000, 2001}, {2000, 1999, 2000},
  };
  for (const Case& c : cases) {
    GrowArray<char> a;
    if (c.capacity > 0) a.ReserveExact(c.capacity - 1);
    ASSERT_EQ(a.capacity, c.capacity);
    a.ReserveGeometric(c.n);
    EXPECT_EQ(a.capacity, c.grown) << c.capacity << " asked " << c.n;
  }
}

// A growth hands the storage of elements that own storage over to the new
// block: nothing is copied, and what pointed into an element still does.
TEST(GrowArray, GrowthMovesElementsThatOwnStorage) {
  GrowArray<GrowArray<int>> lists;
  lists.Reserve(0);
  lists.count = 3;
  for (int i = 0; i < 40; ++i) lists.data[1].Append(i);
  lists.data[1].growStep = 16;
  const int* stored = lists.data[1].data;
  lists.Reserve(600);
  EXPECT_EQ(lists.data[1].data, stored);
  EXPECT_EQ(lists.data[1].count, 40);
  EXPECT_EQ(lists.data[1].data[39], 39);
  EXPECT_EQ(lists.data[1].growStep, 128);  // as a copy would have it: the new element's own
  EXPECT_EQ(lists.data[2].data, nullptr);

  GrowArray<int> taken;
  taken = std::move(lists.data[1]);
  EXPECT_EQ(taken.data, stored);
  EXPECT_EQ(lists.data[1].data, nullptr);
  EXPECT_EQ(lists.data[1].count, 0);
  EXPECT_EQ(lists.data[1].capacity, 0);
}

TEST(GrowArray, AssignmentKeepsTargetGrowthValues) {
  GrowArray<int> source;
  for (int i = 0; i < 700; ++i) source.Append(i * 3);
  GrowArray<int> target;
  target = source;
  EXPECT_EQ(target.capacity, 701);  // exactly the copy and one more, not by the growth rule
  EXPECT_EQ(target.count, 700);
  EXPECT_EQ(target.data[699], 699 * 3);

  GrowArray<int> small;
  small.growStep = 16;
  small.minCapacity = 8;
  small = source;
  EXPECT_EQ(small.growStep, 16);
  EXPECT_EQ(small.capacity, 701);
}

TEST(GrowArray, ElementsWithConstructorsAndClear) {
  GrowArray<RuntimeString> names;
  names.Append(RuntimeString("alpha"));
  names.Append(RuntimeString("beta"));
  for (int i = 0; i < 600; ++i) names.Append(names.data[0]);  // appending its own element across growths
  EXPECT_STREQ(names.data[1].CStr(), "beta");
  EXPECT_STREQ(names.data[601].CStr(), "alpha");
  ASSERT_EQ(names.capacity, 640);
  EXPECT_EQ(names.data[620].Length(), 0u);  // constructed, unused
  names.Clear();
  EXPECT_EQ(names.data, nullptr);
  EXPECT_EQ(names.capacity, 0);
  EXPECT_EQ(names.count, 0);

  GrowArray<int> noBlock;
  noBlock.count = 3;  // users set count directly
  noBlock.Clear();
  EXPECT_EQ(noBlock.count, 0);
}

TEST(GrowArrayDeathTest, CapacityBeyondInt32EndsLikeAFailedAllocation) {
  GrowArray<char> a;
  // Thrown as std::bad_alloc with the array unchanged; uncaught, it ends the
  // program.
  EXPECT_THROW(a.Reserve(INT32_MAX), std::bad_alloc);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_DEATH([&]() noexcept { a.Reserve(INT32_MAX); }(), "");
  a.growStep = 16;
  a.minCapacity = 8;
  EXPECT_DEATH([&]() noexcept { a.Reserve(INT32_MAX - 8); }(), "");
}
