// Drawing of the editor's buttons and side panel.
#include "editor/EditorButtons.h"
#include "editor/EditorState.h"
#include "game/LevelView.h"
#include "game/GameGlobals.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"

// Fills the active button with the blend alpha at 0.8, then sets it to 0 again. activeItem is
// clamped to the last item and written back to the caller. A button without items gets only the
// fill.
void DrawButtonBox(DimArray<EditorButton>& buttons, double& activeButton, double& activeItem) {
  const EditorButton& b = buttons.At(static_cast<int>(activeButton));
  SETBLENDALPHA(0.8);
  FILLBOX(b.x, b.y, b.width, b.height, 255);
  SETBLENDALPHA(0);
  if (b.items.dim0 == 0) return;
  if (activeItem > b.items.dim0 - 1) activeItem = b.items.dim0 - 1;
  const ButtonItem& item = b.items.At(static_cast<int>(activeItem));
  DrawRectOutline(item.x, item.y, item.width, item.height, BlinkColour(GETELAPSEDMS(), 16777215, 0));
}

void DrawTextList(DimArray<EditorButton>& buttons) {
  double w = 0, h = 0;
  // The glyph size is read once and used to centre every label by its character count.
  QUERYFONTSIZE(w, h);
  for (int n = 0; n < buttons.dim0; ++n) {
    const EditorButton& b = buttons.At(n);
    double x = 0, y = 0;
    LabelPosition(b, b.label.Length(), w, h, x, y);
    PRINTTEXT(b.label, x, y);
  }
}

void DrawEditorPanel(EditorState& e) {
  DrawSprite(sprTiles16, 15, 26, e.currentTile);
  PRINTNUMBER(e.currentTile, 14, 44);
  // Shows the same tile number, kFirstTileKind plus the kind, that a cell edit paints.
  DrawSprite(sprTiles16, 15, 75, kFirstTileKind + e.currentTileKind);
  PRINTTEXT(e.tileKindNames.At(static_cast<int>(e.currentTileKind)), 2, 93);
  DrawSprite(sprFood20, 23, 123, e.currentFood);
  PRINTNUMBER(e.currentFood, 3, 135);
  PRINTNUMBER(FoodPoints.At(static_cast<int>(e.currentFood)), 25, 135);
  // The animation clock mod 4 picks one of four phases, added to the look's group of three frames.
  const double phase = GermPhases.At(static_cast<int>(static_cast<long long>(AnimClock) % 4));
  DrawSprite(sprGerms20, 23, 185, e.currentLook * 3 + phase);
  // The selected entity is shown from 1, beside the fixed text "20".
  PRINTNUMBER(e.selectedEntity + 1, 8, 167);
  PRINTTEXT(RuntimeString("20"), 27, 167);
  PRINTNUMBER(e.entityX, 8, 204);
  PRINTNUMBER(e.entityY, 27, 204);
  DrawSprite(sprMovements, 15, 224, e.currentKind);
  PRINTNUMBER(e.levelNumber, 175, 196);
  PRINTNUMBER(e.state.timeLeft, 175, 227);
}
