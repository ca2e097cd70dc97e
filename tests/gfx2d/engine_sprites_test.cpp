// Sprites, backgrounds and cells (gfx2d/EngineSprites.cpp): loading,
// grabbing, drawing plain, stretched and rotated, cells blitted and as
// textured quads through the renderer, and collisions, checked at the pixels
// they draw.
#include "EngineFixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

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
        if (At(x, y) != kPaint)
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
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
  EXPECT_EQ(stretched.second, (Rows{"7WWWWRRRGGGB", "7WWWWRRRGGGB", "7KKKK1112223", "7KKKK1112223",
                                    "7KKKK1112223", "7KKKK1112223", "7KKKK1112223"}));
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
      : ram_(platform::PhysicalToHost(kUpperPhysicalBase, kUpperSize, "test")),
        before_(ram_, ram_ + kUpperSize) {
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
         e.StretchFrame(3, 6, x, y, 40, 30), e.RotateZoomFrame(3, 9, x, y, -30, 3),
             e.RotateZoomFrame(3, 14, x, y, 90, 1);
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

}  // namespace
