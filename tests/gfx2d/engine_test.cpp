// The drawing engine on the console stand-in: its tables, frame presentation
// and pacing on the virtual clock, the viewport, sprites, backgrounds, cells
// (blitted and as textured quads through the renderer), collisions,
// offscreens, polygons and primitives, checked at the pixels they draw.
#include "gfx2d/OpenGLRainbows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "platform/Display.h"
#include "platform/PhysicalMemory.h"
#include "render/RenderState.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Every clock reading advances the virtual clock by 1 ms; set before the
// clock is first read.
const bool kVirtualClock = [] { return setenv("KORVEX_VIRTUAL_CLOCK", "1", 1) == 0; }();

constexpr uint32_t kKeyColour = 0x8000F8;  // stored exactly as RGB565 0xF810
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF;
constexpr uint16_t kPaint = 0x4208;  // a grey the art uses nowhere

int UsedUpperPages() {
  int used = 0;
  for (int i = 0; i < kUpperPageCount; ++i) used += upperPageTable[i] > 0;
  return used;
}

class Engine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kVirtualClock);
    CloseUpperMemory();
    engine = std::make_unique<OpenGLRainbows>();
    CaptureStdout();
    EXPECT_EQ(engine->InitGraphics("Zabbermaw", 320, 240, 0, 60, 0, 1), 1);
    fflush(stdout);
    GetCapturedStdout();
    screen = &GetScreenDevice();
  }
  void TearDown() override {
    screen->SetAlpha(0);
    engine.reset();
  }

  // A sprite or background file: art as an RGB PNG, '.' in the key colour.
  std::string ArtFile(const std::string& name, const std::vector<std::string>& art) {
    RgbaImage im;
    ImageFromArt(im, art);
    std::vector<Bytes> rows;
    for (int y = 0; y < im.height; ++y) {
      Bytes row;
      for (int x = 0; x < im.width; ++x) {
        const uint8_t* p = im.PixelAt(x, y);
        const bool key = p[3] == 0;
        row.push_back(key ? 0xF8 : p[0]);
        row.push_back(key ? 0x00 : p[1]);
        row.push_back(key ? 0x80 : p[2]);
      }
      rows.push_back(row);
    }
    const std::string path = folder / name;
    EXPECT_TRUE(WritePng(path, Png(im.width, im.height, PNG_COLOR_TYPE_RGB, 8, rows)));
    return path;
  }
  // Solid art of one letter.
  static std::vector<std::string> Block(int w, int h, char c) {
    return std::vector<std::string>(size_t(h), std::string(size_t(w), c));
  }
  void LoadArt(int32_t n, const std::vector<std::string>& art) {
    ASSERT_EQ(engine->LoadSprite(n, ArtFile("s" + std::to_string(n) + ".png", art).c_str(), kKeyColour), 1);
  }
  struct Vertex {
    int32_t x, y;
    float tx, ty;
    uint32_t colour;
  };
  // One polygon from BeginPolygon to EndPolygon.
  void DrawPolygon(int32_t sprite, const std::vector<Vertex>& vertices) {
    engine->BeginPolygon(sprite);
    EXPECT_EQ(polygonVertices.count, 0);
    for (const Vertex& v : vertices) engine->AddPolygonVertex(v.x, v.y, v.tx, v.ty, v.colour);
    engine->EndPolygon();
  }
  void Paint(uint16_t c) {
    for (int i = 0; i < 320 * 240; ++i) screen->drawBuffer[i] = c;
  }
  uint16_t At(int x, int y) const { return screen->drawBuffer[y * 320 + x]; }
  // Screen pixels as art; '.' for the paint colour.
  std::vector<std::string> Screen(int x, int y, int w, int h) const {
    return Art(screen->drawBuffer + y * 320 + x, w, h, 320, kPaint);
  }

  TempFolder folder;
  std::unique_ptr<OpenGLRainbows> engine;
  ScreenDevice* screen = nullptr;
};

TEST(EngineObject, ConstructionEmptiesEverySlotAndDestructionReleasesEverything) {
  CloseUpperMemory();
  CaptureStdout();
  GetScreenDevice().Init(320, 240, 0);
  GetCapturedStdout();
  const int before = UsedUpperPages();
  auto* e = new OpenGLRainbows;
  EXPECT_EQ(e->currentOffscreen, -1);
  EXPECT_EQ(e->alphaFraction, 0.0f);
  EXPECT_EQ(e->spriteColourKey, 0x8000FFu);
  EXPECT_EQ(e->fontColourKey, 0u);
  EXPECT_EQ(e->frameTimer.initialised, 0);
  for (int32_t n : {0, 1, 65503, 65535}) {
    const SpriteInfo& i = e->spriteInfo[n];
    EXPECT_EQ(i.textureWidth, -1);
    EXPECT_EQ(i.textureHeight, -1);
    EXPECT_EQ(i.imageWidth, 0);
    EXPECT_EQ(i.imageHeight, 0);
    EXPECT_EQ(i.frameWidth, 0);
    EXPECT_EQ(e->sprites[n].pixels, nullptr);
  }
  // Pictures in sprites and backgrounds hold upper memory until the engine goes.
  RgbaImage im;
  ImageFromArt(im, {"RG", "B."});
  e->sprites[7].SetFromImage(im, 0, nullptr);
  e->sprites[65535].SetFromImage(im, 0, nullptr);
  e->backgrounds[15].SetFromImage(im, 0, nullptr);
  e->SetFrameSize(7, 16, 16);
  e->ResetSprite(7);
  EXPECT_EQ(e->sprites[7].pixels, nullptr);
  EXPECT_EQ(e->spriteInfo[7].frameWidth, 16);  // the cell size survives
  EXPECT_GT(UsedUpperPages(), before);
  delete e;
  EXPECT_EQ(UsedUpperPages(), before);
}

TEST_F(Engine, FramePeriodFollowsTheFrameRate) {
  const struct {
    int32_t fps;
    double period;
  } cases[] = {{60, 1000.0 / 60}, {1, 1000.0}, {0, 2.0}, {-5, 2.0}};
  for (const auto& c : cases) {
    engine->SetFrameRateLimit(c.fps);
    EXPECT_DOUBLE_EQ(engine->frameTimer.framePeriod, c.period) << c.fps;
  }
  EXPECT_EQ(engine->frameTimer.initialised, 1);
  EXPECT_EQ(engine->screenWidth, 320);
  EXPECT_EQ(engine->screenHeight, 240);
}

TEST_F(Engine, FramesAreReleasedOnTheFrameRateGrid) {
  OpenGLRainbows::FrameTimer& t = engine->frameTimer;
  t.framePeriod = 16.0;
  // The first frame after the set-up is released at once and starts the grid.
  const double origin = t.nextDeadline;
  engine->ShowFrame();
  EXPECT_DOUBLE_EQ(t.nextDeadline, origin + 16.0);
  for (int k = 2; k <= 5; ++k) {
    const double deadline = t.nextDeadline;
    const double waited = engine->ShowFrame();
    const double released = engine->EngineClock() - 1;  // the reading that ended the wait
    EXPECT_GT(released, deadline);
    EXPECT_LE(released, deadline + 1);
    EXPECT_GE(waited, 1.0);
    EXPECT_DOUBLE_EQ(t.nextDeadline, origin + 16.0 * k);
  }

  // Deadline 10 ms ahead: readings 1 ms apart end the wait 11 ms after it began.
  t.nextDeadline = engine->EngineClock() + 10;
  double deadline = t.nextDeadline;
  EXPECT_DOUBLE_EQ(engine->ShowFrame(), 11.0);
  EXPECT_DOUBLE_EQ(t.nextDeadline, deadline + 16.0);

  // A late frame does not wait; missed periods are skipped.
  t.nextDeadline = engine->EngineClock() - 50;
  deadline = t.nextDeadline;
  EXPECT_DOUBLE_EQ(engine->ShowFrame(), 2.0);
  EXPECT_DOUBLE_EQ(t.nextDeadline, deadline + 64.0);

  // A clock gone back or jumped far ahead moves the deadline to now instead
  // of spinning or catching up for ages.
  for (double offset : {1.0e9, -1.0e9}) {
    t.nextDeadline = engine->EngineClock() + offset;
    const double start = engine->EngineClock();
    EXPECT_LT(engine->ShowFrame(), 5.0) << offset;
    EXPECT_GT(t.nextDeadline, start) << offset;
    EXPECT_LT(t.nextDeadline, start + 20.0) << offset;
  }
}

TEST_F(Engine, EachNewFrameStartsFromBackgroundZeroOrBlackWithTheDepthBufferReset) {
  ASSERT_EQ(engine->LoadBackground(0, ArtFile("bg.png", {"RG", "BW"}).c_str()), 1);
  for (int frame = 0; frame < 2; ++frame) {
    Paint(kGreen);
    std::fill_n(screen->depthBuffer, 320 * 240, 0x1234);
    engine->ShowFrame();
    // The drawn frame is on view, the new one starts from the background.
    EXPECT_EQ(platform::ShownPixels()[100 * 320 + 100], kGreen);
    EXPECT_EQ(Screen(0, 0, 2, 2), (std::vector<std::string>{"RG", "BW"}));
    EXPECT_EQ(renderState.colourBuffer, screen->drawBuffer);
    for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(screen->depthBuffer[i], 0xFFFF) << i;
  }
  engine->FreeBackground(0);
  Paint(kGreen);
  engine->ShowFrame();
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(screen->drawBuffer[i], 0) << i;
}

TEST_F(Engine, ViewportSetsTheDeviceClampedAndTheRendererAsAsked) {
  const struct {
    int32_t x, y, w, h;
    int32_t ox, oy, vw, vh;  // device
    int32_t ex, ey, ew, eh;  // engine and renderer
  } cases[] = {
      {10, 20, 0, 0, 10, 20, 310, 220, 10, 20, 320, 240},
      {-30, 0, 100, 50, 0, 0, 100, 50, -30, 0, 100, 50},
      {300, 230, 50, 50, 300, 230, 20, 10, 300, 230, 50, 50},
      {5, 6, 7, -1, 5, 6, 315, 234, 5, 6, 320, 240},
  };
  for (const auto& c : cases) {
    engine->SetViewport(c.x, c.y, c.w, c.h);
    EXPECT_EQ((std::vector<int32_t>{screen->originX, screen->originY, screen->viewWidth, screen->viewHeight}),
              (std::vector<int32_t>{c.ox, c.oy, c.vw, c.vh}))
        << c.x << "," << c.y;
    EXPECT_EQ((std::vector<int32_t>{engine->viewportX, engine->viewportY, engine->viewportWidth,
                                    engine->viewportHeight}),
              (std::vector<int32_t>{c.ex, c.ey, c.ew, c.eh}));
    const swr::RasterizerSubdivAffine& r = renderState.rasterizer;
    EXPECT_EQ(r.clipX0, std::max(c.ex, 0));
    EXPECT_EQ(r.clipY0, std::max(c.ey, 0));
    const swr::GeometryPipeline& p = renderState.pipeline;
    EXPECT_EQ(p.viewportCenterX, (c.ex + c.ew / 2) * 65536);
    EXPECT_EQ(p.viewportCenterY, (c.ey + c.eh / 2) * 65536);
    EXPECT_EQ(p.viewportHalfWidth, c.ew / 2);
    EXPECT_EQ(p.viewportHalfHeight, c.eh / 2);
    EXPECT_EQ(renderState.depthTestEnabled, 0);
  }
}

TEST_F(Engine, QuantiseColourProbesWithoutChangingThePixel) {
  const uint16_t probe = 0x1234;
  screen->drawBuffer[4 * 320 + 4] = probe;
  EXPECT_EQ(engine->QuantiseColour(), 0xF8008000u);  // the default key 0x8000FF
  engine->spriteColourKey = 0xFFFFFF;
  EXPECT_EQ(engine->QuantiseColour(), 0xF8FCF800u);
  EXPECT_EQ(screen->drawBuffer[4 * 320 + 4], probe);
  // Blending on, the probe still stores the key plainly (a blend would give
  // a mix of key and pixel), and restores the pixel.
  engine->spriteColourKey = 0x8000FF;
  for (int16_t alpha : {-128, -1, 100, 255}) {
    screen->SetAlpha(alpha);
    EXPECT_EQ(engine->QuantiseColour(), 0xF8008000u) << alpha;
    EXPECT_EQ(screen->drawBuffer[4 * 320 + 4], probe) << alpha;
  }
  screen->SetAlpha(0);
  engine->spriteColourKey = 0;
  EXPECT_EQ(engine->QuantiseColour(), 0u);
  engine->spriteColourKey = 0x8000FF;
  engine->SetViewport(318, 0, 2, 2);  // probe off the screen
  EXPECT_EQ(engine->QuantiseColour(), 0u);
}

TEST_F(Engine, SpritesLoadDrawStretchAndRotate) {
  LoadArt(1, {"RG.", "BW."});
  const SpriteInfo& info = engine->spriteInfo[1];
  EXPECT_EQ((std::vector<int>{info.textureWidth, info.textureHeight, info.imageWidth, info.imageHeight}),
            (std::vector<int>{3, 2, 3, 2}));
  int32_t w, h;
  engine->GetSpriteSize(1, &w, &h);
  EXPECT_EQ(w * 10 + h, 32);

  // Plain, keyed, positions truncated toward zero.
  Paint(kPaint);
  engine->BlitSprite(1, 10.9f, 20.2f);
  engine->BlitSprite(1, -0.9f, 0.0f);
  EXPECT_EQ(Screen(10, 20, 4, 2), (std::vector<std::string>{"RG..", "BW.."}));
  EXPECT_EQ(Screen(0, 0, 4, 2), (std::vector<std::string>{"RG..", "BW.."}));

  // Stretched onto (x, y) .. (x + w, y + h).
  Paint(kPaint);
  engine->StretchSprite(1, 30.5f, 40.0f, 6.0f, 4.0f);
  EXPECT_EQ(Screen(30, 40, 7, 4), (std::vector<std::string>{"RRRGG..", "RRRGG..", "BBBWW..", "BBBWW.."}));

  // Rotated by 0 at zoom 1: the 28 x 28 rotated picture of a 10 x 20 sprite
  // is placed so that the sprite lands where an unrotated blit puts it.
  LoadArt(2, Block(10, 20, 'R'));
  Paint(kPaint);
  engine->RotateZoomSprite(2, 50.0f, 60.0f, 0.0f, 1.0f);
  EXPECT_EQ(At(54, 70), kRed);
  EXPECT_EQ(At(47, 70), kPaint);
  EXPECT_EQ(At(62, 70), kPaint);
  // Quarter turn: 20 wide, 10 high about the same centre (55, 70).
  Paint(kPaint);
  engine->RotateZoomSprite(2, 50.0f, 60.0f, 90.0f, 1.0f);
  EXPECT_EQ(At(47, 70), kRed);
  EXPECT_EQ(At(62, 70), kRed);
  EXPECT_EQ(At(55, 62), kPaint);
  // Zoom 2 doubles it about the centre: 20 x 40 from (45, 50).
  Paint(kPaint);
  engine->RotateZoomSprite(2, 50.0f, 60.0f, 0.0f, 2.0f);
  EXPECT_EQ(At(47, 52), kRed);
  EXPECT_EQ(At(63, 88), kRed);
  EXPECT_EQ(At(42, 70), kPaint);
  EXPECT_EQ(At(55, 47), kPaint);

  // Numbers outside the tables touch nothing.
  Paint(kPaint);
  for (int32_t n : {-1, 65536}) {
    EXPECT_EQ(engine->LoadSprite(n, ArtFile("x.png", {"R"}).c_str(), kKeyColour), 0);
    engine->BlitSprite(n, 0, 0);
    engine->StretchSprite(n, 0, 0, 10, 10);
    engine->RotateZoomSprite(n, 0, 0, 10, 2);
    engine->GetSpriteSize(n, &w, &h);
    EXPECT_EQ(w + h, 0);
  }
  EXPECT_EQ(Screen(0, 0, 12, 12), (std::vector<std::string>(12, std::string(12, '.'))));
}

TEST_F(Engine, FailedLoadsEmptyASpriteButKeepABackground) {
  LoadArt(3, {"RG"});
  engine->SetFrameSize(3, 16, 16);
  EXPECT_EQ(engine->LoadSprite(3, (folder / "missing.png").c_str(), kKeyColour), 0);
  EXPECT_EQ(engine->sprites[3].pixels, nullptr);
  EXPECT_EQ(engine->spriteInfo[3].textureWidth, -1);
  EXPECT_EQ(engine->spriteInfo[3].frameWidth, 16);

  ASSERT_EQ(engine->LoadBackground(2, ArtFile("b.png", {"RG.", "BWR"}).c_str()), 1);
  EXPECT_EQ(engine->LoadBackground(2, (folder / "missing.png").c_str()), 0);
  EXPECT_EQ(engine->LoadBackground(16, ArtFile("c.png", {"R"}).c_str()), 0);
  // Drawn at the viewport origin, clipped to the viewport; the file's key
  // colour is an ordinary colour in a background.
  Paint(kPaint);
  engine->SetViewport(100, 50, 2, 2);
  engine->DrawBackground(2);
  engine->SetViewport(0, 0, 0, 0);
  EXPECT_EQ(Screen(100, 50, 3, 3), (std::vector<std::string>{"RG.", "BW.", "..."}));
  EXPECT_EQ(engine->backgrounds[2].pixels[2], 0xF810);  // the key colour is kept as a colour
  EXPECT_EQ(engine->backgrounds[2].hasKey, 0);
}

TEST_F(Engine, GrabsTakeTheViewportRectangleAndTheWholeScreen) {
  Paint(kPaint);
  screen->drawBuffer[21 * 320 + 11] = kRed;
  engine->SetViewport(10, 20, 50, 50);
  EXPECT_EQ(engine->GrabSprite(4, 1, 1, 3, 2), 1);
  EXPECT_EQ(engine->spriteInfo[4].imageWidth, 3);
  EXPECT_EQ(engine->spriteInfo[4].textureHeight, 2);
  EXPECT_EQ(engine->sprites[4].pixels[0], kRed);
  engine->GrabBackground(1);
  EXPECT_EQ(engine->backgrounds[1].width, 320);
  EXPECT_EQ(engine->backgrounds[1].pixels[1 * 320 + 1], kRed);
  EXPECT_EQ(engine->backgrounds[1].hasKey, 1);  // outside the viewport
}

// A sprite record keeps sides as signed 16-bit values: a grab or an offscreen
// whose side (or texture side) would wrap there is refused, the slot as it was.
TEST_F(Engine, GrabsAndOffscreensRefuseSidesASpriteRecordCannotHold) {
  const SpriteInfo& info = engine->spriteInfo[4];
  const struct {
    int32_t w, h;
    int result;
  } grabs[] = {{40000, 1, 0}, {1, 40000, 0}, {-40000, 1, 0}, {32768, 1, 0}, {-32768, 1, 0},
               {1, 70000, 0}, {32767, 1, 1}, {-32767, 1, 1}, {1, 32767, 1}, {3, -2, 1}};
  for (const auto& c : grabs) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    ASSERT_EQ(engine->GrabSprite(4, 0, 0, 2, 2), 1);
    const uint16_t* before = engine->sprites[4].pixels;
    EXPECT_EQ(engine->GrabSprite(4, 0, 0, c.w, c.h), c.result);
    const std::vector<int> expected =
        c.result ? std::vector<int>{c.w, c.h, c.w, c.h} : std::vector<int>{2, 2, 2, 2};
    EXPECT_EQ((std::vector<int>{info.imageWidth, info.imageHeight, info.textureWidth, info.textureHeight}),
              expected);
    if (!c.result) {
      EXPECT_EQ(engine->sprites[4].pixels, before);
    }
  }

  const SpriteInfo& made = engine->spriteInfo[3];
  const struct {
    int32_t w, h;
    bool made;
  } offscreens[] = {{40000, 2, false},  {2, 40000, false},
                    {-40000, 2, false}, {16385, 2, false},  // its texture would be 32768 wide
                    {2, 16385, false},  {16384, 2, true}};
  for (const auto& c : offscreens) {
    SCOPED_TRACE(testing::Message() << "offscreen " << c.w << " x " << c.h);
    engine->offscreens[0].created = 0;
    ASSERT_EQ(engine->GrabSprite(3, 0, 0, 2, 2), 1);
    engine->CreateOffscreen(0, 3, c.w, c.h);
    EXPECT_EQ(engine->offscreens[0].created, c.made ? 1 : 0);
    const std::vector<int> expected =
        c.made ? std::vector<int>{c.w, c.h, 16384, 2} : std::vector<int>{2, 2, 2, 2};
    EXPECT_EQ((std::vector<int>{made.imageWidth, made.imageHeight, made.textureWidth, made.textureHeight}),
              expected);
  }
}

// A 32 x 16 strip of two 16 x 16 cells; cell 1 has red, green and blue
// quarters and a transparent one.
std::vector<std::string> TwoCells() {
  std::vector<std::string> art;
  for (int y = 0; y < 16; ++y) {
    std::string row(16, y < 8 ? 'W' : 'K');
    row += y < 8 ? std::string(8, 'R') + std::string(8, 'G') : std::string(8, 'B') + "........";
    art.push_back(row);
  }
  return art;
}

TEST_F(Engine, CellsAreCutRowByRowAndDrawnThroughTheBlitter) {
  // 64 x 32 with 16 x 16 cells: 4 per row; cell k filled with digit k.
  std::vector<std::string> art(32, std::string(64, ' '));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) art[y][x] = char('1' + (y / 16) * 4 + x / 16);
  LoadArt(5, art);
  engine->SetFrameSize(5, 16, 16);
  const auto grey = [](int k) {
    const int v = (k + 1) * 16;
    return uint16_t((v >> 3) << 11 | (v >> 2) << 5 | v >> 3);
  };
  Paint(kPaint);
  engine->DrawFrame(5, 5, 100.7f, 50.0f);
  EXPECT_EQ(At(100, 50), grey(5));
  EXPECT_EQ(At(115, 65), grey(5));
  EXPECT_EQ(At(116, 65), kPaint);
  EXPECT_EQ(At(100, 66), kPaint);

  // No such cell: past the picture, negative, no cell size, or cells wider
  // than the picture. None draws.
  Paint(kPaint);
  const struct {
    int16_t w, h;
    int32_t k;
  } none[] = {{16, 16, 8}, {16, 16, -1}, {0, 0, 0}, {16, 0, 0}, {-16, 16, 0}, {65, 16, 0}};
  for (const auto& c : none) {
    engine->SetFrameSize(5, c.w, c.h);
    engine->DrawFrame(5, c.k, 0, 0);
    engine->StretchFrame(5, c.k, 0, 0, 32, 32);
    engine->RotateZoomFrame(5, c.k, 0, 0, 30, 2);
  }
  engine->StretchFrame(-1, 0, 0, 0, 32, 32);
  engine->RotateZoomFrame(70000, 0, 0, 0, 30, 2);
  EXPECT_EQ(Screen(0, 0, 40, 40), (std::vector<std::string>(40, std::string(40, '.'))));
}

TEST_F(Engine, StretchedAndRotatedCellsAreTexturedQuadsThroughTheRenderer) {
  LoadArt(6, TwoCells());
  engine->SetFrameSize(6, 16, 16);
  Paint(kPaint);
  engine->StretchFrame(6, 1, 100.0f, 100.0f, 32.0f, 32.0f);
  EXPECT_EQ(boundTextureSprite, 6);
  EXPECT_EQ(renderState.texture.colourKeyEnabled, 1);
  EXPECT_EQ(At(108, 108), kRed);
  EXPECT_EQ(At(124, 108), kGreen);
  EXPECT_EQ(At(108, 124), kBlue);
  EXPECT_EQ(At(124, 124), kPaint);  // key texels are not drawn
  EXPECT_EQ(At(98, 108), kPaint);
  EXPECT_EQ(At(135, 108), kPaint);

  // Quarter turn counter-clockwise at zoom 2 about the cell's centre
  // (108, 108): top-left goes to bottom-left, top-right to top-left.
  Paint(kPaint);
  engine->RotateZoomFrame(6, 1, 100.0f, 100.0f, 90.0f, 2.0f);
  EXPECT_EQ(At(100, 116), kRed);
  EXPECT_EQ(At(100, 100), kGreen);
  EXPECT_EQ(At(116, 116), kBlue);
  EXPECT_EQ(At(116, 100), kPaint);
  EXPECT_EQ(At(90, 108), kPaint);

  // A negative angle turns the other way: top-left goes to top-right,
  // bottom-left to top-left.
  Paint(kPaint);
  engine->RotateZoomFrame(6, 1, 100.0f, 100.0f, -90.0f, 2.0f);
  EXPECT_EQ(At(116, 100), kRed);
  EXPECT_EQ(At(116, 116), kGreen);
  EXPECT_EQ(At(100, 100), kBlue);
  EXPECT_EQ(At(100, 116), kPaint);
  Paint(kPaint);
  engine->RotateZoomFrame(6, 1, 100.0f, 100.0f, -270.0f, 2.0f);  // the same as +90
  EXPECT_EQ(At(100, 116), kRed);
  EXPECT_EQ(At(100, 100), kGreen);
  EXPECT_EQ(At(116, 116), kBlue);

  // Flipped by a negative width: clockwise, dropped by the face culling.
  Paint(kPaint);
  engine->StretchFrame(6, 1, 100.0f, 100.0f, -32.0f, 32.0f);
  EXPECT_EQ(Screen(60, 90, 80, 50), (std::vector<std::string>(50, std::string(80, '.'))));
}

// Which texel each pixel of a turned or stretched cell shows, for a cell with
// no two texels alike ("WRGB" over "K123") in the second of two rows of
// cells: a texture row counted from the wrong end, or a mirrored row or
// column, shows other texels or another cell. At its leading edge a cell
// shows one pixel of its left neighbour ('7'): the texel fetch spreads
// width - 1 columns over the whole texture.
TEST_F(Engine, TurnedAndStretchedCellsShowEachTexelInItsPlace) {
  LoadArt(6, {"444455556666", "444455556666", "7777WRGB8888", "7777K1238888"});
  engine->SetFrameSize(6, 4, 2);
  // Every drawn pixel, in the smallest rectangle around them, as letters of
  // the art.
  const auto drawn = [&] {
    int x0 = 320, y0 = 240, x1 = -1, y1 = -1;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (At(x, y) != kPaint) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    std::vector<std::string> rows;
    for (int y = y0; y <= y1; ++y) {
      std::string row;
      for (int x = x0; x <= x1; ++x) {
        const uint16_t v = At(x, y);
        char c = Art(&v, 1, 1, 1, kPaint)[0][0];
        for (int d = 1; c == '?' && d <= 9; ++d) {
          const int grey = d * 16;
          if (v == uint16_t((grey >> 3) << 11 | (grey >> 2) << 5 | grey >> 3)) c = char('0' + d);
        }
        row += c;
      }
      rows.push_back(row);
    }
    return std::make_pair(std::make_pair(x0, y0), rows);
  };
  using Rows = std::vector<std::string>;
  const Rows upright = {"7WWRRGGG", "7WWRRGGG", "7KK11222", "7KK11222"};
  const Rows left = {"BB33", "GG22", "GG22", "RR11", "RR11", "RR11", "WWKK", "WWKK"};  // a quarter turn
  const Rows down = {"32211KKK", "32211KKK", "32211KKK", "BGGRRWWW"};
  const Rows right = {"7777", "KKKW", "KKKW", "111R", "111R", "111R", "222G", "222G"};
  const struct {
    float angle;
    const Rows& rows;
  } turns[] = {{0, upright}, {90, left}, {180, down}, {270, right}, {-90, right}, {360, upright}};
  for (const auto& t : turns) {
    SCOPED_TRACE(testing::Message() << "angle " << t.angle);
    Paint(kPaint);
    engine->RotateZoomFrame(6, 4, 100.0f, 100.0f, t.angle, 2.0f);
    EXPECT_EQ(drawn().second, t.rows);
  }
  Paint(kPaint);
  engine->StretchFrame(6, 4, 100.0f, 100.0f, 12.0f, 6.0f);
  const auto stretched = drawn();
  EXPECT_EQ(stretched.first, std::make_pair(100, 100));
  EXPECT_EQ(stretched.second, (Rows{"7WWWWRRRGGGB", "7WWWWRRRGGGB", "7KKKK1112223", "7KKKK1112223", "7KKKK1112223",
                                   "7KKKK1112223", "7KKKK1112223"}));
}

// Pixels of the screen that are not the paint colour.
int DrawnPixels(const ScreenDevice& s) {
  int n = 0;
  for (int i = 0; i < 320 * 240; ++i) n += s.drawBuffer[i] != kPaint;
  return n;
}

int DrawnPixels(const std::vector<std::string>& art) {
  int n = 0;
  for (const std::string& row : art)
    for (char c : row) n += c != '.';
  return n;
}

// A 4 x 3 sprite with four different corners, turned and zoomed, lands to the
// pixel. Turned, it becomes a 5 x 5 picture (142% of the longer side) whose
// centre (2, 2) takes source pixel (2, 1); at zoom 1 it is blitted one row
// above the sprite's own place. Positions are truncated toward zero, so a
// sprite just left of column 0 starts at column 0, not at -1.
TEST_F(Engine, RotatedSpritesLandToThePixel) {
  LoadArt(1, {"RKKG", "KK.K", "BKKW"});  // keyed, so white stays white
  const std::vector<std::string> quarter = {".....", ".GKW.", ".K.K.", ".KKK.", ".RKB."};
  const std::vector<std::string> back = {"WKKB", "K.KK", "GKKR"};  // a half turn, at columns 1..4
  const std::vector<std::string> threeQuarters = {".BKR.", ".KKK.", ".K.K.", ".WKG.", "....."};
  const struct {
    float x, y, angle, zoom;
    int left, top;  // where the expected art is read
    std::vector<std::string> art;
  } cases[] = {
      {50, 60, 0, 1, 50, 59, {".....", "RKKG.", "KK.K.", "BKKW.", "....."}},
      {50, 60, 90, 1, 50, 59, quarter},
      {50, 60, 180, 1, 51, 60, back},
      {50, 60, 270, 1, 50, 59, threeQuarters},
      {50, 60, -90, 1, 50, 59, threeQuarters},
      {50, 60, -270, 1, 50, 59, quarter},
      {50.9f, 60.9f, 90, 1, 50, 59, quarter},
      // Across the left edge: picture columns 2..4 at screen columns 0..2.
      {-2, 60, 90, 1, 0, 59, {"...", "KW.", ".K.", "KK.", "KB."}},
      {-1, 60, 90, 1, 0, 59, {"....", "GKW.", "K.K.", "KKK.", "RKB."}},
      // -0.75 truncates to 0, 79.25 to 79: the same one-column step as from
      // -1 to 0 above.
      {-0.75f, 60, 90, 1, 0, 59, quarter},
      {79.25f, 60, 90, 1, 79, 59, quarter},
      // Zoom 2: the 5 x 5 picture stretched to 10 x 10 at
      // (trunc(x - 3), trunc(y - 3.5)); 16.16 steps of 6553 take source
      // columns 0,0,0,1,1,2,2,3,3,4.
      {100,
       100,
       180,
       2,
       97,
       96,
       {"..........", "..........", "..........", "...WWKKKKB", "...WWKKKKB", "...KK..KKK", "...KK..KKK",
        "...GGKKKKR", "...GGKKKKR", ".........."}},
      {100,
       100,
       180,
       -2,
       97,
       96,
       {"..........", "..........", "..........", "...WWKKKKB", "...WWKKKKB", "...KK..KKK", "...KK..KKK",
        "...GGKKKKR", "...GGKKKKR", ".........."}},
      // trunc(-1.5 - 3) = -4: columns 4..9 of the stretched picture.
      {-1.5f,
       100,
       -90,
       2,
       0,
       96,
       {"BKKRR.", "BKKRR.", "BKKRR.", "KKKKK.", "KKKKK.", "K..KK.", "K..KK.", "WKKGG.", "WKKGG.", "......"}},
  };
  for (const auto& c : cases) {
    Paint(kPaint);
    engine->RotateZoomSprite(1, c.x, c.y, c.angle, c.zoom);
    const int w = int(c.art[0].size()), h = int(c.art.size());
    EXPECT_EQ(Screen(c.left, c.top, w, h), c.art)
        << c.x << "," << c.y << " angle " << c.angle << " zoom " << c.zoom;
    EXPECT_EQ(DrawnPixels(*screen), DrawnPixels(c.art)) << c.x << " angle " << c.angle << ": drawn elsewhere";
  }
}

// A tile sheet of eight rows of three 4 x 2 cells, grey everywhere but the
// cell under test: cell k must come from column k % 3, row k / 3; turned, the
// non-square cell keeps its shape.
TEST_F(Engine, CellsComeFromEverySheetRowAndTurnedNonSquareCellsKeepTheirShape) {
  const std::vector<std::string> cell = {"RGBW", "WKRG"};
  for (int k : {0, 2, 3, 13, 22, 23}) {
    std::vector<std::string> sheet(16, std::string(12, '1'));
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 4; ++i)
        sheet[size_t((k / 3) * 2 + j)][size_t((k % 3) * 4 + i)] = cell[size_t(j)][size_t(i)];
    LoadArt(7, sheet);
    engine->SetFrameSize(7, 4, 2);

    Paint(kPaint);
    engine->DrawFrame(7, k, 20.0f, 30.0f);
    EXPECT_EQ(Screen(20, 30, 4, 2), cell) << "cell " << k;
    EXPECT_EQ(DrawnPixels(*screen), 8) << "cell " << k;

    // Turned at zoom 4 about the centre (100 + 4/2, 100 + 2/2) = (102, 101):
    // whole-pixel corners, so the quad fills a 16 x 8 rectangle upright and
    // 8 x 16 turned a quarter either way, and nothing else. (Which texel each
    // pixel shows is the renderer's texel fetch, pinned with the renderer.)
    const struct {
      float angle;
      int left, top, w, h;
    } turns[] = {{0, 94, 97, 16, 8}, {90, 98, 93, 8, 16}, {180, 94, 97, 16, 8}, {-90, 98, 93, 8, 16}};
    for (const auto& t : turns) {
      Paint(kPaint);
      engine->RotateZoomFrame(7, k, 100.0f, 100.0f, t.angle, 4.0f);
      for (const std::string& row : Screen(t.left, t.top, t.w, t.h))
        EXPECT_EQ(row.find('.'), std::string::npos)
            << "cell " << k << " angle " << t.angle << ": a hole in the quad";
      EXPECT_EQ(DrawnPixels(*screen), 128) << "cell " << k << " angle " << t.angle;
    }
  }
}

// The physical RAM a draw may not change: everything but the drawing buffer
// and the free pool pages low in the pool, where scratch surfaces (a
// rotated sprite's) come and go.
class RamWatch {
 public:
  explicit RamWatch(const ScreenDevice& screen)
      : ram_(platform::PhysicalToHost(kUpperPhysicalBase, kUpperSize, "test")), before_(ram_, ram_ + kUpperSize) {
    const auto* a = reinterpret_cast<const uint16_t*>(platform::PhysicalToHost(kFrameBufferA, 2, "test"));
    drawStart_ = (screen.drawBuffer == a ? kFrameBufferA : kFrameBufferB) - kUpperPhysicalBase;
  }
  // Where the first byte that should not have changed did, or "".
  std::string Changes() const {
    std::vector<bool> scratch(kUpperPageCount, false);
    for (int d = 0; d < kUpperPageCount;) {
      if (upperPageTable[d] > 0) {
        d += upperPageTable[d];
      } else {
        scratch[d] = uint32_t(d) * kUpperPageSize < 0x1000000;  // below the fixed area
        ++d;
      }
    }
    for (uint32_t o = 0; o < kUpperSize; ++o) {
      if (o >= drawStart_ && o < drawStart_ + kFrameBufferBytes) continue;
      if (o % kUpperPageSize == 0 && memcmp(ram_ + o, before_.data() + o, kUpperPageSize) == 0) {
        o += kUpperPageSize - 1;
        continue;
      }
      if (scratch[o / kUpperPageSize] || ram_[o] == before_[o]) continue;
      char where[64];
      snprintf(where, sizeof where, "physical 0x%08X", o + kUpperPhysicalBase);
      return where;
    }
    return "";
  }

 private:
  const uint8_t* ram_;
  std::vector<uint8_t> before_;
  uint32_t drawStart_;
};

// Sprites, stretched and rotated sprites and cells drawn across every edge of
// the screen, plain and blended, never change memory outside the drawing
// buffer (the stand-in's guard pages fault on the grossest strays at once).
TEST_F(Engine, DrawsAcrossEveryScreenEdgeStayInTheDrawingBuffer) {
  std::vector<std::string> keyed(16, "RRGG..BBWWRR..GG");
  keyed[0] = keyed[15] = std::string(16, 'W');
  LoadArt(1, keyed);
  LoadArt(2, Block(10, 6, 'B'));
  std::vector<std::string> sheet(24, std::string(32, 'R'));  // 8 x 6 cells, four rows of four
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) sheet[y][x] = "RGBW."[(x / 8 + y / 6) % 5];
  LoadArt(3, sheet);
  engine->SetFrameSize(3, 8, 6);
  const float xs[] = {-40, -17, -16, -9, -1, 0, 1, 150, 300, 305, 311, 319, 320, 321, 400};
  const float ys[] = {-40, -17, -16, -9, -1, 0, 1, 100, 220, 225, 231, 239, 240, 241, 300};
  const struct {
    const char* what;
    std::function<void(OpenGLRainbows&, float, float)> draw;
  } draws[] = {
      {"sprite", [](OpenGLRainbows& e, float x, float y) { e.BlitSprite(1, x, y), e.BlitSprite(2, x, y); }},
      {"stretched sprite",
       [](OpenGLRainbows& e, float x, float y) {
         e.StretchSprite(1, x, y, 37, 23), e.StretchSprite(2, x, y, 5, 3), e.StretchSprite(1, x, y, -30, -20);
       }},
      {"rotated sprite",
       [](OpenGLRainbows& e, float x, float y) {
         for (float angle : {30.0f, -45.0f, 200.0f})
           for (float zoom : {1.0f, 2.5f, 0.5f}) e.RotateZoomSprite(1, x, y, angle, zoom);
       }},
      {"cell",
       [](OpenGLRainbows& e, float x, float y) {
         for (int k : {0, 5, 15}) e.DrawFrame(3, k, x, y);
       }},
      {"stretched and rotated cell",
       [](OpenGLRainbows& e, float x, float y) {
         e.StretchFrame(3, 6, x, y, 40, 30), e.RotateZoomFrame(3, 9, x, y, -30, 3), e.RotateZoomFrame(3, 14, x, y, 90, 1);
       }},
  };
  for (int16_t alpha : {0, -128, 100}) {
    for (const auto& d : draws) {
      Paint(kPaint);
      screen->SetAlpha(alpha);
      RamWatch watch(*screen);
      for (float y : ys)
        for (float x : xs) d.draw(*engine, x, y);
      EXPECT_EQ(watch.Changes(), "") << d.what << ", alpha " << alpha;
      EXPECT_NE(At(0, 0), kPaint) << d.what << ", alpha " << alpha;
      EXPECT_NE(At(319, 239), kPaint) << d.what << ", alpha " << alpha;
    }
  }
  screen->SetAlpha(0);
}

TEST_F(Engine, CollisionsArePixelExactForSpritesAndCells) {
  LoadArt(7, {"R.", ".."});
  LoadArt(8, {"..", ".G"});
  EXPECT_EQ(engine->SpriteCollision(7, 8, 10, 10, 9, 9), 1);
  EXPECT_EQ(engine->SpriteCollision(7, 8, 10, 10, 10, 10), 0);
  // Empty slots have no solid pixel.
  EXPECT_EQ(engine->SpriteCollision(100, 101, 0, 0, 0, 0), 0);
  EXPECT_EQ(engine->SpriteCollision(7, 100, 0, 0, 0, 0), 0);
  EXPECT_EQ(engine->SpriteCollision(7, 65536, 0, 0, 0, 0), 0);

  LoadArt(9, TwoCells());
  engine->SetFrameSize(9, 16, 16);
  // Cell 1's red corner at (0, 0) against sprite 7's red pixel; cell 0 is
  // solid everywhere; sprite 7 has no cells and counts whole.
  EXPECT_EQ(engine->FrameCollision(9, 1, 0, 0, 7, 0, 3, 3), 1);
  EXPECT_EQ(engine->FrameCollision(9, 1, 0, 0, 7, 0, 12, 12), 0);  // transparent quarter
  EXPECT_EQ(engine->FrameCollision(9, 0, 0, 0, 7, 0, 12, 12), 1);
  EXPECT_EQ(engine->FrameCollision(9, 2, 0, 0, 7, 0, 3, 3), 0);  // no cell 2
  EXPECT_EQ(engine->FrameCollision(9, -1, 0, 0, 7, 0, 3, 3), 0);
}

TEST_F(Engine, OffscreensDrawInTheCornerAndBecomeSprites) {
  const SpriteInfo& info = engine->spriteInfo[20];
  const struct {
    int32_t n, w, h, tw, th;
  } sizes[] = {{0, 100, 50, 128, 64}, {0, 1, 1, 2, 2}, {1, 8, 4, 8, 4}};
  for (const auto& c : sizes) {
    engine->CreateOffscreen(c.n, 20, c.w, c.h);
    EXPECT_EQ((std::vector<int>{info.textureWidth, info.textureHeight, info.imageWidth, info.imageHeight}),
              (std::vector<int>{c.tw, c.th, c.w, c.h}));
    EXPECT_EQ(engine->sprites[20].width, c.tw);
    EXPECT_EQ(engine->sprites[20].hasKey, 1);
  }
  engine->CreateOffscreen(32, 21, 10, 10);
  engine->CreateOffscreen(-1, 21, 10, 10);
  EXPECT_EQ(engine->sprites[21].pixels, nullptr);

  // Offscreen 1 (sprite 20, 8 x 4): the corner is saved, cleared to the key
  // and drawn into with the ordinary primitives, clipped to its size.
  Paint(kPaint);
  screen->drawBuffer[0] = kRed;
  screen->drawBuffer[1] = 0xF810;  // a key-coloured screen pixel
  engine->UseOffscreen(1);
  EXPECT_EQ(engine->currentOffscreen, 1);
  EXPECT_EQ(screen->viewWidth, 8);
  engine->FillRect(2, 1, 100, 2, 0x00FF00);
  engine->SetPixel(0, 3, 0xFF0000);
  EXPECT_EQ(At(20, 2), kPaint);
  engine->EndOffscreen();
  EXPECT_EQ(engine->currentOffscreen, -1);
  EXPECT_EQ(screen->viewWidth, 320);
  // The screen comes back, key-coloured pixels black.
  EXPECT_EQ(Screen(0, 0, 9, 5),
            (std::vector<std::string>{"RK.......", ".........", ".........", ".........", "........."}));
  EXPECT_EQ(info.textureWidth, 8);
  EXPECT_EQ(Art(engine->sprites[20].pixels, 8, 4, 8, 0xF810),
            (std::vector<std::string>{"........", "..GGGGGG", "..GGGGGG", "B......."}));

  // Drawn again: the picture comes back; ending through the next selection
  // and through a presented frame.
  engine->CreateOffscreen(2, 22, 4, 4);
  Paint(kPaint);
  engine->UseOffscreen(1);
  EXPECT_EQ(At(3, 1), kGreen);
  engine->UseOffscreen(2);
  EXPECT_EQ(engine->currentOffscreen, 2);
  EXPECT_EQ(At(3, 1), 0xF810);
  engine->ShowFrame();
  EXPECT_EQ(engine->currentOffscreen, -1);
  EXPECT_EQ(screen->viewWidth, 320);

  // Never created: not selected, sprite 0 untouched.
  LoadArt(0, {"RR"});
  engine->UseOffscreen(5);
  engine->UseOffscreen(40);
  EXPECT_EQ(engine->currentOffscreen, -1);
  EXPECT_EQ(engine->sprites[0].width, 2);
  EXPECT_EQ(engine->sprites[0].pixels[0], kRed);
}

TEST_F(Engine, PolygonsAreCounterClockwiseFansWithColoursAndTexture) {
  Paint(kPaint);
  engine->BeginPolygon(-1);
  EXPECT_EQ(polygonVertices.capacity, 512);
  engine->AddPolygonVertex(10, 10, 0, 0, 0x0000FF);
  engine->AddPolygonVertex(10, 40, 0, 0, 0x0000FF);
  engine->EndPolygon();  // two vertices: nothing
  engine->AddPolygonVertex(40, 40, 0, 0, 0x0000FF);
  engine->AddPolygonVertex(40, 10, 0, 0, 0x0000FF);
  engine->EndPolygon();
  EXPECT_EQ(At(20, 20), kRed);
  EXPECT_EQ(At(35, 35), kRed);
  EXPECT_EQ(At(45, 20), kPaint);

  // Clockwise on screen: culled.
  Paint(kPaint);
  DrawPolygon(-1, {{10, 10, 0, 0, 0xFFFFFF}, {40, 10, 0, 0, 0xFFFFFF}, {40, 40, 0, 0, 0xFFFFFF}});
  EXPECT_EQ(At(35, 15), kPaint);

  // Gouraud: colours run between the corners.
  DrawPolygon(-1, {{0, 0, 0, 0, 0x0000FF},
                   {0, 100, 0, 0, 0x0000FF},
                   {200, 100, 0, 0, 0xFF0000},
                   {200, 0, 0, 0, 0xFF0000}});
  const uint16_t left = At(10, 50), right = At(190, 50), middle = At(100, 50);
  EXPECT_GT(left >> 11, 25);
  EXPECT_LT(left & 31, 5);
  EXPECT_GT(right & 31, 25);
  EXPECT_LT(right >> 11, 5);
  EXPECT_GT(middle >> 11, 8);
  EXPECT_GT(middle & 31, 8);

  // Textured with sprite picture positions, white vertices: the texels.
  LoadArt(10, {"RRGG", "RRGG", "BBWW", "BBWW"});
  Paint(kPaint);
  DrawPolygon(10, {{200, 100, 0, 0, 0xFFFFFF},
                   {200, 140, 0, 4, 0xFFFFFF},
                   {240, 140, 4, 4, 0xFFFFFF},
                   {240, 100, 4, 0, 0xFFFFFF}});
  EXPECT_EQ(At(205, 105), kRed);
  EXPECT_EQ(At(235, 105), kGreen);
  EXPECT_EQ(At(205, 135), kBlue);
  EXPECT_EQ(At(235, 135), kWhite);
  // The list stays: drawn again after the screen is cleared.
  Paint(kPaint);
  engine->EndPolygon();
  EXPECT_EQ(At(205, 105), kRed);
}

TEST_F(Engine, PrimitivesDrawInsideTheViewportAndPixelsReadBack) {
  const struct {
    float x, y, w, h;
    int x0, y0, x1, y1;  // inclusive
  } rects[] = {{10, 10, 3, 5, 10, 10, 12, 14},
               {10, 10, -3, 5, 8, 10, 10, 14},
               {10, 10, 3, -5, 10, 6, 12, 10},
               {10.9f, 10.2f, 2.5f, 1.0f, 10, 10, 11, 10}};
  for (const auto& r : rects) {
    Paint(kPaint);
    engine->FillRect(r.x, r.y, r.w, r.h, 0x0000FF);
    for (int y = 4; y < 18; ++y)
      for (int x = 4; x < 18; ++x) {
        const bool in = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
        ASSERT_EQ(At(x, y), in ? kRed : kPaint) << r.w << "," << r.h << " at " << x << "," << y;
      }
  }

  // A viewport 100 wide at (100, 0): fills and lines clip to it, a pixel only
  // to the screen.
  Paint(kPaint);
  engine->SetViewport(100, 0, 100, 50);
  engine->FillRect(-10, -10, 500, 20, 0xFF0000);
  engine->DrawLine(-5, 20, 300, 20, 0x00FF00);
  engine->SetPixel(210, 0, 0xFFFFFF);
  engine->SetPixel(-101, 0, 0xFFFFFF);
  engine->SetPixel(220, 240, 0xFFFFFF);
  EXPECT_EQ(At(99, 5), kPaint);
  EXPECT_EQ(At(100, 5), kBlue);
  EXPECT_EQ(At(199, 9), kBlue);
  EXPECT_EQ(At(200, 5), kPaint);
  EXPECT_EQ(At(94, 20), kPaint);  // lines clip to the screen, not the viewport
  EXPECT_EQ(At(95, 20), kGreen);
  EXPECT_EQ(At(319, 20), kGreen);
  EXPECT_EQ(At(310, 0), kWhite);
  EXPECT_EQ(engine->GetPixel(210, 0), 0xF8FCF8u);  // white as the screen stores it
  EXPECT_EQ(engine->GetPixel(0, 5), 0xF80000u);
  EXPECT_EQ(engine->GetPixel(-101, 0), 0u);
  EXPECT_EQ(engine->GetPixel(220, 0), 0u);
  EXPECT_EQ(screen->ReadPixel(0, 5), kBlue);
  engine->SetViewport(0, 0, 0, 0);
  EXPECT_EQ(engine->GetPixel(-1, 0), 0u);
  EXPECT_EQ(engine->GetPixel(320, 0), 0u);

  // Blended: the pixel writer mixes.
  Paint(0);
  screen->SetAlpha(-128);
  engine->SetPixel(5, 5, 0xFFFFFF);
  EXPECT_EQ(At(5, 5), 0x7BEF);
}

// The last column takes a pixel; one further is off the screen, not the
// first column of the next row.
TEST_F(Engine, SetPixelReachesTheLastColumnAndNoFurther) {
  Paint(kPaint);
  engine->SetPixel(319, 7, 0xFFFFFF);
  engine->SetPixel(320, 7, 0xFF0000);
  engine->SetPixel(319.9f, 9, 0x00FF00);  // truncated to column 319
  EXPECT_EQ(At(319, 7), kWhite);
  EXPECT_EQ(At(0, 8), kPaint);
  EXPECT_EQ(At(319, 9), kGreen);
  EXPECT_EQ(engine->GetPixel(320, 7), 0u);
}

TEST_F(Engine, OperationsWithoutEffectLeaveScreenAndStateAsTheyWere) {
  LoadArt(3, Block(4, 4, 'R'));
  Paint(kPaint);
  engine->SetViewport(10, 20, 100, 50);
  const std::vector<uint16_t> pixels(screen->drawBuffer, screen->drawBuffer + 320 * 240);
  const double deadline = engine->frameTimer.nextDeadline;
  EXPECT_EQ(engine->ReservedQueryA(), 0);
  EXPECT_EQ(engine->ReservedQueryB(), 0);
  EXPECT_EQ(engine->ReservedQueryC(), 0);
  EXPECT_EQ(engine->ReservedQueryD(), 0);
  EXPECT_EQ(engine->ReservedQueryE(), 1);
  engine->ReservedHookA();
  engine->ReservedHookB();
  screen->ReservedHook();
  engine->SetScreenMode(640, 480, 1);
  engine->SetRenderFlag(1);
  engine->PrintText3D(0, "abc", 1, 2, 3);
  engine->DrawSprite3D(3, 1, 2, 3);
  EXPECT_EQ(std::vector<uint16_t>(screen->drawBuffer, screen->drawBuffer + 320 * 240), pixels);
  EXPECT_EQ(screen->originX, 10);
  EXPECT_EQ(screen->viewWidth, 100);
  EXPECT_EQ(screen->alpha, 0);
  EXPECT_EQ(engine->screenWidth, 320);
  EXPECT_EQ(engine->viewportHeight, 50);
  EXPECT_EQ(engine->currentOffscreen, -1);
  EXPECT_EQ(engine->frameTimer.nextDeadline, deadline);
  EXPECT_EQ(engine->sprites[3].width, 4);
}

}  // namespace
