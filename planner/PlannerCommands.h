// The route command of the language.
#pragma once
#include <cstdint>

class NumberArray;

// Plans from cell (x1, y1) to (x2, y2) over map[x][y] (values <= 0 are
// walls) and writes the route as rows [column, row] into result, start
// first. Returns the number of cells, or 0: for settings the planner refuses
// (result untouched) and when there is no route (result emptied).
double PLANROUTE(NumberArray& map, NumberArray& result, double weight, double x1, double y1, double x2,
                 double y2);

// The closed set's hash bits for a grid: at least one bucket per cell (256
// at least, 2^24 at most). The buckets cannot change a route; too few make
// every lookup walk a chain that grows with the grid.
int32_t RouteHashBits(int32_t width, int32_t height);
