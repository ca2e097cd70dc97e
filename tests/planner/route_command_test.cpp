/*
 * Tests PLANROUTE, which reads a grid from the map array and start and goal coordinates, then
 * writes the route into the result as rows of (x, y) and returns the number of cells in it. Each
 * case table runs through one loop, and every call starts from a sentinel result. A refused call
 * must leave that sentinel as it was, a search with no route must empty it, and a found route must
 * replace it with a two-column array. The last test checks RouteHashBits, which sizes the closed
 * set's hash table from the grid's cell count.
 */
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "grid.h"
#include "gtest/gtest.h"
#include "planner/PlannerCommands.h"

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

// Turns each row of the result into an (x, y) pair so a route compares with a Cells table in one
// step.
Cells RouteOf(const NumberArray& r) {
  Cells c;
  for (int32_t i = 0; i < r.dim0; ++i) c.push_back({int32_t(r.At(i, 0)), int32_t(r.At(i, 1))});
  return c;
}

// A one-dimensional, three-value array that PLANROUTE has no reason to write. ExpectSentinel
// checks its shape and values, so any rewrite of the result shows up.
NumberArray Sentinel() {
  NumberArray r;
  r.Dim(3);
  r.At(0) = 11;
  r.At(1) = 22;
  r.At(2) = 33;
  return r;
}

void ExpectSentinel(const NumberArray& r) {
  ASSERT_EQ(r.dim0, 3);
  EXPECT_EQ(r.dim1, 0);
  EXPECT_EQ(r.At(0), 11);
  EXPECT_EQ(r.At(2), 33);
}

TEST(PlanRoute, RefusedSettingsLeaveTheResultAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  NumberArray flat;  // one dimension: no height
  flat.Dim(4);
  flat.At(0) = flat.At(1) = flat.At(2) = flat.At(3) = 1;
  NumberArray empty;
  const NumberArray open3 = MakeMap({{1, 1, 1}, {1, 1, 1}});
  const NumberArray walls = MakeMap({{0, -1, 0}, {0, 0, -5}});
  const struct {
    const char* what;
    const NumberArray& map;
    double x1, y1, x2, y2;
  } cases[] = {
      {"start is goal", open3, 1, 1, 1, 1},
      {"start is goal after truncation", open3, 1.9, 0.2, 1, 0},
      {"goal 3.9 on a grid 3 wide", open3, 0, 0, 3.9, 0},
      {"start -1", open3, -1, 0, 2, 1},
      {"goal row outside", open3, 0, 0, 2, 2},
      {"NaN start is cell 0, the goal", open3, nan, 0, 0, 0},
      {"no positive cell", walls, 0, 0, 2, 1},
      {"one-dimensional map", flat, 0, 0, 3, 0},
      {"map without storage", empty, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    NumberArray result = Sentinel();
    // The cases hold const references, but PLANROUTE takes a mutable map because the map and the
    // result may be one array.
    EXPECT_EQ(PLANROUTE(const_cast<NumberArray&>(c.map), result, 0.5, c.x1, c.y1, c.x2, c.y2), 0.0) << c.what;
    ExpectSentinel(result);
  }
}

const Rows kDetour = {{1, 1, 1, 1, 1, 1, 1},   // cheap: 1.25 a step
                      {1, 4, 4, 4, 4, 4, 1}};  // dear: 2 a step
const Cells kDetourRoute = {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {6, 1}};
const Cells kStraightRoute = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};

TEST(PlanRoute, ReturnsTheRouteCellByCell) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    Rows map;
    double weight, x1, y1, x2, y2;
    Cells route;
  } cases[] = {
      {"one row", {{5, 5, 5, 5}}, 0.5, 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"start -0.7 is cell 0", {{5, 5, 5, 5}}, 0.5, -0.7, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"backwards", {{5, 5, 5, 5}}, 0.5, 3, 0, 0.9, 0, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
      {"maze",
       {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 0, 0}},
       0.5,
       0,
       0,
       0,
       3,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 3}}},
      // Equal f: the node put into the open list first is expanded first,
      // and the right neighbour is put in before the one below.
      {"ties", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0.5, 0, 0, 2, 2, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
      {"ties upwards",
       {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
       0.5,
       2,
       2,
       0,
       0,
       {{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {"blocked start", {{0, 1, 1}, {1, 0, 1}}, 0.5, 0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
      // 10 through cheap cells against 11.25 straight.
      {"detour wins", kDetour, 0.5, 0, 1, 6, 1, kDetourRoute},
      {"straight wins", {{1, 1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 2, 2, 1}}, 0.5, 0, 1, 6, 1, kStraightRoute},
      // The greedy order heads for the goal; cost alone finds the detour.
      {"weight 0", kDetour, 0.0, 0, 1, 6, 1, kDetourRoute},
      {"weight -3 acts as 0", kDetour, -3.0, 0, 1, 6, 1, kDetourRoute},
      {"weight 1", kDetour, 1.0, 0, 1, 6, 1, kStraightRoute},
      {"weight 2.5 acts as 1", kDetour, 2.5, 0, 1, 6, 1, kStraightRoute},
      {"weight NaN acts as 1", kDetour, nan, 0, 1, 6, 1, kStraightRoute},
  };
  for (const auto& c : cases) {
    NumberArray map = MakeMap(c.map);
    NumberArray result = Sentinel();
    // The count includes both the start and the goal, so a four-cell row gives 4.
    const double n = PLANROUTE(map, result, c.weight, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(n, double(c.route.size())) << c.what;
    EXPECT_EQ(result.dim1, 2) << c.what;
    EXPECT_EQ(RouteOf(result), c.route) << c.what;
  }
}

// Unlike a refusal, a search that finds no route clears the result completely. In "start walled
// in", cell (1,1) is open but is reached from the start only diagonally, so the empty result also
// shows that diagonal steps are never taken.
TEST(PlanRoute, NoRouteEmptiesTheResult) {
  const struct {
    const char* what;
    Rows map;
  } cases[] = {
      {"goal walled in", {{1, 1, 1, 0, 1}, {1, 1, 0, 5, 0}, {1, 1, 1, 0, 1}}},
      {"goal cell blocked", {{1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}}},
      {"start walled in", {{1, 0, 1, 1, 1}, {0, 1, 1, 3, 1}, {1, 1, 1, 1, 1}}},
  };
  for (const auto& c : cases) {
    NumberArray map = MakeMap(c.map);
    NumberArray result = Sentinel();
    EXPECT_EQ(PLANROUTE(map, result, 0.5, 0, 0, 3, 1), 0.0) << c.what;
    EXPECT_EQ(result.dim0, 0) << c.what;
    EXPECT_EQ(result.dimCount, 0) << c.what;
  }
}

// The route overwrites the map it was planned on: (0,0) to (1,1) around the 0 cell gives 3 cells.
TEST(PlanRoute, MapAndResultMayBeTheSameArray) {
  NumberArray a = MakeMap({{1, 1}, {0, 1}});
  EXPECT_EQ(PLANROUTE(a, a, 0.5, 0, 0, 1, 1), 3.0);
  EXPECT_EQ(RouteOf(a), (Cells{{0, 0}, {1, 0}, {1, 1}}));
}

}  // namespace

namespace {

// The closed set gets a bucket for every cell of the grid (even bits, 8 to
// 24): a fixed 256 would make every lookup walk a chain that grows with it.
TEST(PlanRoute, HashBucketsGrowWithTheGrid) {
  // Bits are the smallest even count whose power of two holds every cell, kept between 8 and 24.
  // For example, 17 x 16 = 272 is more than 2^8, so it takes 10, and 2^16 x 2^15 = 2^31 stops at
  // 24.
  const struct {
    int32_t width, height, bits;
  } cases[] = {{1, 1, 8},     {16, 16, 8},     {17, 16, 10},      {1024, 1024, 20},
               {1000, 1000, 20}, {1, 1 << 20, 20}, {4096, 4096, 24}, {1 << 16, 1 << 15, 24}};
  for (const auto& c : cases)
    EXPECT_EQ(RouteHashBits(c.width, c.height), c.bits) << c.width << " x " << c.height;
}

}  // namespace
