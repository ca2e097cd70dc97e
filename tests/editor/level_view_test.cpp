// The level view and the editor's overlays on a headless screen with the
// game's own sprites: which layers each mode draws, where entities go in
// the two layouts, and the screen area left behind.
#include <unistd.h>

#include "editor/EditorOverlays.h"
#include "game/LevelView.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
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

}  // namespace
