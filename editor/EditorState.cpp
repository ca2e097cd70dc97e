#include "editor/EditorState.h"

#include "game/LevelBank.h"

namespace {

int CellIndex(double x, double y) { return static_cast<int>(y) * kFieldColumns + static_cast<int>(x); }

// The cell the editor's load gives a start that no entity marks as placed.
constexpr double kMiddleX = 8, kMiddleY = 5;

double Clamp(double v, double hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

}  // namespace

EditorState::EditorState() {
  copyTiles.Dim(kCellCount);
  copyFood.Dim(kCellCount);
  copyOrder.Dim(kCellCount);
}

void SelectEntity(EditorState& e) {
  const Entity& s = e.state.entities.At(static_cast<int>(e.selectedEntity));
  // The cursor never leaves the field, whatever cell the entity holds.
  e.entityX = e.cursorX = Clamp(s.x, kFieldColumns - 1);
  e.entityY = e.cursorY = Clamp(s.y, kFieldRows - 1);
  e.currentKind = s.kind;
  e.currentLook = s.look;
}

void StoreEntity(EditorState& e) {
  Entity& s = e.state.entities.At(static_cast<int>(e.selectedEntity));
  s.kind = e.currentKind;
  s.look = e.currentLook;
}

void PlaceEntity(EditorState& e) {
  Entity& s = e.state.entities.At(static_cast<int>(e.selectedEntity));
  s.x = e.entityX = e.cursorX;
  s.y = e.entityY = e.cursorY;
  StoreEntity(e);
}

void SetTile(NumberArray& layer, double x, double y, double value) { layer.At(CellIndex(x, y)) = value; }

void SelectEntityAtCursor(EditorState& e) {
  for (int k = 0; k < kEntityCount; ++k) {
    const Entity& s = e.state.entities.At(k);
    if (s.x == e.cursorX && s.y == e.cursorY) {
      StoreEntity(e);
      e.selectedEntity = k;
      SelectEntity(e);
      return;
    }
  }
  if (e.selectedEntity > 0) {
    if (e.currentKind == 0) e.currentKind = 1;
    if (e.currentLook == 0) e.currentLook = 1;
  } else {
    e.currentLook = 0;
  }
  Entity& s = e.state.entities.At(static_cast<int>(e.selectedEntity));
  e.entityX = s.x = e.cursorX;
  e.entityY = s.y = e.cursorY;
  StoreEntity(e);
}

void ToggleFood(LevelState& level, double x, double y, double value) {
  const int i = CellIndex(x, y);
  double& food = level.food.At(i);
  if (food == 0) {
    food = value;
    // A counter left below a number in use (a level stored with twins) would
    // give this food that number a second time.
    const double highest = HighestOrder(level);
    if (level.nextOrder < highest) level.nextOrder = highest;
    level.nextOrder += 1;
    level.order.At(i) = level.nextOrder;
  } else if (food != value) {
    food = value;
  } else {
    const double t = level.order.At(i);
    food = 0;
    if (t != 0) {
      ShiftOrdersAbove(level, t);
      level.order.At(i) = 0;
      level.nextOrder -= 1;
    }
  }
}

void AssignOrder(LevelState& level, double x, double y, double& counter) {
  const int i = CellIndex(x, y);
  if (level.food.At(i) > 0 && level.order.At(i) == 0) {
    level.order.At(i) = counter;
    counter += 1;
  }
}

void NumberUnorderedFood(LevelState& level) {
  double m = HighestOrder(level);
  for (int i = 0; i < kCellCount; ++i) {
    if (level.food.At(i) != 0 && level.order.At(i) == 0) {
      m += 1;
      level.order.At(i) = m;
    }
  }
}

void ShiftOrdersAbove(LevelState& level, double n) {
  for (int i = 0; i < kCellCount; ++i) {
    if (level.order.At(i) > n) level.order.At(i) -= 1;
  }
}

void ClearOrders(LevelState& level) {
  for (int i = 0; i < kCellCount; ++i) level.order.At(i) = 0;
}

double HighestOrder(const LevelState& level) {
  double m = 0;
  for (int i = 0; i < kCellCount; ++i) {
    if (level.order.At(i) > m) m = level.order.At(i);
  }
  return m;
}

void FillTiles(EditorState& e) {
  for (int i = 0; i < kCellCount; ++i) e.state.tiles.At(i) = e.currentTile;
}

void FillTilesAlternate(EditorState& e) {
  for (int i = 1; i < kCellCount; i += 2) e.state.tiles.At(i) = e.currentTile;
}

void ClearLevel(EditorState& e) {
  e.currentTile = 0;
  e.currentTileKind = 0;
  e.currentFood = 1;
  e.currentLook = 0;
  e.selectedEntity = 0;
  e.currentKind = 0;
  LevelState& s = e.state;
  s.nextOrder = 0;
  s.timeLeft = 800;
  for (int i = 0; i < kCellCount; ++i) s.tiles.At(i) = s.food.At(i) = s.order.At(i) = 0;
  for (int k = 0; k < kEntityCount; ++k) {
    Entity& n = s.entities.At(k);
    n.kind = n.x = n.y = 0;
    n.look = 1;
  }
  // The start goes where the editor's load would show it: stored at 0,0 with
  // no entity of any kind, play would start it there and the editor in the
  // middle.
  Entity& start = s.entities.At(0);
  start.look = 0;
  e.entityX = start.x = kMiddleX;
  e.entityY = start.y = kMiddleY;
}

void StoreEditedLevel(EditorState& e) {
  bool noKinds = true;
  for (int k = 0; k < kEntityCount; ++k) noKinds = noKinds && e.state.entities.At(k).kind == 0;
  Entity& start = e.state.entities.At(0);
  // Never stored in the form the two loads read apart: the start goes where
  // the editor would show it after the store.
  if (start.x == 0 && start.y == 0 && noKinds) {
    start.x = kMiddleX;
    start.y = kMiddleY;
    if (e.selectedEntity == 0) {
      e.entityX = start.x;
      e.entityY = start.y;
    }
  }
  StoreLevel(e.state, e.levelNumber);
}

void FetchEditedLevel(EditorState& e) {
  FetchLevel(e.state, e.levelNumber);
  e.state.nextOrder = HighestOrder(e.state);
  const Entity& start = e.state.entities.At(0);
  e.selectedEntity = 0;
  e.currentLook = start.look;
  e.currentKind = start.kind;
  e.entityX = start.x;
  e.entityY = start.y;
}
