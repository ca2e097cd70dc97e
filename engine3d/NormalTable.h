// The shared table of unit directions that packed vertices name by index
// (normals and tangents), and the search for the entry nearest a direction.
#pragma once
#include <cstdint>

constexpr int kNormalCount = 162;

// Entry i is {x, y, z}.
extern const float NormalTable[kNormalCount][3];

// Index of the entry with the largest dot product with (nx, ny, nz) taken to
// unit length; of equal candidates the later wins; a zero direction gives 0.
uint8_t NearestNormal(float nx, float ny, float nz);
