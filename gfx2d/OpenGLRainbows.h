// The 2D drawing engine: sprites, backgrounds, offscreen screens and fonts on
// the console's screen, the frame presentation with its pacing, and the
// engine clock. One instance lives in the runtime's `graphics`; main thread
// only. Sprite, background and offscreen numbers are checked against their
// tables: an out-of-range number draws nothing, loads nothing and collides
// with nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx2d/Font.h"
#include "gfx2d/Surface.h"
#include "render/DisplayList.h"
#include "runtime/GrowArray.h"

constexpr int32_t kSpriteCount = 65536;
constexpr int32_t kBackgroundCount = 16;
constexpr int32_t kOffscreenCount = 32;
constexpr int32_t kFontCount = 32;
// Sprite slot that saves the screen corner under a selected offscreen.
constexpr int32_t kOffscreenSaveSlot = 65503;

// Per-slot sizes of a sprite (textures may be larger than their picture).
struct SpriteInfo {
  int32_t reserved[2];   // only ever cleared
  int16_t textureWidth;  // -1 when empty
  int16_t textureHeight;
  int16_t imageWidth;  // 0 when empty
  int16_t imageHeight;
  int16_t frameWidth;  // animation cell size; 0 = no cells
  int16_t frameHeight;
};
static_assert(sizeof(SpriteInfo) == 20, "one sprite record is 20 bytes");

struct OffscreenScreen {
  int32_t reserved[2] = {0, 0};
  int32_t spriteSlot = 0;
  // Set by CreateOffscreen: an offscreen never created is not selected, so
  // it cannot overwrite sprite 0.
  uint8_t created = 0;
};

// One vertex of the 2D polygon: x, y, u, v and a colour (its texture
// coordinates are read when a texture is bound).
struct PolygonVertex {
  float x, y, u, v, r, g, b, unused;
};
constexpr VertexLayout kPolygonLayout = VertexLayout().WithColours().WithColourSlot();
static_assert(sizeof(PolygonVertex) == sizeof(float) * kPolygonLayout.Floats() &&
                  offsetof(PolygonVertex, u) == sizeof(float) * kPolygonLayout.TexCoordAt() &&
                  offsetof(PolygonVertex, r) == sizeof(float) * kPolygonLayout.ColourAt(),
              "the polygon's vertex is the stream SubmitVertexArray reads");

// The polygon under construction (BeginPolygon .. EndPolygon).
extern GrowArray<PolygonVertex> polygonVertices;
// Sprite of the last texture bind; negative: no texture.
extern int32_t boundTextureSprite;

class OpenGLRainbows {
 public:
  // The engine clock's origin and the frame deadline.
  struct FrameTimer {
    uint8_t initialised = 0;  // InitGraphics has run
    double nextDeadline = 0;  // engine clock ms: earliest release of the next frame
    double framePeriod = 0;   // ms per frame
    int32_t clockStartSeconds = 0;
    int32_t clockStartMicroseconds = 0;
  };

  OpenGLRainbows();
  virtual ~OpenGLRainbows();
  OpenGLRainbows(const OpenGLRainbows&) = delete;
  OpenGLRainbows& operator=(const OpenGLRainbows&) = delete;

  // --- screen, frames and clock ---
  // Sets up the screen device and the frame timer. title, reserved,
  // screenOption and fullScreen select nothing on this console. Returns 1.
  int InitGraphics(const char* title, int32_t width, int32_t height, int32_t reserved, int32_t fps,
                   int32_t screenOption, int32_t fullScreen);
  // Shows the drawn frame, prepares the next one (background 0 or black,
  // depth buffer at its farthest) and waits for the frame deadline. Returns
  // the milliseconds waited plus 1.
  double ShowFrame();
  void SetFrameRateLimit(int32_t fps);
  // Milliseconds since the clock origin (the epoch unless ResetTimer ran).
  double EngineClock() const;
  void ResetTimer();
  // The viewport of the screen device and of the renderer's 2D set-up; a
  // width or height below 1 selects the whole screen.
  void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
  void SetScreenSize(int32_t width, int32_t height);
  int SetScreenFlag();
  int ClearScreenFlag();
  // The console has no window to close.
  int IsWindowOpen() const { return 1; }
  // The sprite colour key as the screen stores it: 0xRR GG BB 00 with the
  // bits the screen drops zero; 0 for key 0.
  uint32_t QuantiseColour();
  void ResetSprite(int32_t n);
  void ResetAllSprites();
  // Accepted and ignored on this console.
  void SetScreenMode(int32_t width, int32_t height, int32_t setting) {
    (void)width, (void)height, (void)setting;
  }
  void SetRenderFlag(int32_t flag) { (void)flag; }
  void PrintText3D(int32_t font, const char* text, float x, float y, float z) {
    (void)font, (void)text, (void)x, (void)y, (void)z;
  }
  void DrawSprite3D(int16_t n, float x, float y, float z) { (void)n, (void)x, (void)y, (void)z; }
  // Complete the engine's interface; nothing calls them, and on this console
  // they have nothing to do.
  int ReservedQueryA() const { return 0; }
  int ReservedQueryB() const { return 0; }
  int ReservedQueryC() const { return 0; }
  int ReservedQueryD() const { return 0; }
  int ReservedQueryE() const { return 1; }
  void ReservedHookA() {}
  void ReservedHookB() {}

  // --- fonts ---
  // Font n (0..31) from an image file, fontColourKey made transparent. 1 when
  // it loaded; 0 leaves the font empty.
  int LoadFont(int32_t n, const char* name);
  // Font n from the built-in glyph set.
  void LoadDefaultFont(int32_t n);
  // Text in font n with its first glyph's top-left corner at (x, y),
  // truncated toward zero.
  void PrintText(int32_t n, const char* text, float x, float y);
  // Font n's glyph cell size.
  void GetFontSize(int32_t n, int32_t* width, int32_t* height);

  // --- saving pictures ---
  // Saves a buffer of three-byte B, G, R pixels (rowLength per row), its
  // top-left width x height block, as PNG or 24-bit BMP by the name's
  // ending; pixels of the sprite colour key become transparent or 0x8000FF.
  int SaveImage(const char* name, const uint8_t* buffer, int32_t width, int32_t height, int32_t rowLength);
  // Saves sprite n's picture (its image size); 0 without a file for an
  // empty slot or a number outside the table.
  int SaveSprite(int32_t n, const char* name);
  // Saves the picture in the drawing buffer.
  int SaveScreen(const char* name);

  // --- sprites, backgrounds and cells ---
  int LoadSprite(int32_t n, const char* file, uint32_t colour);
  int LoadBackground(int32_t n, const char* file);
  void FreeBackground(int32_t n);
  // 0, the slot untouched, when a side does not fit a sprite record.
  int GrabSprite(int32_t n, int32_t x, int32_t y, int32_t w, int32_t h);
  void GrabBackground(int32_t n);
  void BlitSprite(int32_t n, float x, float y);
  void StretchSprite(int32_t n, float x, float y, float w, float h);
  void RotateZoomSprite(int32_t n, float x, float y, float angle, float zoom);
  void DrawBackground(int32_t n);
  void SetFrameSize(int32_t n, int32_t w, int32_t h);
  void DrawFrame(int32_t n, int32_t k, float x, float y);
  void RotateZoomFrame(int32_t n, int32_t k, float x, float y, float angle, float zoom);
  void StretchFrame(int32_t n, int32_t k, float x, float y, float w, float h);
  int SpriteCollision(int32_t na, int32_t nb, int32_t xa, int32_t ya, int32_t xb, int32_t yb);
  int FrameCollision(int32_t na, int32_t ka, int32_t xa, int32_t ya, int32_t nb, int32_t kb, int32_t xb,
                     int32_t yb);
  void BindSpriteTexture(int32_t n);
  void SetColourKey(uint32_t colour);
  void GetSpriteSize(int32_t n, int32_t* width, int32_t* height);

  // --- offscreens, polygons and primitives ---
  // Nothing when a side or its texture side does not fit a sprite record.
  void CreateOffscreen(int32_t n, int32_t s, int32_t w, int32_t h);
  void UseOffscreen(int32_t n);
  void EndOffscreen();
  void BeginPolygon(int32_t n);
  void AddPolygonVertex(int32_t x, int32_t y, float tx, float ty, uint32_t colour);
  void EndPolygon();
  void FillRect(float x, float y, float w, float h, uint32_t colour);
  void SetPixel(float x, float y, uint32_t colour);
  void DrawLine(float x1, float y1, float x2, float y2, uint32_t colour);
  uint32_t GetPixel(int32_t x, int32_t y);

  static bool ValidSprite(int32_t n) { return n >= 0 && n < kSpriteCount; }
  static bool ValidBackground(int32_t n) { return n >= 0 && n < kBackgroundCount; }

  GrowArray<int32_t> reservedList;  // kept empty
  SpriteInfo* spriteInfo = nullptr;
  float alphaFraction = 0;
  OffscreenScreen offscreens[kOffscreenCount];
  int32_t currentOffscreen = -1;
  Surface sprites[kSpriteCount];
  Surface backgrounds[kBackgroundCount];
  Font fonts[kFontCount];
  int32_t screenWidth = 0, screenHeight = 0;
  uint8_t screenFlag = 0;
  int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
  uint32_t spriteColourKey = 0x8000FF;
  uint32_t fontColourKey = 0;
  FrameTimer frameTimer;

 private:
  // Top-left picture position of cell k of sprite n; false when the sprite
  // has no such cell (no cell size, a negative cell, no cell in a row, or a
  // cell wholly below the picture).
  bool CellRect(int32_t n, int32_t k, int32_t* x, int32_t* y) const;
  // Draws cell k of sprite n as one textured quad through the renderer:
  // corners (x, y) per vertex in fan order top-left, bottom-left,
  // bottom-right, top-right.
  void SubmitCellQuad(int32_t n, int32_t k, const float* corners);
  // Run by InitGraphics once the frame timer is set; nothing to prepare on
  // this console.
  void StartupHook() {}
  // Saves the top-left width x height block of a surface, clipped to it.
  int SaveSurface(const char* name, const Surface& surface, int32_t width, int32_t height);
};
