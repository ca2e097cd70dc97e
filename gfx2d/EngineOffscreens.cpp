// The engine's offscreens (pictures drawn in the screen's top-left corner and
// kept as sprites), the 2D polygon and the primitives.
#include <cstdio>

#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/RgbaImage.h"
#include "gfx2d/ScreenDevice.h"
#include "platform/Rgb565.h"
#include "render/DisplayList.h"
#include "runtime/Convert.h"

// Vertex list shared by BeginPolygon, AddPolygonVertex and EndPolygon; it is built up between a
// begin and an end call.
GrowArray<PolygonVertex> polygonVertices;

namespace {

// Smallest power of two that is at least v, never below 2 and capped at 1 << 30; e.g. 100 gives
// 128 and 1 gives 2.
int32_t PowerOfTwoAtLeast(int32_t v) {
  int32_t p = 2;
  while (v > p && p < (1 << 30)) p *= 2;
  return p;
}

}  // namespace

void OpenGLRainbows::CreateOffscreen(int32_t n, int32_t s, int32_t w, int32_t h) {
  if (n < 0 || n >= kOffscreenCount || !ValidSprite(s)) return;
  // Texture sides round up while the image keeps the asked size; e.g. 100 x 50 gives a 128 x 64
  // texture.
  const int32_t tw = PowerOfTwoAtLeast(w), th = PowerOfTwoAtLeast(h);
  if (!SpriteSideFits(w) || !SpriteSideFits(h) || !SpriteSideFits(tw) || !SpriteSideFits(th)) return;
  ResetSprite(s);
  RgbaImage image;
  if (image.Resize(tw, th)) {
    sprites[s].SetFromImage(image, spriteColourKey, nullptr);
  } else {
    puts("Out of memory");
  }
  offscreens[n].spriteSlot = s;
  offscreens[n].created = 1;
  SpriteInfo& info = spriteInfo[s];
  info.textureWidth = int16_t(tw);
  info.textureHeight = int16_t(th);
  info.imageWidth = int16_t(w);
  info.imageHeight = int16_t(h);
}

void OpenGLRainbows::UseOffscreen(int32_t n) {
  if (n < 0 || n >= kOffscreenCount || !offscreens[n].created) return;
  // Only one offscreen is active at a time; switching first copies the previous one back and
  // restores the screen.
  if (currentOffscreen >= 0) EndOffscreen();
  currentOffscreen = n;
  const int32_t s = offscreens[n].spriteSlot;
  const int32_t iw = spriteInfo[s].imageWidth, ih = spriteInfo[s].imageHeight;
  SetViewport(0, 0, iw, ih);
  // The screen area under the offscreen is saved before the fill; grabbing after the fill would
  // save only key colour.
  GrabSprite(kOffscreenSaveSlot, 0, 0, iw, ih);
  FillRect(0, 0, float(iw), float(ih), spriteColourKey);
  // The offscreen's current picture is drawn back so new drawing lands on top of it.
  BlitSprite(s, 0, 0);
}

void OpenGLRainbows::EndOffscreen() {
  if (currentOffscreen >= 0) {
    const int32_t s = offscreens[currentOffscreen].spriteSlot;
    SpriteInfo& info = spriteInfo[s];
    // Takes what was drawn in the top-left corner back into the offscreen's sprite, then restores
    // the saved screen area.
    GrabSprite(s, 0, 0, info.imageWidth, info.imageHeight);
    FillRect(0, 0, info.textureWidth, info.textureHeight, 0);
    BlitSprite(kOffscreenSaveSlot, 0, 0);
  }
  SetViewport(0, 0, 0, 0);
  currentOffscreen = -1;
}

void OpenGLRainbows::BeginPolygon(int32_t n) {
  BindSpriteTexture(n);
  // Room for 8 vertices is ensured, and count is reset so each polygon starts empty.
  if (polygonVertices.capacity <= 8) polygonVertices.Reserve(8);
  polygonVertices.count = 0;
}

void OpenGLRainbows::AddPolygonVertex(int32_t x, int32_t y, float tx, float ty, uint32_t colour) {
  PolygonVertex v;
  v.x = float(x);
  v.y = float(y);
  v.u = v.v = 0;
  if (boundTextureSprite >= 0) {
    const SpriteInfo& info = spriteInfo[boundTextureSprite];
    // Texture coordinates are normalised, with v measured up from the image's bottom edge; e.g.
    // image height 100 in a 128-high texture and ty = 0 give v = 100/128.
    v.u = tx / float(info.textureWidth);
    v.v = (float(info.imageHeight) - ty) / float(info.textureHeight);
  }
  // The lowest colour byte is red, matching GetPixel's packing.
  v.r = float(colour & 0xFF) / 255.0f;
  v.g = float((colour >> 8) & 0xFF) / 255.0f;
  v.b = float((colour >> 16) & 0xFF) / 255.0f;
  v.unused = 0;
  polygonVertices.Append(v);
}

void OpenGLRainbows::EndPolygon() {
  // Fewer than 3 vertices draw nothing; the list stays until the next BeginPolygon.
  if (polygonVertices.count < 3) return;
  SubmitVertexArray(kPrimitiveTriangleFan, polygonVertices.count, &polygonVertices.data[0].x,
                    kPolygonLayout.WithTexCoords(boundTextureSprite >= 0));
}

void OpenGLRainbows::FillRect(float x, float y, float w, float h, uint32_t colour) {
  if (w < 0) {
    // Example: x = 10, w = -4 gives x = 7 and w = 4, covering columns 7..10.
    x = x + (w + 1);
    w = -w;
  }
  if (h < 0) {
    y = y + (h + 1);
    h = -h;
  }
  GetScreenDevice().FillRect(SaturateToInt(x), SaturateToInt(y), SaturateToInt(w), SaturateToInt(h),
                             ColourToRgb565(colour));
}

void OpenGLRainbows::SetPixel(float x, float y, uint32_t colour) {
  ScreenDevice& screen = GetScreenDevice();
  // Computed in 64 bits so a saturated coordinate plus the origin cannot overflow before the
  // bounds test.
  const int64_t px = int64_t(SaturateToInt(x)) + screen.originX;
  const int64_t py = int64_t(SaturateToInt(y)) + screen.originY;
  if (px < 0 || px >= screen.width || py < 0 || py >= screen.height || !screen.drawBuffer) return;
  screen.writer(screen.drawBuffer + py * screen.width + px, ColourToRgb565(colour));
}

void OpenGLRainbows::DrawLine(float x1, float y1, float x2, float y2, uint32_t colour) {
  GetScreenDevice().DrawLine(SaturateToInt(x1), SaturateToInt(y1), SaturateToInt(x2), SaturateToInt(y2),
                             ColourToRgb565(colour));
}

uint32_t OpenGLRainbows::GetPixel(int32_t x, int32_t y) {
  const platform::Rgb8 c = platform::Rgb565To8(GetScreenDevice().ReadPixel(x, y));
  return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16;
}
