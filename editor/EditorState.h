// The level editor's record and the edits it makes to a level, cell by cell
// or entity by entity. Cells are addressed by column x 0..16 and row y 0..10.
#pragma once
#include "game/GameTypes.h"
#include "runtime/DimArray.h"
#include "runtime/NumberArray.h"
#include "runtime/RuntimeString.h"

struct EditorState {
  double currentTile = 0;      // 0..55
  double currentTileKind = 0;  // 0..7, paints tile 56 + kind
  DimArray<RuntimeString> tileKindNames;
  double currentFood = 1;     // 1..127
  double currentLook = 0;     // 1..63 (entity 0: 0)
  double selectedEntity = 0;  // 0..19
  double currentKind = 0;     // 0..21 (entity 0: 0)
  double entityX = 0, entityY = 0;
  double cursorX = 0, cursorY = 0;
  double lastEditX = 0, lastEditY = 0;  // -1 while nothing is held
  double levelNumber = 1;               // 0..99
  LevelState state;                     // nextOrder is the editor's order counter
  NumberArray copyTiles, copyFood, copyOrder;
  EditorState();
};

// The selection takes entity[selectedEntity]; the cursor jumps to it.
void SelectEntity(EditorState& e);
// Selects the entity on the cursor cell, or moves the selected one there.
void SelectEntityAtCursor(EditorState& e);
// Writes the selection's kind and look into the selected entity.
void StoreEntity(EditorState& e);
// Moves the selected entity to the cursor cell with the selection's kind and look.
void PlaceEntity(EditorState& e);
// Stores value in cell (x, y) of a 187-cell layer.
void SetTile(NumberArray& layer, double x, double y, double value);

// Places food `value`, replaces another kind, or removes the same kind
// (closing up the order numbers above it).
void ToggleFood(LevelState& level, double x, double y, double value);
// Numbers food that has no number yet with counter, then counts on.
void AssignOrder(LevelState& level, double x, double y, double& counter);
// Numbers every unnumbered food after the highest number, in cell order.
void NumberUnorderedFood(LevelState& level);
void ShiftOrdersAbove(LevelState& level, double n);
void ClearOrders(LevelState& level);
double HighestOrder(const LevelState& level);

void FillTiles(EditorState& e);
// Paints the cells of odd index only.
void FillTilesAlternate(EditorState& e);
// An empty level with time 800, the start in the middle and the default
// palette choices; the cursor, the last edit and the level number stay.
void ClearLevel(EditorState& e);

// Packs the level into record `levelNumber` of bank 0; a start on cell 0,0
// with no entity of any kind is moved to the middle first, where the
// editor's load would put it.
void StoreEditedLevel(EditorState& e);
// Unpacks level `levelNumber` of bank 0, takes its highest order number as
// the counter and selects entity 0.
void FetchEditedLevel(EditorState& e);
