// The headless 3D scene shared by its program and the test that checks the
// captured frames: eye at (0, 0, 6) looking at the origin, field of view 60,
// back faces culled.
//  - object 1, built from the commands: a red 2 x 2 square at z = 0, moved to
//    x = SquareX(f) in scene frame f;
//  - object 2, read from an object file: a green 6 x 4 square at z = -1,
//    drawn after the red one, so the depth test keeps the red in front;
//  - object 3: a blue triangle at z = 1 facing away, dropped by culling;
//  - object 4: a white square from (-1, 1.6) to (1, 2.8) at z = 0, textured
//    with sprite 1 (left half yellow, right half magenta).
#pragma once
#include <cmath>
#include <cstdint>

namespace scene3d {

constexpr int kFrames = 3;
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlack = 0, kYellow = 0xFFE0, kMagenta = 0xF81F;
inline uint16_t TextureAt(int x, int /*y*/) { return x < 8 ? kYellow : kMagenta; }  // 16 x 16

inline float SquareX(int f) { return -2.0f + 0.5f * float(f); }
// Pixels per world unit at z = 0 (distance 6, half-height 6 tan 30).
constexpr double kScaleAtZero = 120.0 / (6.0 * 0.57735026918962576);
inline int ScreenX(float x) { return int(std::lround(160.0 + kScaleAtZero * x)); }
// The culled triangle's centre: x = 1.5 at z = 1.
constexpr float kHiddenX = 1.5f;
// Frame 0 is the screen set-up's, frame 1 the blank first presentation.
inline int ShownFrameOf(int f) { return f + 1; }

}  // namespace scene3d
