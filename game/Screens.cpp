/*
 * Plays the full-screen sequences. Each draws, calls EndFrame and then PRESENTFRAME, and waits
 * either with WAITMILLIS or with timing loops that keep reading Controls so a press can cut the
 * wait short. ShowSplash measures SpeedFactor before and after its wait. ShowTitle scales the
 * jaws' opening step and its fade rate by that factor. Colours are packed numbers in which green
 * is the value times 256.
 */
#include "game/Screens.h"

#include "game/GameFrame.h"
#include "game/GameGlobals.h"
#include "game/Music.h"
#include "game/ReadControls.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/InputCommands.h"
#include "runtime/FrameCommands.h"

namespace {

void LoadBackground(const char* file) {
  RuntimeString name(file);
  Loadbmp(name);
}

void FillScreen(double colour) { FILLBOX(0, 0, 320, 240, colour); }

// Reads the controls without presenting frames until ms have passed or a
// screen press is seen.
void WaitOrPress(double ms) {
  // This loop presents no frames; it only polls controls until the deadline or a press.
  const double deadline = GETELAPSEDMS() + ms;
  while (GETELAPSEDMS() < deadline) {
    ReadControls(Controls);
    if (AnyScreenPress(Controls)) return;
  }
}

void GreenFrame(double g) {
  // g * 256 puts g in the green byte. For example, g 124 gives 31744.
  FillScreen(g * 256);
  EndFrame();
  PRESENTFRAME();
}

// The logo and the notice over green 127, drawn with blending a.
void LogoFrame(double a) {
  // The green background is filled with blending 0, then the logo and notice are drawn with a.
  SETBLENDALPHA(0);
  FillScreen(32512);
  SETBLENDALPHA(a);
  DrawSprite(sprTarno, 160, 120, 1);
  DrawNoticeText();
  EndFrame();
  PRESENTFRAME();
}

}  // namespace

double ShowSplash() {
  LoadBackground("tarno/img/splash.png");
  EndFrame();
  CAPTUREBACKGROUND();
  SpeedFactor = CalibrateSpeed();
  PRESENTFRAME();
  WaitOrPress(2000);
  SpeedFactor = CalibrateSpeed();
  return 0;
}

double DrawNoticeText() {
  PRINTTEXT(RuntimeString(" THIS SOFTWARE IS FREE"), 92, 180);
  PRINTTEXT(RuntimeString("IF YOU HAVE PAID TO GET"), 92, 190);
  PRINTTEXT(RuntimeString("  IT DEMAND A REFUND"), 97, 200);
  return 0;
}

double ShowIntro() {
  SetDrawScale(1);
  SetDrawAngle(0);
  SetDrawTint(16777215);
  WAITMILLIS(100);
  // Green fades up in steps of 4, 32 frames from 0 to 124. The fade at the end runs the same
  // frames in reverse.
  for (int g = 0; g <= 124; g += 4) GreenFrame(g);
  WAITMILLIS(50);
  FillScreen(32512);
  EndFrame();
  SELECTFONT(4);
  // The fades step their strength as running sums, so the last fade-out
  // frame draws with a strength just above 0, not with blending off.
  double a = -0.05;
  // 19 frames with a from -0.05 down to -0.95, then after the wait 21 frames from -1 back up.
  for (int i = 0; i < 19; ++i, a -= 0.05) LogoFrame(a);
  WaitOrPress(3000);
  a = -1;
  for (int i = 0; i < 21; ++i, a += 0.05) LogoFrame(a);
  WAITMILLIS(50);
  for (int g = 124; g >= 0; g -= 4) GreenFrame(g);
  WIPESCREEN();
  return 0;
}

double DrawTeeth(double y) {
  SETBLENDALPHA(0);
  // Blending is switched off before this test, so it is off even when nothing is drawn.
  if (y < -120) return 0;
  SetDrawAngle(180);
  // The rotated row is drawn at 240 - y, so as y falls it moves down while the other row moves up
  // by the same amount.
  for (double x : {79, 159, 239, 319}) DrawSprite(sprTooth, x, 240 - y, 1);
  SetDrawAngle(0);
  for (double x : {0, 80, 160, 240}) DrawSprite(sprTooth, x, y, 1);
  return 0;
}

double DrawTitleMouth(double dx, double m, double k) {
  // Any m other than 0, 3, 6 or 9 uses (0, 79).
  double px = 0, py = 79;
  if (m == 0)
    px = 16, py = 97;
  else if (m == 3)
    px = 109, py = 89;
  else if (m == 6)
    px = 202, py = 88;
  else if (m == 9)
    px = 57, py = 87;
  DrawSprite(sprTitleMouths, dx + px, py, m + k);
  return 0;
}

double ShowTitle() {
  PlayGameMusic(1);
  const double step = SpeedFactor * 5;
  const double fade = SpeedFactor * 0.025;
  LoadBackground("tarno/img/bgTitle.png");
  CAPTUREBACKGROUND();
  SETBLENDALPHA(-1);
  FillScreen(0);
  DrawTeeth(0);
  EndFrame();
  PRESENTFRAME();
  WAITMILLIS(200);
  double y = 0, a = -1;
  // The test follows the sign of fade, so a negative factor ends the loop too. Each frame the jaws
  // open by step pixels and a moves by fade.
  while (fade >= 0 ? a <= -0.05 : a >= -0.05) {
    SETBLENDALPHA(a);
    FillScreen(0);
    DrawTeeth(y);
    y -= step;
    EndFrame();
    PRESENTFRAME();
    a += fade;
  }
  return 0;
}

double ShowEndScreen() {
  PlayGameMusic(5);
  LoadBackground("tarno/img/bgEnd.png");
  EndFrame();
  CAPTUREBACKGROUND();
  PRESENTFRAME();
  const double start = GETELAPSEDMS();
  // The screen lasts at most 10.5 s, and presses count only after the first 2 s.
  while (GETELAPSEDMS() < start + 10500) {
    ReadControls(Controls);
    if (GETELAPSEDMS() > start + 2000) {
      const ControlsState& c = Controls;
      if (c.hold[kButtonA] == 1 || c.hold[kButtonX] == 1 || c.pointerHold1 == 1 ||
          c.hold[kButtonStart] == 1 || TESTKEY(1) != 0)
        break;
    }
  }
  return 0;
}
