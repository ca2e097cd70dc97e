// The scene program run headless: its presented frames, captured as PNG
// files, hold the expected pixels at chosen points.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
  const std::string cmd = "env KORVEX_HEADLESS=1 KORVEX_VIRTUAL_CLOCK=1 KORVEX_CAPTURE_DIR=" +
                          dir.path() + " KORVEX_CAPTURE_FRAMES=2-4 " + SCENE_PROGRAM + " " +
                          dir.path() + " >" + (dir / "out") + " 2>&1";
  const int status = system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << std::string(ReadFileBytes(dir / "out").begin(), ReadFileBytes(dir / "out").end());
  using namespace scene;
  for (int f = 1; f <= kFrames; ++f) {
    char name[32];
    snprintf(name, sizeof name, "frame-%06d.png", ShownFrameOf(f));
    int w = 0, h = 0;
    Bytes rgba;
    ASSERT_TRUE(ReadPngReference(dir / name, &w, &h, &rgba)) << name;
    ASSERT_EQ(w * 1000 + h, 320240);
    const int bx = BallX(f), bar = 10 + BarWidth(f);
    const Point points[] = {
        {bx + 1, kBallY + 1, kYellow},          // the ball
        {bx + 14, kBallY + 14, kYellow},
        {bx + 7, kBallY + 7, BackgroundAt(bx + 7, 0)},  // through its hole
        {bx - 20, kBallY + 8, BackgroundAt(bx - 20, 0)},  // where it was: background again
        {205, 55, CellColour(f % 2)},           // blitted cell
        {216, 55, kRight},
        {110, 160, CellColour((f + 1) % 2)},    // stretched cell
        {128, 178, CellColour((f + 1) % 2)},
        {98, 160, kLeft},
        {bar - 1, 205, kMagenta},               // bar
        {bar + 1, 205, BackgroundAt(bar + 1, 0)},
        {300, 10, kRight},
    };
    for (const Point& p : points) {
      const uint8_t* px = &rgba[(size_t(p.y) * w + p.x) * 4];
      const uint16_t got = uint16_t((px[0] & 0xF8) << 8 | (px[1] & 0xFC) << 3 | px[2] >> 3);
      EXPECT_EQ(got, p.want) << name << " at " << p.x << "," << p.y;
    }
  }
}

}  // namespace
