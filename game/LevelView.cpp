/*
 * Draws a level's tiles, food and entities, or its food order numbers, inside a play-field
 * viewport placed at a screen point, then restores the full viewport. Cells are 16 pixels, so a
 * cell's centre is its corner plus 8. Germ pictures animate by one phase from GermPhases, chosen
 * by AnimClock modulo 4 and shared by every entity drawn in a frame.
 */
#include "game/LevelView.h"

#include "game/GameGlobals.h"
#include "game/GameMath.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"

namespace {

constexpr double kCell = kCellPixels;

double GermPhase() { return GermPhases.At(static_cast<int>(static_cast<long long>(AnimClock) % 4)); }

void DrawTiles(const LevelState& level) {
  for (int r = 0; r < kFieldRows; ++r) {
    for (int c = 0; c < kFieldColumns; ++c) {
      DrawSprite(sprTiles16, c * kCell, r * kCell, level.tiles.At(r * kFieldColumns + c));
    }
  }
  // The frame around the field casts its shadow onto the top and left edges.
  SETBLENDALPHA(-0.5);
  FILLBOX(0, 0, 99, 3, 0);
  FILLBOX(0, 3, 3, 173, 0);
  FILLBOX(176, 0, 95, 3, 0);
  SETBLENDALPHA(0);
}

void DrawFood(const LevelState& level) {
  for (int r = 0; r < kFieldRows; ++r) {
    for (int c = 0; c < kFieldColumns; ++c) {
      const int i = r * kFieldColumns + c;
      const double food = level.food.At(i);
      if (food == 0) continue;
      // The food to eat next swells and shrinks once every 1440 ms.
      SetDrawScale(level.order.At(i) == level.nextOrder ? 1 + FastSin(GETELAPSEDMS() * 0.25) / 6 : 1);
      DrawSprite(sprFood20, c * kCell + 8, r * kCell + 8, food);
    }
  }
  SetDrawScale(1);
}

void DrawEntities(const LevelState& level, double editorLayout) {
  // The editor starts at entity 0 to show the player's start whatever its kind; play skips it and
  // draws only entities with kind above 0.
  for (int k = editorLayout != 0 ? 0 : 1; k < kEntityCount; ++k) {
    const Entity& e = level.entities.At(k);
    if (!(e.kind > 0 || (k == 0 && editorLayout != 0))) continue;
    const double x = editorLayout != 0 ? e.x * kCell + 8 : e.x;
    const double y = editorLayout != 0 ? e.y * kCell + 8 : e.y;
    // The frame is look times 3 plus the phase: look 2 in phase 1 draws frame 7.
    DrawSprite(sprGerms20, x, y, e.look * 3 + GermPhase());
  }
}

}  // namespace

double BlinkColour(double elapsed, double on, double off) {
  // Elapsed 1250 gives 2, even, so on; 1700 gives 3, odd, so off.
  return static_cast<long long>(elapsed / 500) % 2 == 0 ? on : off;
}

void DrawLevel(const LevelState& level, double x, double y, double editorLayout, double mode) {
  SetPlayfieldViewport(x, y);
  if (mode == kViewTiles || mode == kViewAll) DrawTiles(level);
  if (mode == kViewFoodAndEntities || mode == kViewAll) {
    DrawFood(level);
    DrawEntities(level, editorLayout);
  }
  SetFullViewport();
}

void DrawOrderNumbers(const LevelState& level, double x, double y) {
  SetPlayfieldViewport(x, y);
  const RuntimeString unnumbered("?");
  for (int r = 0; r < kFieldRows; ++r) {
    for (int c = 0; c < kFieldColumns; ++c) {
      const int i = r * kFieldColumns + c;
      if (level.food.At(i) == 0) continue;
      const double order = level.order.At(i);
      if (order != 0) {
        PRINTNUMBER(order, c * kCell, r * kCell + 10);
      } else {
        PRINTTEXT(unnumbered, c * kCell, r * kCell + 10);
      }
    }
  }
  SetFullViewport();
}
