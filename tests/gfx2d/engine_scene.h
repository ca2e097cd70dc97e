// The small scripted scene the scene program draws through the drawing
// engine, shared with the test that checks its captured frames.
#pragma once
#include <cstdint>

namespace scene {

constexpr int kFrames = 3;
constexpr uint32_t kKeyColour = 0x8000F8;  // the key as the PNG stores it
constexpr uint16_t kKey = 0xF810;
constexpr uint16_t kLeft = 0x0010, kRight = 0x0400;  // background halves
constexpr uint16_t kYellow = 0xFFE0, kRed = 0xF800, kWhite = 0xFFFF, kMagenta = 0xF81F;

// Background 0: dark blue left half, dark green right half.
inline uint16_t BackgroundAt(int x, int /*y*/) { return x < 160 ? kLeft : kRight; }
// Sprite 1, 16 x 16: yellow with a transparent 4 x 4 hole at (6, 6).
inline uint16_t BallAt(int x, int y) { return x >= 6 && x < 10 && y >= 6 && y < 10 ? kKey : kYellow; }
// Sprite 2, 32 x 16: cell 0 red, cell 1 white (16 x 16 cells).
inline uint16_t StripAt(int x, int /*y*/) { return x < 16 ? kRed : kWhite; }
inline uint16_t CellColour(int k) { return k == 0 ? kRed : kWhite; }

// Frame f (1 on): the ball at (BallX(f), 50); cell f % 2 blitted at
// (200, 50); cell (f + 1) % 2 stretched onto (100, 150, 32, 32); a magenta
// bar (10, 200, 20 f, 10).
inline int BallX(int f) { return 40 * f; }
constexpr int kBallY = 50;
inline int BarWidth(int f) { return 20 * f; }
// Frame 0 is the screen set-up's and frame 1 the blank first presentation:
// scene frame f is shown as frame f + 1.
inline int ShownFrameOf(int f) { return f + 1; }

}  // namespace scene
