// Maps for the planner tests, written row by row as they look.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/NumberArray.h"

using Rows = std::vector<std::vector<double>>;

// map[x][y] = rows[y][x], as the route command reads it.
inline NumberArray MakeMap(const Rows& rows) {
  NumberArray m;
  const int32_t h = static_cast<int32_t>(rows.size());
  const int32_t w = static_cast<int32_t>(rows[0].size());
  m.Dim(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) m.At(x, y) = rows[y][x];
  return m;
}

// The same cells as one block, cell (x, y) at x + y * width.
inline std::vector<double> Flatten(const Rows& rows) {
  std::vector<double> v;
  for (const auto& r : rows) v.insert(v.end(), r.begin(), r.end());
  return v;
}
