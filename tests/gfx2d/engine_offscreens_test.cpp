// Offscreens, polygons and primitives (gfx2d/EngineOffscreens.cpp), and the
// operations that have no effect on this console.
#include "EngineFixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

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
