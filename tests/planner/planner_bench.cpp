// The route command against a plain binary-heap A* written here, on maps
// with 30 % walls and random costs (fixed seed), from the top-left corner to
// the reachable cell nearest the opposite corner. Both must find routes of
// the same cost and cell count. And the command alone on a large open grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

#include "planner/PlannerCommands.h"
#include "runtime/NumberArray.h"

namespace {

struct Scene {
  int32_t size;
  int32_t goalX = 0, goalY = 0;
  NumberArray map;
  std::vector<float> costs;  // as the planner derives them; -1 for walls
};

Scene MakeScene(int32_t size, uint32_t seed) {
  Scene s;
  s.size = size;
  std::mt19937 rng(seed);
  s.map.Dim(size, size);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      s.map.At(x, y) = rng() % 100 < 30 ? 0.0 : 1.0 + rng() % 1000;
    }
  }
  s.map.At(0, 0) = s.map.At(1, 0) = s.map.At(0, 1) = 500.0;
  float max = 0.0f;
  for (int32_t i = 0; i < size * size; ++i) max = std::max(max, static_cast<float>(s.map.data[i]));
  for (int32_t i = 0; i < size * size; ++i) {
    const float v = static_cast<float>(s.map.data[i]);
    s.costs.push_back(v > 0.0f ? v / max + 1.0f : -1.0f);
  }
  // The goal: of the cells reachable from the start, the one with the
  // largest x + y.
  std::vector<int32_t> stack = {0};
  std::vector<char> seen(s.costs.size(), 0);
  seen[0] = 1;
  while (!stack.empty()) {
    const int32_t c = stack.back(), x = c % size, y = c / size;
    stack.pop_back();
    if (x + y > s.goalX + s.goalY) s.goalX = x, s.goalY = y;
    const int32_t next[4][2] = {{x, y - 1}, {x + 1, y}, {x - 1, y}, {x, y + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[0] >= size || n[1] < 0 || n[1] >= size) continue;
      const int32_t nc = n[0] + n[1] * size;
      if (seen[nc] || s.costs[nc] < 0.0f) continue;
      seen[nc] = 1;
      stack.push_back(nc);
    }
  }
  return s;
}

struct HeapRoute {
  float cost = -1.0f;
  int32_t cells = 0;
};

// Textbook A*: binary heap ordered by g + h, lazy deletion of stale entries.
HeapRoute HeapAStar(const Scene& s, std::vector<float>& g, std::vector<int32_t>& parent) {
  const int32_t n = s.size, gx = s.goalX, gy = s.goalY, goal = gx + gy * n;
  std::fill(g.begin(), g.end(), INFINITY);
  struct Item {
    float f;
    int32_t cell;
    bool operator<(const Item& o) const { return f > o.f; }
  };
  std::priority_queue<Item> open;
  g[0] = 0.0f;
  parent[0] = -1;
  open.push({0.0f, 0});
  static const int32_t kDx[4] = {0, 1, -1, 0}, kDy[4] = {-1, 0, 0, 1};
  while (!open.empty()) {
    const Item top = open.top();
    open.pop();
    const int32_t c = top.cell, x = c % n, y = c / n;
    if (top.f > g[c] + static_cast<float>(std::abs(gx - x) + std::abs(gy - y))) continue;  // stale
    if (c == goal) {
      HeapRoute r;
      r.cost = g[c];
      for (int32_t i = c; i >= 0; i = parent[i]) ++r.cells;
      return r;
    }
    for (int k = 0; k < 4; ++k) {
      const int32_t nx = x + kDx[k], ny = y + kDy[k];
      if (nx < 0 || nx >= n || ny < 0 || ny >= n) continue;
      const int32_t nc = nx + ny * n;
      if (s.costs[nc] < 0.0f) continue;
      const float ng = g[c] + s.costs[nc];
      if (ng < g[nc]) {
        g[nc] = ng;
        parent[nc] = c;
        open.push({ng + static_cast<float>(std::abs(gx - nx) + std::abs(gy - ny)), nc});
      }
    }
  }
  return HeapRoute{};
}

// The first seed whose start is not shut in a small pocket.
Scene CrossingScene(int32_t size) {
  for (uint32_t seed = 7;; ++seed) {
    Scene s = MakeScene(size, seed);
    if (s.goalX + s.goalY >= size * 3 / 2) return s;
  }
}

Scene& SceneOf(int32_t size) {
  static Scene s64 = CrossingScene(64), s256 = CrossingScene(256);
  return size == 64 ? s64 : s256;
}

// Cost of a route the command returned, summed as the planner sums it.
float RouteCost(const Scene& s, const NumberArray& route) {
  float sum = 0.0f;
  for (int32_t i = 1; i < route.dim0; ++i) {
    sum += s.costs[static_cast<int32_t>(route.At(i, 0)) + static_cast<int32_t>(route.At(i, 1)) * s.size];
  }
  return sum;
}

// Runs both once and compares; false (with a message) on a difference.
bool SameRoute(benchmark::State& state, Scene& s) {
  std::vector<float> g(static_cast<size_t>(s.size * s.size));
  std::vector<int32_t> parent(g.size());
  const HeapRoute ref = HeapAStar(s, g, parent);
  NumberArray route;
  const double n = PLANROUTE(s.map, route, 0.5, 0, 0, s.goalX, s.goalY);
  if (ref.cells == 0 || n != ref.cells || std::fabs(RouteCost(s, route) - ref.cost) > ref.cost * 1e-5f) {
    char text[160];
    std::snprintf(text, sizeof text, "routes differ: command %g cells cost %g, heap A* %d cells cost %g", n,
                  RouteCost(s, route), ref.cells, ref.cost);
    state.SkipWithError(text);
    return false;
  }
  state.counters["cells"] = n;
  return true;
}

void BM_PlanRoute(benchmark::State& state) {
  Scene& s = SceneOf(static_cast<int32_t>(state.range(0)));
  if (!SameRoute(state, s)) return;
  NumberArray route;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PLANROUTE(s.map, route, 0.5, 0, 0, s.goalX, s.goalY));
  }
}
BENCHMARK(BM_PlanRoute)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_HeapAStar(benchmark::State& state) {
  Scene& s = SceneOf(static_cast<int32_t>(state.range(0)));
  if (!SameRoute(state, s)) return;
  std::vector<float> g(static_cast<size_t>(s.size * s.size));
  std::vector<int32_t> parent(g.size());
  for (auto _ : state) benchmark::DoNotOptimize(HeapAStar(s, g, parent).cost);
}
BENCHMARK(BM_HeapAStar)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// An open 1024 x 1024 grid of equal cells, corner to corner: the search
// visits nearly every cell, so the closed set holds about a million nodes.
void BM_PlanRouteOpen1024(benchmark::State& state) {
  const int32_t size = 1024;
  NumberArray map;
  map.Dim(size, size);
  for (int32_t i = 0; i < size * size; ++i) map.data[i] = 1.0;
  NumberArray route;
  for (auto _ : state) {
    const double cells = PLANROUTE(map, route, 0.5, 0, 0, size - 1, size - 1);
    if (cells != 2 * size - 1) state.SkipWithError("no straight-length route");
  }
}
BENCHMARK(BM_PlanRouteOpen1024)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
