// The scene program run headless: its presented frames, captured as PNG
// files, hold the expected pixels at chosen points.
#include <gtest/gtest.h>

#include <string>

#include "ImageFixtures.h"
#include "engine_scene.h"

namespace {

struct Point {
  int x, y;
  uint16_t want;
};

TEST(EngineScene, HeadlessRunWritesFramesWithTheScenesPixels) {
  TempFolder dir;
  ASSERT_EQ(RunCapturing(SCENE_PROGRAM, dir, "2-4"), "");
  using namespace scene;
  for (int f = 1; f <= kFrames; ++f) {
    const std::string name = CaptureName(ShownFrameOf(f));
    CapturedFrame frame;
    ASSERT_TRUE(frame.Read(dir / name)) << name;
    const int bx = BallX(f), bar = 10 + BarWidth(f);
    const Point points[] = {
        {bx + 1, kBallY + 1, kYellow},  // the ball
        {bx + 14, kBallY + 14, kYellow},
        {bx + 7, kBallY + 7, BackgroundAt(bx + 7, 0)},    // through its hole
        {bx - 20, kBallY + 8, BackgroundAt(bx - 20, 0)},  // where it was: background again
        {205, 55, CellColour(f % 2)},                     // blitted cell
        {216, 55, kRight},
        {110, 160, CellColour((f + 1) % 2)},  // stretched cell
        {128, 178, CellColour((f + 1) % 2)},
        {98, 160, kLeft},
        {bar - 1, 205, kMagenta},  // bar
        {bar + 1, 205, BackgroundAt(bar + 1, 0)},
        {300, 10, kRight},
    };
    for (const Point& p : points) {
      EXPECT_EQ(frame.At(p.x, p.y), p.want) << name << " at " << p.x << "," << p.y;
    }
  }
}

}  // namespace
