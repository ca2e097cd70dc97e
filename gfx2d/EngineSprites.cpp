// The engine's sprites, backgrounds and animation cells: loading, grabbing,
// drawing plain, stretched and rotated, cells through the blitter or as
// textured quads through the renderer, collisions and the texture bind.
#include <cmath>

#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/RgbaImage.h"
#include "gfx2d/ScreenDevice.h"
#include "render/DisplayList.h"
#include "render/RenderState.h"
#include "runtime/Convert.h"

// Sprite whose texture is bound, or -1 for none; BindSpriteTexture writes it, and the polygon code
// reads it to choose textured vertices.
int32_t boundTextureSprite = 0;

namespace {

// Reads file as BMP, else PNG, into image; true with a picture of some size.
bool ReadPicture(RgbaImage& image, const char* file, uint32_t colour) {
  // Tries BMP first, then PNG; a decoded picture of zero width or height counts as failure.
  if (!file) return false;
  const int ok = image.LoadBmp(file, colour) || image.LoadPng(file, colour);
  return ok && image.width != 0 && image.height != 0;
}

}  // namespace

int OpenGLRainbows::LoadSprite(int32_t n, const char* file, uint32_t colour) {
  if (!ValidSprite(n)) return 0;
  // Resetting first means a failed read leaves the slot empty.
  ResetSprite(n);
  RgbaImage image;
  if (!ReadPicture(image, file, colour)) return 0;
  sprites[n].SetFromImage(image, colour, nullptr);
  SpriteInfo& info = spriteInfo[n];
  // A loaded sprite's texture size equals its image size.
  info.textureWidth = info.imageWidth = int16_t(image.width);
  info.textureHeight = info.imageHeight = int16_t(image.height);
  return 1;
}

int OpenGLRainbows::LoadBackground(int32_t n, const char* file) {
  if (!ValidBackground(n)) return 0;
  RgbaImage image;
  // A failed read returns before SetFromImage, so background n keeps its previous picture.
  if (!ReadPicture(image, file, kNoColourKey)) return 0;
  backgrounds[n].SetFromImage(image, kNoColourKey, nullptr);
  return 1;
}

void OpenGLRainbows::FreeBackground(int32_t n) {
  if (ValidBackground(n)) backgrounds[n].Release();
}

int OpenGLRainbows::GrabSprite(int32_t n, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!ValidSprite(n) || !SpriteSideFits(w) || !SpriteSideFits(h)) return 0;
  // Right and bottom edges are summed in unsigned arithmetic, so a large x + w wraps instead of
  // overflowing signed; e.g. x = 10, w = 20 gives 30.
  sprites[n].GrabRect(x, y, int32_t(uint32_t(x) + uint32_t(w)), int32_t(uint32_t(y) + uint32_t(h)),
                      spriteColourKey);
  SpriteInfo& info = spriteInfo[n];
  info.textureWidth = info.imageWidth = int16_t(w);
  info.textureHeight = info.imageHeight = int16_t(h);
  return 1;
}

void OpenGLRainbows::GrabBackground(int32_t n) {
  if (!ValidBackground(n)) return;
  ScreenDevice& screen = GetScreenDevice();
  backgrounds[n].GrabRect(0, 0, screen.width, screen.height, spriteColourKey);
}

void OpenGLRainbows::BlitSprite(int32_t n, float x, float y) {
  if (!ValidSprite(n)) return;
  Surface& s = sprites[n];
  s.Blit(SaturateToInt(x), SaturateToInt(y), 0, 0, s.width, s.height);
}

void OpenGLRainbows::StretchSprite(int32_t n, float x, float y, float w, float h) {
  if (!ValidSprite(n)) return;
  const float right = x + w, bottom = y + h;
  // The engine takes edges rather than sizes: right = x + w, bottom = y + h.
  sprites[n].BlitStretched(SaturateToInt(x), SaturateToInt(y), SaturateToInt(right), SaturateToInt(bottom));
}

void OpenGLRainbows::RotateZoomSprite(int32_t n, float x, float y, float angle, float zoom) {
  if (!ValidSprite(n)) return;
  const Surface& s = sprites[n];
  if (!s.pixels) return;
  Surface t;
  // The rotated copy t can be larger than the sprite, so placement is corrected by the size
  // difference.
  s.Rotate(angle, t);
  if (zoom == 1.0f) {
    // Keeps the centre: e.g. a 46-wide rotated copy of a 32-wide sprite is moved left by 7.
    const int64_t px = int64_t(SaturateToInt(x)) - (t.width - s.width) / 2;
    const int64_t py = int64_t(SaturateToInt(y)) - (t.height - s.height) / 2;
    t.Blit(SaturateToInt(double(px)), SaturateToInt(double(py)), 0, 0, t.width, t.height);
    return;
  }
  // fabs makes a negative zoom the same size as a positive one.
  const double W = std::fabs(double(zoom) * t.width), H = std::fabs(double(zoom) * t.height);
  // The offset uses the unrotated width; e.g. zoom 2, t.width 46 and s.width 32 give W = 92 and x0
  // = x - 30.
  const int32_t x0 = SaturateToInt((W - s.width) * -0.5 + x);
  const int32_t y0 = SaturateToInt((H - s.height) * -0.5 + y);
  t.BlitStretched(x0, y0, SaturateToInt(double(x0) + SaturateToInt(W)),
                  SaturateToInt(double(y0) + SaturateToInt(H)));
}

void OpenGLRainbows::DrawBackground(int32_t n) {
  if (!ValidBackground(n)) return;
  Surface& b = backgrounds[n];
  b.Blit(0, 0, 0, 0, b.width, b.height);
}

void OpenGLRainbows::SetFrameSize(int32_t n, int32_t w, int32_t h) {
  if (!ValidSprite(n)) return;
  spriteInfo[n].frameWidth = int16_t(w);
  spriteInfo[n].frameHeight = int16_t(h);
}

// Cells are numbered row by row; e.g. image width 100 and frame width 32 give 3 per row, so k = 4
// sits at x = 32, y = frameHeight. Fails when the cell size is unset or the row starts below the
// image.
bool OpenGLRainbows::CellRect(int32_t n, int32_t k, int32_t* x, int32_t* y) const {
  if (!ValidSprite(n) || k < 0) return false;
  const SpriteInfo& info = spriteInfo[n];
  const int32_t w = info.frameWidth, h = info.frameHeight;
  if (w <= 0 || h <= 0) return false;
  const int32_t perRow = info.imageWidth / w;
  if (perRow <= 0) return false;
  const int64_t row = k / perRow;
  if (row * h >= info.imageHeight) return false;
  *x = (k % perRow) * w;
  *y = int32_t(row * h);
  return true;
}

void OpenGLRainbows::DrawFrame(int32_t n, int32_t k, float x, float y) {
  int32_t cx, cy;
  if (!CellRect(n, k, &cx, &cy)) return;
  const SpriteInfo& info = spriteInfo[n];
  // Blit takes the source rectangle as start and end coordinates, not as a size.
  sprites[n].Blit(SaturateToInt(x), SaturateToInt(y), cx, cy, cx + info.frameWidth, cy + info.frameHeight);
}

void OpenGLRainbows::SubmitCellQuad(int32_t n, int32_t k, const float* corners) {
  int32_t cx, cy;
  if (!CellRect(n, k, &cx, &cy)) return;
  const SpriteInfo& info = spriteInfo[n];
  const float tw = info.textureWidth, th = info.textureHeight;
  const float du = float(info.frameWidth) / tw;
  // cx / frameWidth recovers the cell's column, so uLeft is that column times the cell's share of
  // the texture width.
  const float uLeft = float(cx / info.frameWidth) * du, uRight = uLeft + du;
  // v runs up from the image's bottom, so the cell's lower edge maps to vBottom.
  const float vBottom = float(info.imageHeight - (cy + info.frameHeight)) / th;
  const float vTop = vBottom + float(info.frameHeight) / th;
  // The uv pairs are in the corners' order: top-left, bottom-left, bottom-right, top-right.
  const float uv[8] = {uLeft, vTop, uLeft, vBottom, uRight, vBottom, uRight, vTop};
  constexpr VertexLayout kCellLayout = VertexLayout().WithTexCoords();  // x, y, u, v
  constexpr int32_t kFloats = kCellLayout.Floats(), kUv = kCellLayout.TexCoordAt();
  float vertices[4 * kFloats];
  for (int i = 0; i < 4; ++i) {
    vertices[i * kFloats + 0] = corners[i * 2];
    vertices[i * kFloats + 1] = corners[i * 2 + 1];
    vertices[i * kFloats + kUv] = uv[i * 2];
    vertices[i * kFloats + kUv + 1] = uv[i * 2 + 1];
  }
  BindSpriteTexture(n);
  SubmitVertexArray(kPrimitiveTriangleFan, 4, vertices, kCellLayout);
}

void OpenGLRainbows::RotateZoomFrame(int32_t n, int32_t k, float x, float y, float angle, float zoom) {
  if (!ValidSprite(n)) return;
  const SpriteInfo& info = spriteInfo[n];
  const int32_t w = info.frameWidth, h = info.frameHeight;
  const float hw = float(w) * (zoom * 0.5f), hh = float(h) * (zoom * 0.5f);
  // The rotation centre is the cell's centre, using integer halves of the cell size.
  const float cx = float(w / 2) + x, cy = float(h / 2) + y;
  // Converts degrees to radians.
  const float a = angle * 0.017453292f;
  const float s = std::sin(a), c = std::cos(a);
  const float offsets[8] = {-hw, -hh, -hw, hh, hw, hh, hw, -hh};
  float corners[8];
  for (int i = 0; i < 4; ++i) {
    const float dx = offsets[i * 2], dy = offsets[i * 2 + 1];
    // Each corner is rounded up to a whole pixel.
    corners[i * 2] = std::ceil(cx + dx * c + dy * s);
    corners[i * 2 + 1] = std::ceil(cy - dx * s + dy * c);
  }
  SubmitCellQuad(n, k, corners);
}

void OpenGLRainbows::StretchFrame(int32_t n, int32_t k, float x, float y, float w, float h) {
  const float left = std::ceil(x), top = std::ceil(y);
  // Corners are rounded up so the quad covers whole pixels.
  const float right = left + std::ceil(w) + 0.1f, bottom = top + std::ceil(h) + 0.1f;
  const float corners[8] = {left, top, left, bottom, right, bottom, right, top};
  SubmitCellQuad(n, k, corners);
}

int OpenGLRainbows::SpriteCollision(int32_t na, int32_t nb, int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
  if (!ValidSprite(na) || !ValidSprite(nb)) return 0;
  const Surface &a = sprites[na], &b = sprites[nb];
  // Checked here because an empty slot can still be a valid number.
  if (!a.pixels || !b.pixels) return 0;  // an empty slot has no solid pixel
  return a.Collide(xa, ya, b, xb, yb);
}

int OpenGLRainbows::FrameCollision(int32_t na, int32_t ka, int32_t xa, int32_t ya, int32_t nb, int32_t kb,
                                   int32_t xb, int32_t yb) {
  if (!ValidSprite(na) || !ValidSprite(nb)) return 0;
  const Surface &a = sprites[na], &b = sprites[nb];
  if (!a.pixels || !b.pixels) return 0;
  int32_t rect[2][4];
  const int32_t slot[2] = {na, nb}, cell[2] = {ka, kb};
  for (int i = 0; i < 2; ++i) {
    const SpriteInfo& info = spriteInfo[slot[i]];
    int32_t* r = rect[i];
    // A sprite with no cell size collides as its whole image.
    if (info.frameWidth == 0) {
      r[0] = r[1] = 0;
      r[2] = info.imageWidth;
      r[3] = info.imageHeight;
    } else {
      // A cell outside the strip makes the whole test report no hit.
      if (!CellRect(slot[i], cell[i], &r[0], &r[1])) return 0;
      r[2] = info.frameWidth;
      r[3] = info.frameHeight;
    }
  }
  return a.CollideCells(xa, ya, rect[0][0], rect[0][1], rect[0][2], rect[0][3], b, xb, yb, rect[1][0],
                        rect[1][1], rect[1][2], rect[1][3]);
}

void OpenGLRainbows::BindSpriteTexture(int32_t n) {
  // Invalid numbers become -1, which unbinds the texture and makes polygons untextured.
  if (!ValidSprite(n)) n = -1;
  boundTextureSprite = n;
  if (n < 0) {
    BindTexture(nullptr, 0, 0);
    return;
  }
  Surface& s = sprites[n];
  BindTexture(s.pixels, s.width, s.height);
  SetTextureColourKey(s.colourKey, s.hasKey);
}

// A single call sets the key for later sprite loads, grabs, offscreens and font loads.
void OpenGLRainbows::SetColourKey(uint32_t colour) { spriteColourKey = fontColourKey = colour; }

void OpenGLRainbows::GetSpriteSize(int32_t n, int32_t* width, int32_t* height) {
  const bool ok = ValidSprite(n);
  // Reports the surface's own size, not the record's imageWidth and imageHeight.
  if (width) *width = ok ? sprites[n].width : 0;
  if (height) *height = ok ? sprites[n].height : 0;
}
