/*
 * Turns the route command's arguments into planner settings, runs one search and writes the route
 * into result. Coordinates are saturated to 32-bit integers. Only four-way moves are allowed. The
 * node pool and open list are sized to the grid, and the hash bits come from RouteHashBits.
 */
#include "planner/PlannerCommands.h"

#include "planner/Planner.h"
#include "runtime/Convert.h"
#include "runtime/NumberArray.h"

int32_t RouteHashBits(int32_t width, int32_t height) {
  int32_t bits = 8;
  while (bits < 24 && (int64_t{1} << bits) < int64_t{width} * height) bits += 2;
  return bits;
}

double PLANROUTE(NumberArray& map, NumberArray& result, double weight, double x1, double y1, double x2,
                 double y2) {
  PlannerSettings s{};
  s.startX = SaturateToInt(x1);
  s.startY = SaturateToInt(y1);
  s.goalX = SaturateToInt(x2);
  s.goalY = SaturateToInt(y2);
  s.diagonalCost = 1;
  s.diagonalMoves = 0;
  s.nodePoolSize = 0;
  s.openCapacity = 0;
  s.hashBits = RouteHashBits(map.dim0, map.dim1);
  s.width = map.dim0;
  s.height = map.dim1;
  s.map = map.data;
  // NaN counts as not below 1.
  s.weight = !(weight < 1.0) ? 1.0f : weight < 0.0 ? 0.0f : static_cast<float>(weight);

  AStarPlanner planner;
  if (!planner.Init(s)) return 0.0;
  planner.Reset();
  planner.Search();
  if (planner.pathHead == nullptr) {
    result.Dim(0.0);
    return 0.0;
  }
  const int32_t n = static_cast<int32_t>(planner.GetPathLength());
  result.Dim(n, 2.0);
  // The parent chain runs from the goal back to the start, so rows are filled from the last one
  // down, which puts the start in row 0.
  int32_t row = n - 1;
  for (const Node* node = planner.pathHead; node != nullptr; node = node->parent, --row) {
    result.At(row, 0) = node->x;
    result.At(row, 1) = node->y;
  }
  planner.Clear();
  return result.dim0;
}
