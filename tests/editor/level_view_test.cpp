// The level view and the editor's overlays on a headless screen with the
// game's own sprites: which layers each mode draws, where entities go in
// the two layouts, and the screen area left behind.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorOverlays.h"
#include "game/LevelView.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"
#include "tests/game/GameDrawSupport.h"

namespace {

class LevelView : public GameDrawTest {
 protected:
  void SetUp() override {
    GameDrawTest::SetUp();
    ASSERT_EQ(symlink(KORVEX_ASSET_DIR "/tarno", "tarno"), 0);
    SpriteTable = DimArray<SpriteEntry>();
    LastSpriteId = 0;
    SpriteEntryCount = 0;
    ResetDrawSettings();
    SETCOLOURKEY(0);
    RuntimeString font("tarno/fnt/04Ed.png");
    LOADFONTIMAGE(font, 4);  // the editor's font, selected
    SETCOLOURKEY(8388863);
    LoadGameSprites();
    const double phases[] = {0, 1, 2, 1};
    GermPhases.InitFromList(4, phases);
    DesktopMode = 0;
    AnimClock = 0;
    for (int i = 0; i < kCellCount; ++i) level.tiles.At(i) = 1;
    level.tiles.At(2 * 17 + 2) = 62;
    level.food.At(5 * 17 + 5) = 3;
    level.order.At(5 * 17 + 5) = 1;
    level.order.At(6 * 17 + 6) = 4;  // a number without food
    level.nextOrder = 2;
    level.entities.At(0) = Entity{0, 8, 5, 0, 0, 0};
    level.entities.At(3) = Entity{5, 10, 5, 0, 0, 0};  // kind 0: not an entity
    level.entities.At(4) = Entity{2, 12, 5, 1, 0, 0};
  }

  // Pixel of the view's cell (c, r) at offset (dx, dy), view at 24, 43.
  uint16_t CellPixel(int c, int r, int dx = 8, int dy = 8) const {
    return At(24 + c * 16 + dx, 43 + r * 16 + dy);
  }

  // Something drawn in the 16 x 16 box where a cell's number goes.
  bool NumberDrawn(int c, int r, uint16_t paint) const {
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < 16; ++dx)
        if (CellPixel(c, r, dx, 10 + dy) != paint) return true;
    return false;
  }

  // Whole screen still open for drawing: a box over it reaches both corners.
  void ExpectWholeScreenArea(const std::string& what) {
    FILLBOX(0, 0, 320, 240, 0xFFFFFF);
    EXPECT_EQ(At(0, 0), 0xFFFF) << what;
    EXPECT_EQ(At(319, 239), 0xFFFF) << what;
  }

  LevelState level;
};

TEST_F(LevelView, EachModeDrawsItsLayersOnlyAndLeavesTheWholeScreen) {
  const uint16_t paint = 0x4208;
  for (double mode : {0.0, 1.0, 2.0, 5.0}) {
    const std::string what = "mode " + std::to_string(int(mode));
    SETDRAWAREA(100, 100, 10, 10);
    SetDrawScale(3);
    Paint(paint);
    DrawLevel(level, 24, 43, 1, mode);
    const bool tiles = mode == 0 || mode == 2, food = mode == 1 || mode == 2;
    EXPECT_EQ(CellPixel(2, 2) != paint, tiles) << what;
    EXPECT_EQ(CellPixel(5, 5) != paint && CellPixel(5, 5) != CellPixel(5, 4), food) << what;
    EXPECT_EQ(CellPixel(8, 5) != paint && CellPixel(8, 5) != CellPixel(8, 4), food) << what << ": the start";
    EXPECT_EQ(CellPixel(12, 5) != paint && CellPixel(12, 5) != CellPixel(12, 4), food) << what;
    EXPECT_EQ(CellPixel(10, 5), CellPixel(10, 4)) << what << ": kind 0";
    if (tiles) {
      // The top edge is shaded except over x 99..175; all tiles alike there.
      EXPECT_NE(CellPixel(3, 0, 2, 1), CellPixel(8, 0, 2, 1)) << what;
      EXPECT_NE(CellPixel(0, 4, 1, 2), CellPixel(1, 4, 1, 2)) << what;
    } else {
      EXPECT_EQ(CellPixel(3, 0, 2, 1), paint) << what;
    }
    EXPECT_EQ(DrawSettings.scale, food ? 1 : 3) << what;
    ExpectWholeScreenArea(what);
  }
}

TEST_F(LevelView, PlayLayoutTakesPixelPositionsAndLeavesOutTheStart) {
  level.entities.At(0) = Entity{0, 8 * 16 + 8, 5 * 16 + 8, 0, 0, 0};
  level.entities.At(4) = Entity{2, 12 * 16 + 8, 5 * 16 + 8, 1, 0, 0};
  Paint();
  DrawLevel(level, 24, 43, 0, 2);
  EXPECT_EQ(CellPixel(8, 5), CellPixel(8, 4));
  EXPECT_NE(CellPixel(12, 5), CellPixel(12, 4));
}

TEST_F(LevelView, OrderNumbersOnlyOnFood) {
  const uint16_t paint = 0x4208;
  level.food.At(7 * 17 + 7) = 2;  // food without a number shows "?"
  SETDRAWAREA(100, 100, 10, 10);
  Paint(paint);
  DrawOrderNumbers(level, 24, 43);
  EXPECT_TRUE(NumberDrawn(5, 5, paint));
  EXPECT_TRUE(NumberDrawn(7, 7, paint));
  EXPECT_FALSE(NumberDrawn(6, 6, paint));
  ExpectWholeScreenArea("order numbers");
}

TEST_F(LevelView, OverlaysDrawNothingForUnplacedEntitiesOrOtherModes) {
  const uint16_t paint = 0x4208;
  EditorState e;
  e.state = level;
  e.cursorX = 4;
  e.cursorY = 4;
  SETDRAWAREA(100, 100, 10, 10);
  Paint(paint);
  DrawEditCursor(e, 5, 24, 43);
  DrawEntityNumbers(level, 3, 24, 43);  // selected entity of kind 0
  DrawEntityGlyph(level, 3, 24, 43);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 17; ++c) {
      if (c != 8 && c != 12) {
        EXPECT_FALSE(NumberDrawn(c, r, paint)) << c << "," << r;
      }
    }
  }
  EXPECT_TRUE(NumberDrawn(8, 5, paint)) << "the start's number";
  ExpectWholeScreenArea("overlays");

  Paint(paint);
  DrawEditCursor(e, 2, 24, 43);
  EXPECT_NE(CellPixel(4, 4, -2, -2), paint) << "the large cursor";
  EXPECT_EQ(CellPixel(4, 4, 0, 0), paint);
}

TEST(EntityGlyph, KindsPictureTheirMovement) {
  EXPECT_TRUE(EntityGlyphSegments(0).empty());
  EXPECT_TRUE(EntityGlyphSegments(17).empty());
  EXPECT_TRUE(EntityGlyphSegments(24).empty());
  EXPECT_TRUE(EntityGlyphSegments(1.5).empty());
  EXPECT_EQ(EntityGlyphSegments(13).size(), 8u);
  EXPECT_EQ(EntityGlyphSegments(13.5).size(), 8u);
  const auto rays = EntityGlyphSegments(13), same = EntityGlyphSegments(14);
  for (size_t i = 0; i < rays.size(); ++i) EXPECT_EQ(rays[i].x2, same[i].x2);
  EXPECT_EQ(EntityGlyphSegments(15).size(), 4u);
  const auto path = EntityGlyphSegments(18);  // five path lines and a head
  ASSERT_EQ(path.size(), 7u);
  EXPECT_EQ(path[4].x2, 28);
  EXPECT_EQ(path[4].y2, 38);
  EXPECT_EQ(path[6].x2, 24);
  EXPECT_EQ(path[6].y2, 42);
}

// Reads the clock until its next reading will be `ms` past a whole period.
void WaitForClockPhase(double ms, double period) {
  for (int i = 0; i < 2 * period && std::fmod(GETELAPSEDMS() + 1, period) != ms; ++i) {
  }
}

TEST_F(LevelView, EditCursorIsSmallForTilePalettesAndLargeForTheOthers) {
  const struct {
    double mode;
    bool small, large;
  } cases[] = {{0, true, false}, {1, true, false},  {2, false, true},  {3, false, true},
               {4, false, true}, {5, false, false}, {-1, false, false}};
  EditorState e;
  e.cursorX = 4;
  e.cursorY = 4;
  for (const auto& c : cases) {
    Paint();
    DrawEditCursor(e, c.mode, 24, 43);
    // The cell's top-left corner is at 88, 107 on the screen.
    EXPECT_EQ(At(88, 107) != kPaint, c.small) << c.mode;
    EXPECT_EQ(At(88, 115) != kPaint, c.small) << c.mode;
    EXPECT_EQ(At(86, 105) != kPaint, c.large) << c.mode;
    EXPECT_EQ(At(86, 115) != kPaint, c.large) << c.mode;
  }
}

// The selected entity's box glows red v, green and blue v / 2, v being the
// milliseconds modulo 255.
TEST_F(LevelView, SelectedEntityGlowsRedWithHalfGreenAndBlue) {
  const struct {
    double v;
    uint16_t pixel;  // v, v / 2, v / 2 on the 16-bit screen
  } cases[] = {{44, 5 << 11 | 5 << 5 | 2}, {201, 25 << 11 | 25 << 5 | 12}, {250, 31 << 11 | 31 << 5 | 15}};
  for (const auto& c : cases) {
    Paint();
    WaitForClockPhase(c.v, 255);
    DrawEntityNumbers(level, 0, 24, 43);
    // The start at cell 8, 5: its box's corner at 24 + 125, 43 + 77.
    EXPECT_EQ(At(149, 120), c.pixel) << c.v;
    EXPECT_EQ(At(160, 120), c.pixel) << c.v;
    EXPECT_EQ(At(149, 131), c.pixel) << c.v;
  }
}

// The glyph lines of a kind, as offsets from the entity's cell centre; all
// run along an axis or a diagonal, so their pixels are plain steps.
TEST_F(LevelView, EntityGlyphsLightExactlyTheirLines) {
  struct Line {
    int x1, y1, x2, y2;
  };
  const struct {
    double kind;
    std::vector<Line> lines;
  } cases[] = {
      {9, {{-8, -8, -18, -18}, {-18, -18, -28, -8}, {-28, -8, -28, -12}, {-28, -8, -24, -8}}},
      {10, {{-8, 8, -18, 18}, {-18, 18, -8, 28}, {-8, 28, -8, 24}, {-8, 28, -12, 28}}},
      {11, {{8, 8, 18, 18}, {18, 18, 28, 8}, {28, 8, 28, 12}, {28, 8, 24, 8}}},
      {12, {{8, -8, 18, -18}, {18, -18, 8, -28}, {8, -28, 8, -24}, {8, -28, 12, -28}}},
      {21,
       {{0, 8, 0, 28},
        {0, 28, -18, 28},
        {-18, 28, -18, -28},
        {-18, -28, -38, -28},
        {-38, -28, -38, 28},
        {-38, 28, -34, 24},
        {-38, 28, -42, 24}}},
  };
  level.entities.At(5) = Entity{1, 8, 5, 0, 0, 0};
  for (const auto& c : cases) {
    level.entities.At(5).kind = c.kind;
    std::set<std::pair<int, int>> want;
    for (const Line& l : c.lines) {
      const int n = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
      const int sx = (l.x2 > l.x1) - (l.x2 < l.x1), sy = (l.y2 > l.y1) - (l.y2 < l.y1);
      // The cell centre 8 * 16 + 8, 5 * 16 + 8 of the view at 24, 43.
      for (int i = 0; i <= n; ++i) want.insert({160 + l.x1 + i * sx, 131 + l.y1 + i * sy});
    }
    Paint();
    DrawEntityGlyph(level, 5, 24, 43);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        EXPECT_EQ(At(x, y) != kPaint, want.count({x, y}) == 1)
            << "kind " << c.kind << " at " << x << "," << y;
  }
}

// The food to eat next is drawn at 1 + sin(ms / 4 degrees) / 6 of its size:
// 7/6 a quarter into each 1440 ms, 5/6 three quarters in; others at 1.
TEST_F(LevelView, NextFoodSwellsAndShrinksEvery1440Ms) {
  LevelState l;
  l.food.At(5 * 17 + 5) = 3;
  l.order.At(5 * 17 + 5) = 2;
  l.food.At(5 * 17 + 9) = 4;
  l.order.At(5 * 17 + 9) = 3;
  l.nextOrder = 2;
  const struct { double ms, scale; } cases[] = {{360, 7.0 / 6}, {1080, 5.0 / 6}};
  for (const auto& c : cases) {
    ExpectSameDrawing(
        "at " + std::to_string(int(c.ms)) + " ms",
        [&] {
          WaitForClockPhase(c.ms, 1440);
          DrawLevel(l, 24, 43, 0, 1);
        },
        [&] {
          SetDrawScale(c.scale);
          DrawSprite(sprFood20, 24 + 5 * 16 + 8, 43 + 5 * 16 + 8, 3);
          SetDrawScale(1);
          DrawSprite(sprFood20, 24 + 9 * 16 + 8, 43 + 5 * 16 + 8, 4);
        });
  }
}

}  // namespace
