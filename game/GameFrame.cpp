/*
 * Per-frame services that share one file-level FrameCounter: EndFrame sets the animation clock
 * and, on the desktop, redraws the 320x240 picture at double size; CountFrames reports frames per
 * window; CalibrateSpeed turns measured counts into the speed factor.
 */
#include "game/GameFrame.h"

#include "game/GameGlobals.h"
#include "game/GameMath.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "game/StateTrace.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"

namespace {
FrameCounter frameCounter;
}

double EndFrame() {
  // Milliseconds divided by 100: 12345 ms gives 123.45.
  AnimClock = GETELAPSEDMS() / 100;
  TraceGameState();
  // The grab sprite is reserved only after the start-up frames.
  if (DesktopMode == 0 || SpriteEntryCount <= GrabSprite) return 0;
  const double grab = SpriteTable.At(GrabSprite).firstId;
  SETBLENDALPHA(0);
  SETRENDERFLAG(SmoothingFlag != 0 ? 1 : 0);
  CAPTURESPRITE(grab, 0, 0, 320, 240);
  BLITZOOMSPRITE(grab, 160, 120, 2, 2);
  SETRENDERFLAG(0);
  return 0;
}

double CountFrames(double show, double x, double y) {
  const double count = frameCounter.Count(GETELAPSEDMS());
  if (show != 0) PRINTTEXT(RuntimeString(count) + " Frames", x, y);
  return count;
}

double CalibrateSpeed() {
  // The first 80 readings are dropped while the window settles; the 12 kept readings can repeat
  // the same window's count.
  for (int i = 0; i < 80; ++i) {
    CountFrames(0, 0, 0);
    PRESENTFRAME();
  }
  double sum = 0;
  for (int i = 0; i < 12; ++i) {
    sum += CountFrames(0, 0, 0);
    PRESENTFRAME();
  }
  return SpeedFactorFromFrameRate(sum / 12, (PlatformName == "GP2X") != 0);
}
