// Best-first route search over a grid of cell costs: Planner owns the cost
// map and the containers, AStarPlanner searches with an order key that blends
// the cost so far with the Manhattan distance to the goal.
#pragma once
#include <cstddef>
#include <cstdint>

#include "planner/FixedDeque.h"
#include "planner/PlannerNodes.h"

struct PlannerSettings {
  int32_t startX, startY, goalX, goalY;
  uint8_t diagonalCost;   // diagonal steps cost sqrt(2) times the cell cost
  uint8_t diagonalMoves;  // 8 neighbours instead of 4
  int32_t nodePoolSize;   // 0: width x height
  int32_t openCapacity;   // 0: width x height
  int32_t hashBits;
  float weight;  // 0 orders by cost so far, 1 by distance to the goal
  int32_t width, height;
  const double* map;  // cell (x, y) at x + y * width; read by Init only
};

// Largest grid, pool and open list a planner takes: beyond it Init fails.
constexpr size_t kPlannerMaxCells = size_t{1} << 24;

class Planner {
 public:
  static constexpr float kBlocked = -1.0f;

  int32_t idle = 1;
  NodeFactory pool;
  PlannerSettings settings{};
  float* costMap = nullptr;  // kBlocked or a cost in (1, 2]
  int32_t searchCalls = 0;
  FixedDeque<Node*> open;  // sorted by f, highest at the front
  NodeHashTable closed;
  Node* pathHead = nullptr;  // the goal node once a path is found

  Planner() = default;
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;
  virtual ~Planner();

  // 1 when the settings are usable and the containers are sized; on 0 the
  // planner must not be searched.
  int Init(const PlannerSettings& s);
  virtual void Reset();
  virtual int Search() = 0;
  // Gives every node back to the pool; settings and cost map stay.
  virtual void Clear();

  float GetPathCost() const { return pathHead != nullptr ? pathHead->g : -1.0f; }
  size_t GetPathLength() const;
  size_t GetOpenCount() const { return open.Count(); }
  size_t GetVisitedCount() const { return closed.Count(); }
  void FreeCostMap();
};

class AStarPlanner : public Planner {
 public:
  ~AStarPlanner() override = default;
  // Puts the start node alone into the open list.
  void Reset() override;
  // Runs to the end and returns 1; pathHead tells whether a path was found.
  int Search() override;

 private:
  // Into the open list after every node of higher or equal f; false when the
  // list is full.
  bool PutOpen(Node* node);
  // A search cut short by a container that ran out: no path.
  int GiveUp(Node* expanded);
};
