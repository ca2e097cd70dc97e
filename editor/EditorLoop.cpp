/*
 * Runs the editor's frame input. StartEditorLoop fills the EditorLoop record. StepSelectionInput
 * and ApplyEditorInput move and fire the button selection, and MoveCursorAndEdit moves the cursor
 * and applies the active button's palette to the cell under it. The record's active button and
 * item choose both the action ActivateItem runs and the edit EditCursorCell makes. Activating the
 * order button clears all order numbers and enters the order mode; making any other button active
 * ends it and numbers the food still left unnumbered.
 */
#include "editor/EditorLoop.h"

#include <algorithm>
#include <cmath>

#include "game/GameGlobals.h"
#include "game/LevelBank.h"
#include "runtime/DataLists.h"

namespace {

// Screen rectangle of the level view, 16 pixels per cell, so a pointer at x 47 + 16c lies in
// column c.
constexpr double kViewX = 47, kViewY = 1;
constexpr double kViewWidth = kFieldColumns * 16, kViewHeight = kFieldRows * 16;

// Reads a count, then that many names; the list is emptied first so a second start does not append
// the names again.
void ReadTileKindNames(EditorState& e) {
  e.tileKindNames = DimArray<RuntimeString>();
  RESTOREDATA(&TileKindData);
  double n = 0;
  READDATANUMBER(&n);
  for (int k = 0; k < n; ++k) {
    RuntimeString name;
    READDATATEXT(&name);
    e.tileKindNames.Append(name);
  }
}

// Pressed needs the button down as well as a hold value of 1; NewPress looks at the hold value
// only.
bool Pressed(GameButton button) { return Controls.button[button] != 0 && Controls.hold[button] == 1; }
bool NewPress(GameButton button) { return Controls.hold[button] == 1; }

// Steps value by delta only while it stays on the allowed side of limit.
void StepBelow(double& value, double delta, double limit) {
  // With limit 55, a tile of 54 steps up to 55 and 55 stays. With a negative delta the value must
  // be above the limit: food 1 stepped by -1 against limit 1 stays 1.
  if (delta < 0 ? value > limit : value < limit) value += delta;
}

// Food placed after the order mode then gets numbers above every existing one.
void EndOrderMode(EditorLoop& loop) {
  NumberUnorderedFood(loop.e.state);
  loop.e.state.nextOrder = HighestOrder(loop.e.state);
  loop.orderMode = 0;
}

void EditCursorCell(EditorLoop& loop) {
  EditorState& e = loop.e;
  // Row-major cell index, row times kFieldColumns plus column; the cursor is truncated to whole
  // cells.
  const int i = static_cast<int>(e.cursorY) * kFieldColumns + static_cast<int>(e.cursorX);
  switch (static_cast<int>(loop.activeButton)) {
    case kButtonTiles:
      e.state.tiles.At(i) = e.currentTile;
      break;
    case kButtonTileKinds:
      // Tile kinds are painted as tiles numbered from kFirstTileKind, the same tile the panel
      // previews.
      e.state.tiles.At(i) = kFirstTileKind + e.currentTileKind;
      break;
    case kButtonFood:
      ToggleFood(e.state, e.cursorX, e.cursorY, e.currentFood);
      break;
    case kButtonOrder: {
      // Reached by stepping, the palette works outside the order mode, where
      // numbers stay in use: the counter left from before would give one of
      // them again, and the editor's counter must stay above them.
      const bool outsideOrderMode = loop.orderMode == 0;
      if (outsideOrderMode) loop.assignCounter = std::max(loop.assignCounter, HighestOrder(e.state) + 1);
      AssignOrder(e.state, e.cursorX, e.cursorY, loop.assignCounter);
      if (outsideOrderMode) e.state.nextOrder = std::max(e.state.nextOrder, HighestOrder(e.state));
      break;
    }
    case kButtonEntities:
      SelectEntityAtCursor(e);
      break;
    default:
      break;
  }
}

}  // namespace

// The palette values set after the fetch override what it leaves, except look and kind, which come
// from entity 0.
void StartEditorLoop(EditorLoop& loop) {
  EditorState& e = loop.e;
  e.levelNumber = 1;
  FetchEditedLevel(e);
  ReadTileKindNames(e);
  loop.buttons = BuildEditorButtons();
  e.currentTile = 0;
  e.currentTileKind = 0;
  e.currentFood = 1;
  e.cursorX = e.cursorY = 0;
  // Not -1: a click on cell 0,0 in the very first frame makes no edit.
  e.lastEditX = e.lastEditY = 0;
  loop.activeButton = loop.activeItem = 0;
  loop.assignCounter = 1;
  loop.orderMode = loop.exitArmed = 0;
  loop.running = 1;
  // A tap that opened the editor may still be down: it must not edit the
  // cell under it.
  loop.pointerReleased = Controls.pointerButton1 == 0 ? 1 : 0;
}

void StepSelectionInput(EditorLoop& loop) {
  // Both checks run each frame, so pressing both in one frame steps forward and back again.
  if (Pressed(kButtonB)) StepSelection(loop.buttons, loop.activeButton, loop.activeItem, 1);
  if (Pressed(kButtonY)) StepSelection(loop.buttons, loop.activeButton, loop.activeItem, -1);
}

void ApplyEditorInput(EditorLoop& loop) {
  const int button = static_cast<int>(loop.activeButton);
  // Taken before L or R change the item: with entity item 3 active, pairStart is 2, so L picks 2
  // and R picks 3.
  const double pairStart = std::floor(loop.activeItem / 2) * 2;
  if (NewPress(kButtonL)) {
    if (button <= kButtonFood) loop.activeItem = 0;
    if (button == kButtonEntities) loop.activeItem = pairStart;
    // For level and time, L picks item 1 (step -1 or -10) and R item 2 (+1 or +10).
    if (button == kButtonLevel || button == kButtonTime) loop.activeItem = 1;
  } else if (NewPress(kButtonR)) {
    if (button <= kButtonFood) loop.activeItem = 1;
    if (button == kButtonEntities) loop.activeItem = pairStart + 1;
    if (button == kButtonLevel || button == kButtonTime) loop.activeItem = 2;
  }
  const double picked = PickButton(loop.buttons, loop.activeButton, loop.activeItem);
  // L and R thus both choose an item and activate it in the same frame.
  if (picked == 1 || NewPress(kButtonA) || NewPress(kButtonL) || NewPress(kButtonR)) ActivateItem(loop);
  if (loop.activeButton != kButtonExit) loop.exitArmed = 0;
  if (loop.activeButton != kButtonOrder && loop.orderMode == 1) EndOrderMode(loop);
}

void ActivateItem(EditorLoop& loop) {
  EditorState& e = loop.e;
  LevelState& s = e.state;
  const int item = static_cast<int>(loop.activeItem);
  // Items come in down/up pairs: even items step down, odd ones step up.
  const bool down = item % 2 == 0;
  switch (static_cast<int>(loop.activeButton)) {
    case kButtonTiles:
      if (item == 0) StepBelow(e.currentTile, -1, 0);
      if (item == 1) StepBelow(e.currentTile, 1, 55);
      if (item == 2) FillTiles(e);
      if (item == 3) FillTilesAlternate(e);
      break;
    case kButtonTileKinds:
      down ? StepBelow(e.currentTileKind, -1, 0) : StepBelow(e.currentTileKind, 1, 7);
      break;
    case kButtonFood:
      down ? StepBelow(e.currentFood, -1, 1) : StepBelow(e.currentFood, 1, 127);
      break;
    case kButtonOrder:
      // Numbering restarts at 1 after all numbers are cleared; cell edits then number food in the
      // order it is clicked.
      loop.assignCounter = 1;
      s.nextOrder = 0;
      ClearOrders(s);
      loop.orderMode = 1;
      break;
    case kButtonEntities:
      // Items 0 and 1 choose the entity, 2 and 3 its look, 4 and 5 its kind. For entity 0 look and
      // kind are not stepped, but StoreEntity still writes them back.
      if (item <= 1) {
        down ? StepBelow(e.selectedEntity, -1, 0) : StepBelow(e.selectedEntity, 1, kEntityCount - 1);
        SelectEntity(e);
        break;
      }
      if (e.selectedEntity > 0) {
        if (item <= 3) {
          down ? StepBelow(e.currentLook, -1, 1) : StepBelow(e.currentLook, 1, 63);
        } else {
          down ? StepBelow(e.currentKind, -1, 0) : StepBelow(e.currentKind, 1, 21);
        }
      }
      StoreEntity(e);
      break;
    case kButtonClear:
      ClearLevel(e);
      break;
    case kButtonCopy:
      e.copyTiles = s.tiles;
      e.copyFood = s.food;
      e.copyOrder = s.order;
      break;
    case kButtonPaste:
      // Clearing first also resets entities and time. The store and fetch then reload the counter
      // and selection from the bank.
      ClearLevel(e);
      s.tiles = e.copyTiles;
      s.food = e.copyFood;
      s.order = e.copyOrder;
      NumberUnorderedFood(s);
      StoreEditedLevel(e);
      FetchEditedLevel(e);
      break;
    case kButtonLevel: {
      // The current level is stored before the number changes. Item 0 steps -5 only while the
      // number is above 5, so 3 stays 3; item 3 steps +5 only below 94.
      NumberUnorderedFood(s);
      StoreEditedLevel(e);
      const double steps[] = {-5, -1, 1, 5};
      const double limits[] = {5, 0, 99, 94};
      StepBelow(e.levelNumber, steps[item], limits[item]);
      FetchEditedLevel(e);
      break;
    }
    case kButtonTime: {
      const double steps[] = {-50, -10, 10, 50};
      // Item 2 adds 10 only below 990; item 0 subtracts 50 only above 100.
      const double limits[] = {100, 50, 990, 940};
      StepBelow(s.timeLeft, steps[item], limits[item]);
      break;
    }
    case kButtonTestPlay:
      PrepareTestPlay(loop);
      if (loop.testPlay) loop.testPlay();
      break;
    case kButtonSave:
      StoreEditedLevel(e);
      if (loop.save && !loop.save()) loop.saveFailed = 1;
      break;
    case kButtonExit:
      // Exit needs two activations in a row; ApplyEditorInput disarms it when another button
      // becomes active.
      if (loop.exitArmed == 0) {
        loop.exitArmed = 1;
      } else {
        loop.running = 0;
      }
      break;
    default:
      break;
  }
}

void MoveCursorAndEdit(EditorLoop& loop) {
  EditorState& e = loop.e;
  const ControlsState& c = Controls;
  // A held stick steps only on frames whose hold value is 1, and never past the field edge.
  if (c.holdX == 1) {
    if (c.moveX > 0 && e.cursorX < kFieldColumns - 1) e.cursorX += 1;
    if (c.moveX < 0 && e.cursorX > 0) e.cursorX -= 1;
  }
  if (c.holdY == 1) {
    if (c.moveY > 0 && e.cursorY < kFieldRows - 1) e.cursorY += 1;
    if (c.moveY < 0 && e.cursorY > 0) e.cursorY -= 1;
  }
  // Once the pointer is seen up, pointer edits are allowed for the rest of the run.
  if (c.pointerButton1 == 0) loop.pointerReleased = 1;
  const bool overView = loop.pointerReleased != 0 && kViewX <= c.pointerX &&
                        c.pointerX < kViewX + kViewWidth && kViewY <= c.pointerY &&
                        c.pointerY < kViewY + kViewHeight;
  if (c.pointerButton1 == 1 && overView) {
    // A pointer at x 100 gives column floor(53 / 16) = 3.
    e.cursorX = std::floor((c.pointerX - kViewX) / 16);
    e.cursorY = std::floor((c.pointerY - kViewY) / 16);
  }
  if ((c.pointerButton1 != 0 && overView) || c.button[kButtonX] != 0) {
    // Edits only on entering a new cell, so a held drag paints each cell once; button X edits at
    // the cursor even without the pointer.
    if (e.cursorX != e.lastEditX || e.cursorY != e.lastEditY) EditCursorCell(loop);
    e.lastEditX = e.cursorX;
    e.lastEditY = e.cursorY;
  }
  // Reset to -1 so the next press edits even the cell edited last.
  if (c.pointerButton1 == 0 && c.button[kButtonX] == 0) e.lastEditX = e.lastEditY = -1;
}

void PrepareTestPlay(EditorLoop& loop) {
  EditorState& e = loop.e;
  NumberUnorderedFood(e.state);
  // As after every numbering: food placed later comes after all others.
  e.state.nextOrder = std::max(e.state.nextOrder, HighestOrder(e.state));
  StoreEditedLevel(e);
  // Player 0 plays a copy of the edited level with one life, no score and the editor's level
  // number.
  CurrentPlayer = 0;
  PlayerRecord& p = Players.At(0);
  p.state = e.state;
  p.score = 0;
  p.shownScore = 0;
  p.lives = 1;
  p.level = e.levelNumber;
}
