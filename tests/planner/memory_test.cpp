// The planner when memory runs out, counted and failed on purpose by
// replacing operator new.
#include <vector>

#include "AllocationCounter.h"
#include "grid.h"
#include "gtest/gtest.h"
#include "planner/Planner.h"

namespace {

PlannerSettings Open4x4(const std::vector<double>& map) {
  PlannerSettings s{};
  s.goalX = s.goalY = 3;
  s.hashBits = 8;
  s.weight = 0.5f;
  s.width = s.height = 4;
  s.map = map.data();
  return s;
}

// A planner set up again after a search that was not cleared: whichever of
// the new Init's allocations fails, the open list and the closed set hold no
// node of the old pool, and the planner can be set up and searched again.
TEST(PlannerMemory, InitAfterASearchEmptiesBothSetsFirst) {
  const std::vector<double> map(16, 1.0);
  int failures = 0;
  for (uint64_t n = 1;; ++n) {
    AStarPlanner p;
    ASSERT_EQ(p.Init(Open4x4(map)), 1);
    p.Reset();
    p.Search();
    ASSERT_NE(p.pathHead, nullptr);
    ASSERT_GT(p.GetVisitedCount(), 0u);
    int result;
    {
      allocation_counter::FailScope fail(n);
      result = p.Init(Open4x4(map));
    }
    EXPECT_EQ(p.GetVisitedCount(), 0u) << n;
    EXPECT_EQ(p.GetOpenCount(), 0u) << n;
    if (result == 1) break;
    ++failures;
    ASSERT_LT(n, 1000u);
    // Set up again with memory to spare, it plans as before.
    ASSERT_EQ(p.Init(Open4x4(map)), 1);
    p.Reset();
    p.Search();
    EXPECT_EQ(p.GetPathLength(), 7u);
    p.Clear();
  }
  EXPECT_GE(failures, 2);
}

}  // namespace
