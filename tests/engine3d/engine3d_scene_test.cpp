// The 3D scene program run headless: its captured frames hold the objects
// where the view puts them, the nearer surface in front and the culled
// triangle absent.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "engine3d_scene.h"
#include "gfx2d/ImageFixtures.h"

namespace {

TEST(Engine3DScene, HeadlessFramesShowTheScene) {
  TempFolder dir;
  const std::string cmd = "env KORVEX_HEADLESS=1 KORVEX_VIRTUAL_CLOCK=1 KORVEX_CAPTURE_DIR=" + dir.path() +
                          " KORVEX_CAPTURE_FRAMES=2-4 " + SCENE3D_PROGRAM + " " + dir.path() + " >" +
                          (dir / "out") + " 2>&1";
  const int status = system(cmd.c_str());
  const Bytes out = ReadFileBytes(dir / "out");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::string(out.begin(), out.end());
  using namespace scene3d;
  for (int f = 1; f <= kFrames; ++f) {
    char name[32];
    snprintf(name, sizeof name, "frame-%06d.png", ShownFrameOf(f));
    int w = 0, h = 0;
    Bytes rgba;
    ASSERT_TRUE(ReadPngReference(dir / name, &w, &h, &rgba)) << name;
    ASSERT_EQ(w * 1000 + h, 320240);
    const int red = ScreenX(SquareX(f));
    struct Point {
      int x, y;
      uint16_t want;
    };
    const Point points[] = {
        {red, 120, kRed},           // the red square's centre
        {red + 30, 95, kRed},       // near its corner
        {red + 45, 120, kGreen},    // beside it: the green square behind
        {160, 170, kGreen},         // below it
        {ScreenX(kHiddenX) + 12, 118, kGreen},  // the culled triangle lets green through
        {ScreenX(-0.5f), 40, kYellow},  // the textured square's halves
        {ScreenX(0.5f), 40, kMagenta},
        {5, 5, kBlack},             // outside everything
        {315, 120, kBlack},
    };
    for (const Point& p : points) {
      const uint8_t* px = &rgba[(size_t(p.y) * w + p.x) * 4];
      const uint16_t got = uint16_t((px[0] & 0xF8) << 8 | (px[1] & 0xFC) << 3 | px[2] >> 3);
      EXPECT_EQ(got, p.want) << name << " at " << p.x << "," << p.y;
    }
  }
}

}  // namespace
