#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grid.h"
#include "gtest/gtest.h"
#include "planner/Planner.h"

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

PlannerSettings Settings(const std::vector<double>& map, int32_t w, int32_t h, int32_t sx, int32_t sy,
                         int32_t gx, int32_t gy, float weight = 0.5f) {
  PlannerSettings s{};
  s.startX = sx;
  s.startY = sy;
  s.goalX = gx;
  s.goalY = gy;
  s.hashBits = 8;
  s.weight = weight;
  s.width = w;
  s.height = h;
  s.map = map.data();
  return s;
}

Cells PathOf(const Planner& p) {
  Cells c;
  for (const Node* n = p.pathHead; n != nullptr; n = n->parent) c.insert(c.begin(), {n->x, n->y});
  return c;
}

TEST(Planner, InitRefusesUnusableSettingsAndKeepsTheEarlierMap) {
  const std::vector<double> ok(16, 1.0), walls(16, 0.0), neg(16, -2.0);
  const std::vector<double> tiny = {1.0, 1.0};
  struct Case {
    const char* what;
    PlannerSettings s;
  };
  std::vector<Case> cases = {
      {"start left", Settings(ok, 4, 4, -1, 0, 3, 3)},
      {"start right", Settings(ok, 4, 4, 4, 0, 3, 3)},
      {"start below", Settings(ok, 4, 4, 0, 4, 3, 3)},
      {"goal above", Settings(ok, 4, 4, 0, 0, 3, -1)},
      {"goal right", Settings(ok, 4, 4, 0, 0, 4, 3)},
      {"start is goal", Settings(ok, 4, 4, 2, 1, 2, 1)},
      {"no height", Settings(ok, 4, 0, 0, 0, 3, 0)},
      {"all walls", Settings(walls, 4, 4, 0, 0, 3, 3)},
      {"all negative", Settings(neg, 4, 4, 0, 0, 3, 3)},
      {"no map", Settings(ok, 4, 4, 0, 0, 3, 3)},
      // Never read: the size is refused first.
      {"beyond the cell limit", Settings(tiny, 5000, 5000, 0, 0, 1, 0)},
      {"cells beyond int32", Settings(tiny, 65536, 65536, 0, 0, 1, 0)},
      {"largest sizes", Settings(tiny, INT32_MAX, INT32_MAX, 0, 0, 1, 0)},
      {"negative pool", Settings(ok, 4, 4, 0, 0, 3, 3)},
      {"negative open list", Settings(ok, 4, 4, 0, 0, 3, 3)},
      {"pool beyond the limit", Settings(ok, 4, 4, 0, 0, 3, 3)},
  };
  cases[9].s.map = nullptr;
  cases[13].s.nodePoolSize = -1;
  cases[14].s.openCapacity = -5;
  cases[15].s.nodePoolSize = static_cast<int32_t>(kPlannerMaxCells + 1);

  for (const Case& c : cases) {
    AStarPlanner p;
    EXPECT_EQ(p.Init(c.s), 0) << c.what;
  }

  // A refusal on the settings changes nothing of an earlier Init.
  AStarPlanner p;
  ASSERT_EQ(p.Init(Settings(ok, 4, 4, 0, 0, 3, 3)), 1);
  const float* map = p.costMap;
  EXPECT_EQ(p.Init(cases[0].s), 0);
  EXPECT_EQ(p.costMap, map);
  EXPECT_EQ(p.settings.width, 4);
  p.Reset();
  p.Search();
  EXPECT_EQ(p.GetPathLength(), 7u);
}

TEST(Planner, CostMapScalesPositiveValuesIntoOneToTwo) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<double> map;
    std::vector<float> costs;
  } cases[] = {
      {{1, 2, 0, -3}, {1.5f, 2.0f, -1.0f, -1.0f}},
      {{4, 1, 3, 4}, {2.0f, 1.25f, 1.75f, 2.0f}},
      {{0.1, 0.3, 1e-50, -0.0}, {0.1f / 0.3f + 1.0f, 2.0f, -1.0f, -1.0f}},
      // No cost for NaN; infinities and values beyond the float range are the dearest.
      {{nan, 1e300, inf, -inf}, {-1.0f, 2.0f, 2.0f, -1.0f}},
  };
  for (const auto& c : cases) {
    AStarPlanner p;
    ASSERT_EQ(p.Init(Settings(c.map, 4, 1, 0, 0, 3, 0)), 1);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.costMap[i], c.costs[i]) << c.map[0] << " cell " << i;
  }
}

TEST(Planner, InitClampsTheWeight) {
  const std::vector<double> map(4, 1.0);
  const struct {
    float asked, kept;
  } cases[] = {{2.5f, 1.0f}, {1.0f, 1.0f}, {0.25f, 0.25f}, {0.0f, 0.0f}, {-3.0f, 0.0f}};
  for (const auto& c : cases) {
    AStarPlanner p;
    ASSERT_EQ(p.Init(Settings(map, 4, 1, 0, 0, 3, 0, c.asked)), 1);
    EXPECT_EQ(p.settings.weight, c.kept) << c.asked;
  }
}

// Routes as text, "x,y x,y ...", start first.
std::string RouteText(const Planner& p) {
  std::string text;
  for (const auto& cell : PathOf(p))
    text += (text.empty() ? "" : " ") + std::to_string(cell.first) + "," + std::to_string(cell.second);
  return text;
}

std::string PlanText(const std::vector<double>& map, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t gx,
                     int32_t gy, float weight, bool diagonal) {
  PlannerSettings s = Settings(map, w, h, sx, sy, gx, gy, weight);
  s.diagonalMoves = diagonal ? 1 : 0;
  AStarPlanner p;
  if (p.Init(s) != 1) return "refused";
  p.Reset();
  p.Search();
  return RouteText(p);
}

// Among routes of equal cost the neighbour order decides: (x-1, y-1),
// (x, y-1), (x+1, y-1), (x+1, y), (x-1, y), (x-1, y+1), (x, y+1), (x+1, y+1),
// the diagonal ones only with diagonal moves. Pinned on an open grid in
// every direction, with straight and with diagonal moves.
TEST(Planner, NeighbourOrderPicksAmongEqualRoutes) {
  const std::vector<double> open(25, 1.0);
  const struct {
    int32_t gx, gy;
    bool diagonal;
    float weight;
    const char* route;
  } cases[] = {
      {0, 0, false, 0.0f, "2,2 2,1 2,0 1,0 0,0"}, {0, 0, false, 0.5f, "2,2 2,1 2,0 1,0 0,0"},
      {4, 0, false, 0.0f, "2,2 2,1 2,0 3,0 4,0"}, {4, 0, false, 0.5f, "2,2 2,1 2,0 3,0 4,0"},
      {0, 4, false, 0.0f, "2,2 1,2 0,2 0,3 0,4"}, {0, 4, false, 0.5f, "2,2 1,2 0,2 0,3 0,4"},
      {4, 4, false, 0.0f, "2,2 3,2 4,2 4,3 4,4"}, {4, 4, false, 0.5f, "2,2 3,2 4,2 4,3 4,4"},
      {4, 3, true, 0.0f, "2,2 3,2 4,3"},          {4, 3, true, 0.5f, "2,2 3,3 4,3"},
      {0, 1, true, 0.0f, "2,2 1,1 0,1"},          {0, 1, true, 0.5f, "2,2 1,1 0,1"},
      {3, 0, true, 0.0f, "2,2 2,1 3,0"},          {3, 0, true, 0.5f, "2,2 3,1 3,0"},
      {1, 4, true, 0.0f, "2,2 1,3 1,4"},          {1, 4, true, 0.5f, "2,2 1,3 1,4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlanText(open, 5, 5, 2, 2, c.gx, c.gy, c.weight, c.diagonal), c.route)
        << "to " << c.gx << "," << c.gy << (c.diagonal ? " diagonal" : "") << " weight " << c.weight;

  // A wall between start and goal: around its left or its right end, around
  // its top or its bottom end, at equal cost.
  const std::vector<double> across = Flatten({{1, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {1, 1, 1, 1, 1}});
  const std::vector<double> upright = Flatten({{1, 1, 1}, {1, 1, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 1}});
  const struct {
    bool acrossWall;
    int32_t sx, sy, gx, gy;
    bool diagonal;
    const char* route;
  } walled[] = {
      {true, 2, 0, 2, 2, false, "2,0 3,0 3,1 3,2 2,2"},  {true, 2, 2, 2, 0, false, "2,2 3,2 3,1 3,0 2,0"},
      {true, 2, 0, 2, 2, true, "2,0 1,1 2,2"},            {false, 0, 2, 2, 2, false, "0,2 0,1 1,1 2,1 2,2"},
      {false, 2, 2, 0, 2, false, "2,2 2,1 1,1 0,1 0,2"}, {false, 0, 2, 2, 2, true, "0,2 1,1 2,2"},
  };
  for (const auto& c : walled)
    for (float weight : {0.0f, 0.5f})
      EXPECT_EQ(c.acrossWall ? PlanText(across, 5, 3, c.sx, c.sy, c.gx, c.gy, weight, c.diagonal)
                             : PlanText(upright, 3, 5, c.sx, c.sy, c.gx, c.gy, weight, c.diagonal),
                c.route)
          << c.sx << "," << c.sy << " to " << c.gx << "," << c.gy << (c.diagonal ? " diagonal" : "")
          << " weight " << weight;
}

// The order key newG + weight (h - newG) decides between cheap detours and
// short routes: pinned for weights across 0 to 1 on a fixed map of mixed
// costs and walls (values 0 to 9 from a seeded generator).
TEST(Planner, OrderKeyBlendsCostAndDistance) {
  std::mt19937 rng(12);
  std::vector<double> map(100);
  for (double& v : map) v = double(rng() % 10);
  map[0] = map[99] = 5;
  const char* kCheapest = "0,0 1,0 2,0 2,1 2,2 2,3 2,4 3,4 4,4 4,5 4,6 5,6 6,6 6,7 6,8 7,8 8,8 9,8 9,9";
  const char* kBetween = "0,0 1,0 2,0 2,1 2,2 2,3 2,4 3,4 4,4 4,5 4,6 4,7 5,7 6,7 6,8 7,8 8,8 9,8 9,9";
  const char* kGreedy = "0,0 1,0 2,0 3,0 4,0 5,0 6,0 7,0 8,0 8,1 9,1 9,2 9,3 9,4 8,4 8,5 8,6 9,6 9,7 9,8 9,9";
  const struct {
    float weight;
    const char* route;
  } cases[] = {{0.0f, kCheapest}, {0.3f, kCheapest}, {0.5f, kCheapest}, {0.6f, kBetween},
               {0.7f, kBetween},  {0.8f, kBetween},  {0.9f, kBetween},  {1.0f, kGreedy}};
  for (const auto& c : cases) EXPECT_EQ(PlanText(map, 10, 10, 0, 0, 9, 9, c.weight, false), c.route) << c.weight;

  // Keys of two routes that differ only in the key's last bit: the key taken
  // in the other, algebraically equal order (weight h + (1 - weight) newG)
  // rounds the other way and goes up first.
  const std::vector<double> close = Flatten({{46, 0, 14, 27, 48, 13}, {44, 0, 49, 33, 50, 23}});
  EXPECT_EQ(PlanText(close, 6, 2, 3, 1, 5, 0, 0.6f, false), "3,1 4,1 5,1 5,0");
}

TEST(Planner, DiagonalStepsCostTheFactorTimesTheCell) {
  const std::vector<double> map(4, 1.0);  // every cell costs 2
  PlannerSettings s = Settings(map, 2, 2, 0, 0, 1, 1);
  s.diagonalMoves = 1;
  s.diagonalCost = 1;
  AStarPlanner p;
  ASSERT_EQ(p.Init(s), 1);
  p.Reset();
  p.Search();
  EXPECT_EQ(PathOf(p), (Cells{{0, 0}, {1, 1}}));
  EXPECT_EQ(p.GetPathCost(), 1.4142137f * 2.0f);

  s.diagonalCost = 0;
  ASSERT_EQ(p.Init(s), 1);
  p.Reset();
  p.Search();
  EXPECT_EQ(p.GetPathCost(), 2.0f);
}

TEST(Planner, RunsAgainAfterClearAndTracksItsState) {
  const std::vector<double> map = Flatten({{1, 1, 1}, {0, 0, 1}, {1, 1, 1}});
  AStarPlanner p;
  ASSERT_EQ(p.Init(Settings(map, 3, 3, 0, 0, 0, 2)), 1);
  EXPECT_EQ(p.idle, 1);
  EXPECT_EQ(p.GetPathCost(), -1.0f);
  EXPECT_EQ(p.GetPathLength(), 0u);
  const Cells expected = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}};
  for (int round = 0; round < 3; ++round) {
    p.Reset();
    EXPECT_EQ(p.idle, 0);
    EXPECT_EQ(p.GetOpenCount(), 1u);
    EXPECT_EQ(p.Search(), 1);
    EXPECT_EQ(p.idle, 1);
    EXPECT_EQ(p.searchCalls, 1);
    EXPECT_EQ(PathOf(p), expected);
    EXPECT_EQ(p.GetPathCost(), 12.0f);
    EXPECT_EQ(p.GetVisitedCount(), 7u);
    p.Clear();
    EXPECT_EQ(p.pool.nextFree, 0u);
    EXPECT_EQ(p.pathHead, nullptr);
  }
  p.FreeCostMap();
  EXPECT_EQ(p.costMap, nullptr);
  EXPECT_EQ(p.settings.width, 0);
}

// Containers smaller than the grid: the search ends without a path, every
// node handed out comes back on Clear, and a full-sized Init plans again.
TEST(Planner, ContainersThatRunOutEndTheSearchWithoutPath) {
  const std::vector<double> map(64, 1.0);
  for (int which = 0; which < 2; ++which) {
    for (int32_t size : {1, 2, 5, 20}) {
      if (which == 1 && size == 20) continue;  // the widest front is smaller
      PlannerSettings s = Settings(map, 8, 8, 0, 0, 7, 7, 0.0f);
      (which == 0 ? s.nodePoolSize : s.openCapacity) = size;
      AStarPlanner p;
      ASSERT_EQ(p.Init(s), 1);
      p.Reset();
      EXPECT_EQ(p.Search(), 1);
      EXPECT_EQ(p.pathHead, nullptr) << which << " " << size;
      EXPECT_EQ(p.idle, 1);
      p.Clear();
      EXPECT_EQ(p.pool.nextFree, 0u);
      ASSERT_EQ(p.Init(Settings(map, 8, 8, 0, 0, 7, 7, 0.0f)), 1);
      p.Reset();
      p.Search();
      EXPECT_EQ(p.GetPathLength(), 15u);
    }
  }
}

// Dijkstra over the planner's own cost map, in double.
double CheapestCost(const Planner& p, bool diagonal) {
  const int32_t w = p.settings.width, h = p.settings.height;
  std::vector<double> best(static_cast<size_t>(w * h), std::numeric_limits<double>::infinity());
  using Item = std::pair<double, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
  const int32_t start = p.settings.startX + p.settings.startY * w;
  best[start] = 0.0;
  q.push({0.0, start});
  while (!q.empty()) {
    auto [d, i] = q.top();
    q.pop();
    if (d > best[i]) continue;
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || (!diagonal && dx != 0 && dy != 0)) continue;
        const int32_t x = i % w + dx, y = i / w + dy;
        if (x < 0 || x >= w || y < 0 || y >= h || p.costMap[x + y * w] < 0) continue;
        const double step = p.costMap[x + y * w] * (dx != 0 && dy != 0 ? 1.4142137 : 1.0);
        if (d + step < best[x + y * w]) {
          best[x + y * w] = d + step;
          q.push({d + step, x + y * w});
        }
      }
    }
  }
  return best[p.settings.goalX + p.settings.goalY * w];
}

// Every node that was expanded (the closed ones but the goal) was relaxed
// towards all its neighbours: no neighbour with a node, closed or open, could
// get a lower g through it.
void ExpectNoShorterStepLeft(Planner& p) {
  const int32_t w = p.settings.width;
  std::vector<const Node*> at(static_cast<size_t>(w * p.settings.height), nullptr);
  std::vector<const Node*> expanded;
  NodeHashIterator it(&p.closed);
  for (Node* n = it.First(); n != nullptr; n = it.Next()) {
    ASSERT_EQ(at[n->x + n->y * w], nullptr) << "two nodes of one cell";
    at[n->x + n->y * w] = n;
    if (n != p.pathHead) expanded.push_back(n);
  }
  for (size_t i = 0; i < p.open.Count(); ++i) {
    const Node* n = p.open.At(i);
    ASSERT_EQ(at[n->x + n->y * w], nullptr) << "two nodes of one cell";
    at[n->x + n->y * w] = n;
  }
  for (const Node* n : expanded) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const bool diagonal = dx != 0 && dy != 0;
        if ((dx == 0 && dy == 0) || (diagonal && !p.settings.diagonalMoves)) continue;
        const int32_t x = n->x + dx, y = n->y + dy;
        if (x < 0 || x >= w || y < 0 || y >= p.settings.height || at[x + y * w] == nullptr) continue;
        const float c = p.costMap[x + y * w];
        const float through = diagonal ? n->g + 1.4142137f * c : n->g + c;
        EXPECT_LE(at[x + y * w]->g, through) << "from " << n->x << "," << n->y << " to " << x << "," << y;
      }
    }
  }
}

// Random maps and weights: every path found is a chain of neighbouring open
// cells from start to goal whose g adds up, a path exists exactly when one is
// found, the ordering by cost alone (and A* without diagonals) finds the
// cheapest, and every node goes back to the pool.
TEST(Planner, RandomMapsGiveSoundRoutes) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 300; ++round) {
    const int32_t w = 2 + static_cast<int32_t>(rng() % 14), h = 1 + static_cast<int32_t>(rng() % 14);
    std::vector<double> map(static_cast<size_t>(w * h));
    for (double& v : map) v = rng() % 10 < 3 ? 0.0 : 1.0 + rng() % 50;
    const bool diagonal = rng() % 2 == 0;
    const float weights[] = {0.0f, 0.5f, 0.8f, 1.0f};
    const float weight = weights[rng() % 4];
    PlannerSettings s = Settings(map, w, h, static_cast<int32_t>(rng() % w), static_cast<int32_t>(rng() % h),
                                 static_cast<int32_t>(rng() % w), static_cast<int32_t>(rng() % h), weight);
    s.diagonalMoves = s.diagonalCost = diagonal;
    s.hashBits = static_cast<int32_t>(rng() % 10);
    AStarPlanner p;
    if (s.startX == s.goalX && s.startY == s.goalY) continue;
    if (!p.Init(s)) continue;  // a map of walls only
    p.Reset();
    p.Search();
    const double cheapest = CheapestCost(p, diagonal);
    SCOPED_TRACE(testing::Message() << "round " << round << " weight " << weight << " diagonal " << diagonal);
    ASSERT_EQ(p.pathHead != nullptr, std::isfinite(cheapest));
    if (p.pathHead != nullptr) {
      const Cells path = PathOf(p);
      ASSERT_EQ(path.front(), std::make_pair(s.startX, s.startY));
      ASSERT_EQ(path.back(), std::make_pair(s.goalX, s.goalY));
      double sum = 0.0;
      for (size_t i = 1; i < path.size(); ++i) {
        const int32_t dx = std::abs(path[i].first - path[i - 1].first);
        const int32_t dy = std::abs(path[i].second - path[i - 1].second);
        ASSERT_TRUE(dx <= 1 && dy <= 1 && dx + dy >= 1 && (diagonal || dx + dy == 1));
        const float c = p.costMap[path[i].first + path[i].second * w];
        ASSERT_GT(c, 1.0f);
        sum += c * (dx + dy == 2 ? 1.4142137 : 1.0);
      }
      EXPECT_NEAR(p.GetPathCost(), sum, sum * 1e-5);
      if (weight == 0.0f || (weight == 0.5f && !diagonal)) {
        EXPECT_NEAR(p.GetPathCost(), cheapest, cheapest * 1e-5);
      }
    }
    ExpectNoShorterStepLeft(p);
    p.Clear();
    ASSERT_EQ(p.pool.nextFree, 0u);
  }
}

}  // namespace
