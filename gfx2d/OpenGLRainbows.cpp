// The engine object itself: construction and release of its tables, the
// screen set-up, frame presentation and pacing, the clock and the viewport.
#include "gfx2d/OpenGLRainbows.h"

#include <cstring>

#include "gfx2d/ScreenDevice.h"
#include "platform/Clock.h"
#include "platform/PixelRuns.h"
#include "platform/Rgb565.h"
#include "render/RenderState.h"

namespace {

// A deadline further ahead than the longest frame period (1 fps) means the
// clock went back; one further behind than this means it jumped ahead. In
// both cases pacing starts again from now instead of spinning.
constexpr double kLongestFramePeriod = 1000.0;
constexpr double kLongestLateness = 1000.0;

// Example: 60 fps gives 16.67 ms. Zero or negative fps gives 2 ms.
double PeriodOf(int32_t fps) { return double(fps) > 0 ? 1000.0 / fps : 2.0; }

}  // namespace

// After zeroing, `ResetSprite` marks each slot empty: texture sides -1, image sides 0.
OpenGLRainbows::OpenGLRainbows() {
  spriteInfo = new SpriteInfo[kSpriteCount];
  memset(spriteInfo, 0, sizeof(SpriteInfo) * kSpriteCount);
  for (int32_t n = 0; n < kSpriteCount; ++n) ResetSprite(n);
  for (Surface& b : backgrounds) b.Release();
}

// The offscreen selection ends before any sprite slot or background is released.
OpenGLRainbows::~OpenGLRainbows() {
  EndOffscreen();
  for (int32_t n = 0; n < kSpriteCount; ++n) ResetSprite(n);
  for (Surface& b : backgrounds) b.Release();
  delete[] spriteInfo;
  spriteInfo = nullptr;
  reservedList.Clear();
}

// The screen device is sized before `SetViewport`, which reads its width and height. `initialised`
// is set last, and `ShowFrame` flips and clears only once it is set.
int OpenGLRainbows::InitGraphics(const char* title, int32_t width, int32_t height, int32_t reserved,
                                 int32_t fps, int32_t screenOption, int32_t fullScreen) {
  (void)title, (void)reserved, (void)screenOption, (void)fullScreen;
  frameTimer.framePeriod = PeriodOf(fps);
  screenHeight = height;
  screenWidth = width;
  screenFlag = 0;
  GetScreenDevice().Init(width, height, 0);
  frameTimer.nextDeadline = EngineClock();
  StartupHook();
  SetViewport(0, 0, 0, 0);
  frameTimer.initialised = 1;
  return 1;
}

// Example at 60 fps: with the deadline at 100 and start at 90, the loop spins past 100 and the
// deadline becomes 116.67. If start were 140, the loop ends at once. The catch-up then steps
// 116.67 to 133.33 to 150, skipping missed frames but keeping the phase.
double OpenGLRainbows::ShowFrame() {
  EndOffscreen();
  ScreenDevice& screen = GetScreenDevice();
  if (frameTimer.initialised) {
    screen.Flip();
    if (backgrounds[0].height != 0) {
      backgrounds[0].BlitBackground();
    } else {
      screen.Clear();
    }
    if (screen.depthBuffer) {
      platform::FillPixels(screen.depthBuffer, size_t(screen.width) * size_t(screen.height), 0xFFFF);
    }
  }
  FrameTimer& t = frameTimer;
  const double start = EngineClock();
  if (t.nextDeadline - start > kLongestFramePeriod) t.nextDeadline = start;
  double now = start;
  for (double previous = start;; previous = now) {
    now = EngineClock();
    if (now < previous) t.nextDeadline = now;  // the clock went back
    // The negated test also ends the loop on NaN.
    if (!(t.nextDeadline >= now)) break;
  }
  t.nextDeadline += t.framePeriod;
  // Guards the catch-up loop, which would never end with a zero period.
  if (t.framePeriod > 0) {
    if (now - t.nextDeadline > kLongestLateness) {
      t.nextDeadline = now;
    } else {
      while (now > t.nextDeadline) t.nextDeadline += t.framePeriod;
    }
  }
  return (now - start) + 1.0;
}

void OpenGLRainbows::SetFrameRateLimit(int32_t fps) { frameTimer.framePeriod = PeriodOf(fps); }

// Example: origin 10 s 900000 µs and now 11 s 100000 µs give ds = 1 and du = -800000, so 1000 -
// 800 = 200 ms.
double OpenGLRainbows::EngineClock() const {
  long seconds, microseconds;
  platform::ClockTimeOfDay(&seconds, &microseconds);
  // Differences in 32-bit arithmetic, wrapping as the console's would.
  const int32_t ds = int32_t(uint32_t(seconds) - uint32_t(frameTimer.clockStartSeconds));
  const int32_t du = int32_t(uint32_t(microseconds) - uint32_t(frameTimer.clockStartMicroseconds));
  return double(ds) * 1000.0 + double(du) / 1000.0;
}

// The frame deadline is left as is; if it ends up more than a period ahead, `ShowFrame` restarts
// pacing from now.
void OpenGLRainbows::ResetTimer() {
  long seconds, microseconds;
  platform::ClockTimeOfDay(&seconds, &microseconds);
  frameTimer.clockStartSeconds = int32_t(seconds);
  frameTimer.clockStartMicroseconds = int32_t(microseconds);
}

void OpenGLRainbows::SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  ScreenDevice& screen = GetScreenDevice();
  if (w <= 0 || h <= 0) {
    w = screen.width;
    h = screen.height;
  }
  viewportX = x;
  viewportY = y;
  viewportWidth = w;
  viewportHeight = h;
  // A zero-sized screen gets a zero view at the origin.
  if (screen.width == 0 || screen.height == 0) {
    screen.originX = screen.originY = 0;
    screen.viewWidth = screen.width;
    screen.viewHeight = screen.height;
  } else {
    // The origin is clamped to 0 or more, and the view clipped to the screen in 64 bits. Example:
    // a 320-wide screen with x = 300 and w = 100 gives `viewWidth` 20.
    screen.originX = x > 0 ? x : 0;
    screen.originY = y > 0 ? y : 0;
    screen.viewWidth = w;
    screen.viewHeight = h;
    if (int64_t(screen.originX) + screen.viewWidth > screen.width)
      screen.viewWidth = screen.width - screen.originX;
    if (int64_t(screen.originY) + screen.viewHeight > screen.height)
      screen.viewHeight = screen.height - screen.originY;
  }
  SetCullFace(kCullFrontFaces);
  LoadIdentity();
  SetDepthTest(0);
  ::SetViewport(x, y, w, h);
  SetOrtho(0, w, h, 0, -1.0f, 1.0f);
}

// Only the stored size changes; the viewport goes back to the whole screen device.
void OpenGLRainbows::SetScreenSize(int32_t width, int32_t height) {
  screenWidth = width;
  screenHeight = height;
  SetViewport(0, 0, 0, 0);
}

int OpenGLRainbows::SetScreenFlag() {
  screenFlag = 1;
  return 1;
}

int OpenGLRainbows::ClearScreenFlag() {
  screenFlag = 0;
  return 1;
}

uint32_t OpenGLRainbows::QuantiseColour() {
  if (spriteColourKey == 0) return 0;
  ScreenDevice& screen = GetScreenDevice();
  // The probe pixel is 4 pixels into the view and must lie on the screen; otherwise the key cannot
  // be probed and 0 is returned.
  const int64_t px = int64_t(screen.originX) + 4, py = int64_t(screen.originY) + 4;
  if (!screen.drawBuffer || px < 0 || px >= screen.width || py < 0 || py >= screen.height) return 0;
  // The key as a plain store keeps it, read back, whatever the blending
  // state (a blended probe would give a mix, not the key); the pixel is then
  // restored, so the probe changes nothing visible.
  uint16_t* pixel = screen.drawBuffer + py * screen.width + px;
  const uint16_t kept = *pixel;
  write_pixel_copy(pixel, ColourToRgb565(spriteColourKey));
  const platform::Rgb8 c = platform::Rgb565To8(*pixel);
  *pixel = kept;
  return uint32_t(c.red) << 24 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 8;
}

void OpenGLRainbows::ResetSprite(int32_t n) {
  if (!ValidSprite(n)) return;
  SpriteInfo& info = spriteInfo[n];
  // The reserved words are cleared only after `InitGraphics`; before that they keep the
  // constructor's zeros.
  if (frameTimer.initialised) info.reserved[0] = info.reserved[1] = 0;
  info.textureWidth = info.textureHeight = -1;
  info.imageWidth = info.imageHeight = 0;
  sprites[n].Release();
}

void OpenGLRainbows::ResetAllSprites() {
  for (int32_t n = 0; n < kSpriteCount; ++n) ResetSprite(n);
  for (Surface& b : backgrounds) b.Release();
}
