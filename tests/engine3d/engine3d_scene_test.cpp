// The 3D scene program run headless: its captured frames hold the objects
// where the view puts them, the nearer surface in front and the culled
// triangle absent.
#include <gtest/gtest.h>

#include <string>

#include "engine3d_scene.h"
#include "gfx2d/ImageFixtures.h"

namespace {

TEST(Engine3DScene, HeadlessFramesShowTheScene) {
  TempFolder dir;
  ASSERT_EQ(RunCapturing(SCENE3D_PROGRAM, dir, "2-4"), "");
  using namespace scene3d;
  for (int f = 1; f <= kFrames; ++f) {
    const std::string name = CaptureName(ShownFrameOf(f));
    CapturedFrame frame;
    ASSERT_TRUE(frame.Read(dir / name)) << name;
    const int red = ScreenX(SquareX(f));
    struct Point {
      int x, y;
      uint16_t want;
    };
    const Point points[] = {
        {red, 120, kRed},                       // the red square's centre
        {red + 30, 95, kRed},                   // near its corner
        {red + 45, 120, kGreen},                // beside it: the green square behind
        {160, 170, kGreen},                     // below it
        {ScreenX(kHiddenX) + 12, 118, kGreen},  // the culled triangle lets green through
        {ScreenX(-0.5f), 40, kYellow},          // the textured square's halves
        {ScreenX(0.5f), 40, kMagenta},
        {5, 5, kBlack},  // outside everything
        {315, 120, kBlack},
    };
    for (const Point& p : points) {
      EXPECT_EQ(frame.At(p.x, p.y), p.want) << name << " at " << p.x << "," << p.y;
    }
  }
}

}  // namespace
