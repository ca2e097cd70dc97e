// A small program on the screen device: sets it up, draws frames 1..N
// (argument, default 3) through the blitter and shows each with a flip. The
// display tests run it headless and in a window.
#include <cstdlib>

#include "driver_frames.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? atoi(argv[1]) : 3;
  ScreenDevice& screen = GetScreenDevice();
  screen.Init(320, 240, 0);
  auto* sprite = static_cast<uint16_t*>(UpperMalloc(driver::kSprite * driver::kSprite * 2));
  if (!sprite) return 1;
  for (int y = 0; y < driver::kSprite; ++y) {
    for (int x = 0; x < driver::kSprite; ++x) sprite[y * driver::kSprite + x] = driver::SpriteTexel(x, y);
  }
  for (int f = 1; f <= frames; ++f) {
    screen.Clear();
    int x, y, w, h;
    driver::RectOf(f, &x, &y, &w, &h);
    screen.FillRect(x, y, w, h, driver::RectColour(f));
    screen.BlitCopyKeyed(UpperToPhysical(sprite), 0, 0, driver::kSprite * 2, driver::SpriteX(f),
                         driver::kSpriteY, driver::kSprite, driver::kSprite, driver::kKey);
    screen.Flip();
  }
  UpperFree(sprite);
  return 0;
}
