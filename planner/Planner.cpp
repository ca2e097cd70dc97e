#include "planner/Planner.h"

#include <cfloat>
#include <cstdlib>
#include <new>

namespace {

constexpr double kFloatMax = FLT_MAX;

// A grid size, or a pool or list size of which 0 means the grid size; 0 for
// a size that is negative or too large.
size_t CheckedSize(int32_t requested, size_t cells) {
  if (requested < 0) return 0;
  const size_t n = requested == 0 ? cells : static_cast<size_t>(requested);
  return n <= kPlannerMaxCells ? n : 0;
}

}  // namespace

Planner::~Planner() {
  Planner::Clear();
  delete[] costMap;
}

void Planner::FreeCostMap() {
  if (costMap == nullptr) return;
  delete[] costMap;
  costMap = nullptr;
  settings = PlannerSettings{};
  searchCalls = 0;
  pathHead = nullptr;
}

int Planner::Init(const PlannerSettings& s) {
  if (s.startX < 0 || s.startX >= s.width || s.startY < 0 || s.startY >= s.height || s.goalX < 0 ||
      s.goalX >= s.width || s.goalY < 0 || s.goalY >= s.height ||
      (s.startX == s.goalX && s.startY == s.goalY) || s.map == nullptr) {
    return 0;
  }
  // Sizes in size_t, all checked before anything is freed or allocated.
  const size_t cells = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
  const size_t poolSize = CheckedSize(s.nodePoolSize, cells);
  const size_t openSize = CheckedSize(s.openCapacity, cells);
  if (cells > kPlannerMaxCells || poolSize == 0 || openSize == 0) return 0;

  // The nodes of an earlier search go back before the pool is rebuilt: the
  // open list and the closed set must not point into a freed pool.
  Planner::Clear();
  FreeCostMap();
  costMap = new (std::nothrow) float[cells];
  if (costMap == nullptr) return 0;
  float max = 0.0f;
  for (size_t i = 0; i < cells; ++i) {
    const double d = s.map[i];
    // NaN is no cost (blocked); beyond the float range is the dearest float.
    float v = d > 0.0 ? (d > kFloatMax ? FLT_MAX : static_cast<float>(d)) : kBlocked;
    if (v <= 0.0f) v = kBlocked;  // too small for a float
    if (v > max) max = v;
    costMap[i] = v;
  }
  if (max <= 0.0f) return 0;
  for (size_t i = 0; i < cells; ++i) {
    if (costMap[i] > 0.0f) costMap[i] = costMap[i] / max + 1.0f;
  }

  if (!pool.Init(poolSize) || !open.Resize(openSize) || !closed.Resize(s.hashBits)) return 0;

  settings = s;
  pathHead = nullptr;
  if (settings.weight < 0.0f) settings.weight = 0.0f;
  if (settings.weight > 1.0f) settings.weight = 1.0f;
  idle = 1;
  searchCalls = 0;
  return 1;
}

void Planner::Reset() {
  pathHead = nullptr;
  idle = 0;
  searchCalls = 0;
}

void Planner::Clear() {
  for (size_t i = 0, n = open.Count(); i < n; ++i) {
    if (open.At(i) != nullptr) pool.Release();
  }
  closed.ReleaseAll(pool);
  open.Clear();
  idle = 1;
  pathHead = nullptr;
}

size_t Planner::GetPathLength() const {
  size_t n = 0;
  for (const Node* node = pathHead; node != nullptr; node = node->parent) ++n;
  return n;
}

void AStarPlanner::Reset() {
  Planner::Reset();
  Node* start = pool.Allocate();
  if (start == nullptr) return;  // nothing to search from: no path
  start->parent = nullptr;
  start->x = settings.startX;
  start->y = settings.startY;
  start->g = 0.0f;
  start->f = 0.0f;  // never compared: the start is alone in the open list
  open.PushBack(start);
}

bool AStarPlanner::PutOpen(Node* node) {
  size_t lo = 0, hi = open.Count();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (node->f < open.At(mid)->f) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return open.InsertAt(lo, node) != 0;
}

int AStarPlanner::GiveUp(Node* expanded) {
  // Every node handed out must stay in a container so that Clear rewinds
  // the pool to its start.
  closed.Insert(expanded);
  pathHead = nullptr;
  idle = 1;
  return 1;
}

int AStarPlanner::Search() {
  ++searchCalls;
  const float diagonalFactor = settings.diagonalCost ? 1.4142137f : 1.0f;
  const int32_t width = settings.width, height = settings.height;
  const int32_t goalX = settings.goalX, goalY = settings.goalY;
  const float weight = settings.weight;
  static const int32_t kSteps[8][3] = {
      // dx, dy, diagonal
      {-1, -1, 1}, {0, -1, 0}, {1, -1, 1}, {1, 0, 0}, {-1, 0, 0}, {-1, 1, 1}, {0, 1, 0}, {1, 1, 1}};

  while (!open.empty) {
    Node* node = open.PopBack();
    if (node->x == goalX && node->y == goalY) {
      closed.Insert(node);
      pathHead = node;
      idle = 1;
      return 1;
    }
    for (const auto& step : kSteps) {
      const bool diagonal = step[2] != 0;
      if (diagonal && !settings.diagonalMoves) continue;
      const int32_t nx = node->x + step[0], ny = node->y + step[1];
      if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
      const float cost =
          costMap[static_cast<size_t>(nx) + static_cast<size_t>(ny) * static_cast<size_t>(width)];
      if (cost == kBlocked) continue;

      const float newG = diagonal ? node->g + diagonalFactor * cost : node->g + cost;
      const float h = static_cast<float>(std::abs(goalX - nx) + std::abs(goalY - ny));
      const float newF = newG + weight * (h - newG);

      NodeHashIterator it(&closed);
      Node* known = closed.Find(it, nx, ny);
      if (known != nullptr) {
        if (newG >= known->g) continue;
        closed.Unlink(it);
      } else {
        const size_t count = open.Count();
        const size_t at = open.FindFromBack([nx, ny](const Node* n) { return n->x == nx && n->y == ny; });
        if (at < count) {
          known = open.At(at);
          if (newG >= known->g) continue;
          open.EraseAt(at);
        } else {
          known = pool.Allocate();
          if (known == nullptr) return GiveUp(node);
          known->x = nx;
          known->y = ny;
        }
      }
      known->parent = node;
      known->g = newG;
      known->f = newF;
      if (!PutOpen(known)) {
        pool.Release();  // the node is in no container now
        return GiveUp(node);
      }
    }
    closed.Insert(node);
  }
  idle = 1;
  return 1;
}
