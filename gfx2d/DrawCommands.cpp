/*
 * Turns each drawing command's numbers into the engine's integer slots, float coordinates and
 * packed colours, then forwards the call to the global engine reached through Engine(). A few
 * commands do more than convert. BLITZOOMSPRITE reads the sprite record to centre the scaled copy.
 * LOADFONTIMAGE, the sprite loaders, Loadbmp and FADEINBACKGROUND first resolve the file name
 * through ResolveLoadName and fall back when that fails. SETBLENDALPHA and the fade share
 * ApplyBlendAlpha, which sets both the screen device's alpha and the engine's alphaFraction. The
 * selected font lives in the shared currentFont, which SELECTFONT writes and the text commands
 * read.
 */
#include "gfx2d/DrawCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/CrateCommands.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "runtime/Convert.h"
#include "runtime/FrameCommands.h"
#include "runtime/RuntimeGlobals.h"

namespace {

// Key colour that LOADSPRITEDEFAULTKEY passes instead of the engine's current spriteColourKey.
constexpr uint32_t kDefaultSpriteKey = 0x8000FF;
// Highest font number; SELECTFONT clamps into 0..kLastFont, matching the engine's 32 fonts.
constexpr int32_t kLastFont = 31;

// Saturating conversion used for slot numbers, cell numbers and integer coordinates, so
// out-of-range values clamp rather than wrap.
inline int32_t I(double v) { return SaturateToInt(v); }
// The plain conversion; the 3D commands saturate to infinities instead.
inline float CastFloat(double v) { return static_cast<float>(v); }
// Saturating conversion of a language number to a packed colour word.
inline uint32_t Colour(double v) { return SaturateToUInt32(v); }

// Dereferences the global engine pointer, so every command assumes graphics has been set before it
// runs.
OpenGLRainbows& Engine() { return *graphics; }

// Resolves the name in place through the first archive slot; on failure the
// name keeps its text and length.
bool ResolveLoadName(RuntimeString& name) {
  // Copy kept because ResolveResourceText rewrites name in place and may leave it altered when it
  // fails.
  RuntimeString given(name);
  if (ResolveResourceText(name)) return true;
  name = given;
  return false;
}

// Frees background 0 and clears the screen device; shared by WIPESCREEN, Loadbmp's failure paths
// and the start of the fade.
void ClearBackgroundAndScreen() {
  Engine().FreeBackground(0);
  GetScreenDevice().Clear();
}

// Sets the screen device and alphaFraction for a blending value.
void ApplyBlendAlpha(float f) {
  OpenGLRainbows& engine = Engine();
  ScreenDevice& screen = GetScreenDevice();
  // NaN is the only value for which f != f holds.
  if (f == 0 || f != f) {  // NaN switches blending off, as 0 does
    screen.SetAlpha(0);
    engine.alphaFraction = 1.0f;
    return;
  }
  // Saturated at the 16-bit range rather than wrapped, so a large value
  // never flips the blending mode.
  float scaled = f * 255.0f;
  // Example: f = -0.5 gives scaled -127.5 and v = -127; f = 200 gives 51000, clamped to 32767.
  int32_t v = scaled >= 32767.0f ? 32767 : scaled <= -32768.0f ? -32768 : int32_t(scaled);
  // Rounds tiny non-zero values away from zero so they never switch blending off; e.g. f = 0.002
  // gives v = 0, which becomes 1.
  screen.SetAlpha(int16_t(f > 0 ? std::max(v, 1) : std::min(v, -1)));
  float magnitude = std::fabs(f);
  // alphaFraction is |f| capped at 1, so f = -0.5 gives 0.5 and f = 3 gives 1.
  engine.alphaFraction = magnitude > 1.0f ? 1.0f : magnitude;
}

}  // namespace

void WIPESCREEN() { ClearBackgroundAndScreen(); }

void SETBLENDALPHA(double value) { ApplyBlendAlpha(CastFloat(value)); }

// Any non-zero value sets the flag, NaN included, because NaN != 0.0 is true.
void SETRENDERFLAG(double flag) { Engine().SetRenderFlag(flag != 0.0 ? 1 : 0); }

void BLITSPRITE(double n, double x, double y) { Engine().BlitSprite(I(n), CastFloat(x), CastFloat(y)); }

void BLITSTRETCHSPRITE(double n, double x, double y, double w, double h) {
  Engine().StretchSprite(I(n), CastFloat(x), CastFloat(y), CastFloat(w), CastFloat(h));
}

void BLITZOOMSPRITE(double n, double x, double y, double sx, double sy) {
  OpenGLRainbows& engine = Engine();
  int32_t i = I(n);
  // Checked here because spriteInfo is indexed directly below, rather than left for the engine to
  // guard.
  if (!OpenGLRainbows::ValidSprite(i)) return;
  double width = engine.spriteInfo[i].imageWidth;
  double height = engine.spriteInfo[i].imageHeight;
  double w = width * sx;
  double h = height * sy;
  // Shifts the origin back by half the growth so the centre stays put; e.g. width 32 and sx = 2
  // give w = 64 and a left edge at x - 16.
  engine.StretchSprite(i, CastFloat(x - (w - width) / 2), CastFloat(y - (h - height) / 2), CastFloat(w),
                       CastFloat(h));
}

void ROTATESPRITE(double n, double x, double y, double angle) {
  Engine().RotateZoomSprite(I(n), CastFloat(x), CastFloat(y), CastFloat(angle), 1.0f);
}

void ROTATESCALESPRITE(double n, double x, double y, double angle, double zoom) {
  Engine().RotateZoomSprite(I(n), CastFloat(x), CastFloat(y), CastFloat(angle), CastFloat(zoom));
}

void BLITFRAME(double n, double k, double x, double y) {
  Engine().DrawFrame(I(n), I(k), CastFloat(x), CastFloat(y));
}

void ROTATESCALEFRAME(double n, double k, double x, double y, double angle, double zoom) {
  Engine().RotateZoomFrame(I(n), I(k), CastFloat(x), CastFloat(y), CastFloat(angle), CastFloat(zoom));
}

void BLITSTRETCHFRAME(double n, double k, double x, double y, double w, double h) {
  Engine().StretchFrame(I(n), I(k), CastFloat(x), CastFloat(y), CastFloat(w), CastFloat(h));
}

double TESTSPRITEHIT(double na, double xa, double ya, double nb, double xb, double yb) {
  // Only the low 8 bits of the engine's result reach the language.
  return uint8_t(Engine().SpriteCollision(I(na), I(nb), I(xa), I(ya), I(xb), I(yb)));
}

double TESTFRAMEHIT(double na, double ka, double xa, double ya, double nb, double kb, double xb, double yb) {
  return uint8_t(Engine().FrameCollision(I(na), I(ka), I(xa), I(ya), I(nb), I(kb), I(xb), I(yb)));
}

void CAPTURESPRITE(double n, double x, double y, double w, double h) {
  Engine().GrabSprite(I(n), I(x), I(y), I(w), I(h));
}

void CAPTUREBACKGROUND() { Engine().GrabBackground(0); }

void SETCOLOURKEY(double colour) { Engine().SetColourKey(Colour(colour)); }

void SELECTFONT(double n) {
  int32_t i = I(n);
  // Example: 40 selects 31 and -3 selects 0.
  currentFont = i >= kLastFont ? kLastFont : i > 0 ? i : 0;
}

void PRINTTEXT(const RuntimeString& text, double x, double y) {
  Engine().PrintText(currentFont, text.CStr(), CastFloat(x), CastFloat(y));
}

void PRINTNUMBER(double number, double x, double y) {
  // Formatting follows the runtime's number-to-text conversion.
  RuntimeString text(number);
  Engine().PrintText(currentFont, text.CStr(), CastFloat(x), CastFloat(y));
}

void QUERYFONTSIZE(double& w, double& h) {
  int32_t width = 0, height = 0;
  Engine().GetFontSize(currentFont, &width, &height);
  w = width;
  h = height;
}

void LOADFONTIMAGE(RuntimeString& name, double n) {
  // The font is selected before loading, so currentFont changes even when the load fails.
  SELECTFONT(n);
  // The short-circuit skips LoadFont when the name cannot be resolved; either failure ends in the
  // built-in glyphs.
  if (!ResolveLoadName(name) || !Engine().LoadFont(currentFont, name.CStr()))
    Engine().LoadDefaultFont(currentFont);
}

void QUERYSPRITESIZE(double n, double& w, double& h) {
  int32_t width = 0, height = 0;
  Engine().GetSpriteSize(I(n), &width, &height);
  w = width;
  h = height;
}

void QUERYSCREENSIZE(double& w, double& h) {
  w = Engine().screenWidth;
  h = Engine().screenHeight;
}

double QUERYSCREENFLAG() { return Engine().screenFlag ? 1.0 : 0.0; }

void PLOTPIXEL(double x, double y, double colour) {
  Engine().SetPixel(CastFloat(x), CastFloat(y), Colour(colour));
}

void PLOTLINE(double x1, double y1, double x2, double y2, double colour) {
  Engine().DrawLine(CastFloat(x1), CastFloat(y1), CastFloat(x2), CastFloat(y2), Colour(colour));
}

void FILLBOX(double x, double y, double w, double h, double colour) {
  Engine().FillRect(CastFloat(x), CastFloat(y), CastFloat(w), CastFloat(h), Colour(colour));
}

double READPIXEL(double x, double y) { return Engine().GetPixel(I(x), I(y)); }

void SETDRAWAREA(double x, double y, double w, double h) { Engine().SetViewport(I(x), I(y), I(w), I(h)); }

void CAPFRAMERATE(double fps) { Engine().SetFrameRateLimit(I(fps)); }

void MAKEOFFSCREEN(double n, double s, double w, double h) {
  Engine().CreateOffscreen(I(n), I(s), I(w), I(h));
}

void SELECTOFFSCREEN(double n) {
  // The test is on the double before conversion, so -0.5 ends offscreen drawing rather than
  // truncating to slot 0.
  if (n < 0.0)
    Engine().EndOffscreen();
  else
    Engine().UseOffscreen(I(n));
}

void BEGINPOLYGON(double n) { Engine().BeginPolygon(I(n)); }

void ADDPOLYVERTEX(double x, double y, double tx, double ty, double colour) {
  Engine().AddPolygonVertex(I(x), I(y), CastFloat(tx), CastFloat(ty), Colour(colour));
}

void FINISHPOLYGON() { Engine().EndPolygon(); }

void SAVESCREENIMAGE(const RuntimeString& name) { Engine().SaveScreen(name.CStr()); }

void SAVESPRITEIMAGE(const RuntimeString& name, double n) { Engine().SaveSprite(I(n), name.CStr()); }

void LOADSPRITE(RuntimeString& name, double n) {
  int32_t i = I(n);
  // The slot is emptied before the lookup, so a failed lookup leaves sprite n empty rather than
  // keeping its old picture.
  Engine().ResetSprite(i);
  if (!ResolveLoadName(name)) {
    printf("LOADSPRITE: failed to open file: %s\n", name.CStr());
    return;
  }
  // Uses the key most recently set by SETCOLOURKEY.
  Engine().LoadSprite(i, name.CStr(), Engine().spriteColourKey);
}

void LOADSPRITEDEFAULTKEY(RuntimeString& name, double n) {
  int32_t i = I(n);
  Engine().ResetSprite(i);
  if (ResolveLoadName(name)) Engine().LoadSprite(i, name.CStr(), kDefaultSpriteKey);
}

void LOADFRAMESTRIP(const RuntimeString& name, double n, double w, double h) {
  // LOADSPRITE rewrites the name it is given, so a copy keeps the caller's const name untouched.
  RuntimeString copy(name);
  LOADSPRITE(copy, n);
  int32_t width = 0, height = 0;
  Engine().GetSpriteSize(I(n), &width, &height);
  // GetSpriteSize reports 0 for an empty or invalid slot, so the cell size is set only after a
  // successful load.
  if (width > 0) Engine().SetFrameSize(I(n), I(w), I(h));
}

void Loadbmp(RuntimeString& name) {
  puts("Loadbmp");
  puts("Crating");
  if (!ResolveLoadName(name)) {
    puts("failed");
    ClearBackgroundAndScreen();
    return;
  }
  puts("OK?");
  // A failed decode also clears, so background 0 never keeps an older picture.
  if (Engine().LoadBackground(0, name.CStr()))
    Engine().DrawBackground(0);
  else
    ClearBackgroundAndScreen();
}

void FADEINBACKGROUND(RuntimeString& name) {
  if (!ResolveLoadName(name)) return;
  OpenGLRainbows& engine = Engine();
  // Background 2 holds the current screen as the fade's source, and background 1 holds the new
  // picture.
  engine.GrabBackground(2);
  engine.LoadBackground(1, name.CStr());
  ClearBackgroundAndScreen();  // every faded frame starts black
  constexpr double kFadeMs = 1500.0;
  // The end time is fixed once; each step derives t from the time that remains.
  const double end = engine.EngineClock() + kFadeMs;
  // The first pass always runs with t = 0.9 because the loop is do-while.
  float t = 0.9f;
  do {
    // Old picture at strength t, new at 1 - t; e.g. 750 ms remaining gives t = 0.5 for both.
    ApplyBlendAlpha(t);
    engine.DrawBackground(2);
    ApplyBlendAlpha(1.0f - t);
    engine.DrawBackground(1);
    PRESENTFRAME();
    t = float((end - engine.EngineClock()) / kFadeMs);
  } while (t < 1.0f && t > 0.0f);
  engine.FreeBackground(1);
  engine.FreeBackground(2);
  // Reloaded into background 0 because ClearBackgroundAndScreen freed it before the loop.
  engine.LoadBackground(0, name.CStr());
  // Blending is switched off the same way ApplyBlendAlpha(0) does, so the final draw is a plain
  // copy.
  GetScreenDevice().SetAlpha(0);
  engine.alphaFraction = 1.0f;
  engine.DrawBackground(0);
  PRESENTFRAME();
}

int32_t GetSpriteInfoWord(int32_t n) {
  // An invalid sprite number yields 0 instead of indexing past the table.
  return OpenGLRainbows::ValidSprite(n) ? Engine().spriteInfo[n].reserved[0] : 0;
}
