// The level editor's frame rules without the drawing: selection stepping,
// the palette and command actions, the cursor and the cell edits.
#pragma once
#include <functional>

#include "editor/EditorButtons.h"
#include "editor/EditorState.h"

enum EditorButtonNumber {
  kButtonTiles,
  kButtonTileKinds,
  kButtonFood,
  kButtonOrder,
  kButtonEntities,
  kButtonClear,
  kButtonCopy,
  kButtonPaste,
  kButtonLevel,
  kButtonTime,
  kButtonTestPlay,
  kButtonSave,
  kButtonExit,
};

struct EditorLoop {
  EditorState e;
  DimArray<EditorButton> buttons;
  double activeButton = 0;
  double activeItem = 0;
  double assignCounter = 1;  // next number the order mode gives
  double orderMode = 0;
  double exitArmed = 0;
  double running = 1;
  // 0 while the pointer is still held from the screen before the editor.
  double pointerReleased = 1;
  // 1 after a save that failed, until the frame has shown it.
  double saveFailed = 0;
  // What the editor asks of the game: a test play of Players[0] and a save
  // of bank 0 (false when it failed). Empty ones do nothing.
  std::function<void()> testPlay;
  std::function<bool()> save;
};

// Fills the record for a new editor run: level 1 fetched, tile kind names,
// buttons in the current language, palettes and cursor at their start.
void StartEditorLoop(EditorLoop& loop);
// Button 2 steps the selection forward, button 4 back (new presses only).
void StepSelectionInput(EditorLoop& loop);
// Buttons 5 and 6 pick the lower or upper item, a click picks a button, and
// a click, button 1, 5 or 6 activates the selected item; leaving the exit
// button disarms it and leaving the order button ends the order mode.
void ApplyEditorInput(EditorLoop& loop);
// The action of the active button's active item.
void ActivateItem(EditorLoop& loop);
// Stick and pointer move the cursor; the pointer or button 3 held edits the
// cursor cell once per cell.
void MoveCursorAndEdit(EditorLoop& loop);
// Numbers the unnumbered food (the counter follows), stores the level and
// puts a copy of it into Players[0] for a test play.
void PrepareTestPlay(EditorLoop& loop);
