// The drawing engine object (gfx2d/OpenGLRainbows.cpp): its tables, frame
// presentation and pacing on the virtual clock, the viewport and the colour
// probe.
#include "EngineFixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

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

}  // namespace
