/*
 * Sets up the level editor and runs it one frame at a time until loop.running is no longer 1. The
 * start plays the music, starts the shared loop, hooks its save callback to bank 0 and its
 * test-play callback to level 1, and loads the font and background. Each frame reads the controls,
 * lets the panel and buttons act, draws the level at a fixed view origin with the overlay for the
 * active button, then the cursor, the exit question and the pointer. The frame normally ends by
 * presenting, but the frame after a failed save ends with the failure message instead.
 */
#include "editor/LevelEditor.h"

#include "editor/EditorLoop.h"
#include "editor/EditorOverlays.h"
#include "game/LevelView.h"
#include "game/GameFrame.h"
#include "game/GameGlobals.h"
#include "game/LevelBank.h"
#include "game/Music.h"
#include "game/Play.h"
#include "game/ReadControls.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"

namespace {

// The view origin is shared by the level, its overlays and the cursor, so all of them line up.
constexpr double kViewX = 47, kViewY = 1;

void DrawExitQuestion() {
  // The box is filled at blend -0.5, and blending is reset to 0 before the three lines of text are
  // printed.
  SETBLENDALPHA(-0.5);
  FILLBOX(90, 26, 186, 38, 0);
  SETBLENDALPHA(0);
  PRINTTEXT(RuntimeString("    EXIT - ARE YOU SURE?"), 96, 32);
  PRINTTEXT(RuntimeString("UNSAVED CHANGES WILL BE LOST."), 96, 42);
  PRINTTEXT(RuntimeString("CLICK EXIT AGAIN TO CONFIRM."), 99, 52);
}

}  // namespace

void StartLevelEditor(EditorLoop& loop) {
  PlayGameMusic(2);
  StartEditorLoop(loop);
  // The callback reports success only when SaveLevelBank returns 0.
  loop.save = [] { return SaveLevelBank(0) == 0; };
  loop.testPlay = [] { PlayLevel(1); };
  SELECTFONT(4);
  RuntimeString background("tarno/img/bgLevelEd.png");
  Loadbmp(background);
}

void LevelEditorFrame(EditorLoop& loop) {
  const LevelState& level = loop.e.state;
  // A save that failed is told in the frame after it: the frame of the save
  // went on over the screen that showed "SAVING, PLEASE WAIT...", this one
  // draws the whole editor under the message.
  const bool tellFailedSave = loop.saveFailed == 1;
  // The flag is cleared at once so the failure is told in one frame only.
  loop.saveFailed = 0;
  ReadControls(Controls);
  DrawButtonBox(loop.buttons, loop.activeButton, loop.activeItem);
  StepSelectionInput(loop);
  DrawEditorPanel(loop.e);
  ApplyEditorInput(loop);
  DrawTextList(loop.buttons);
  DrawLevel(level, kViewX, kViewY, 1, kViewAll);
  if (loop.activeButton == kButtonFood || loop.activeButton == kButtonOrder) {
    DrawOrderNumbers(level, kViewX, kViewY);
  } else if (loop.activeButton == kButtonEntities) {
    DrawEntityGlyph(level, loop.e.selectedEntity, kViewX, kViewY);
    DrawEntityNumbers(level, loop.e.selectedEntity, kViewX, kViewY);
  }
  MoveCursorAndEdit(loop);
  DrawEditCursor(loop.e, loop.activeButton, kViewX, kViewY);
  if (loop.exitArmed == 1) DrawExitQuestion();
  // The pointer is drawn last so it stays above the exit box.
  DrawSprite(sprMousePointer, Controls.pointerX, Controls.pointerY, 0);
  if (tellFailedSave) {
    ShowSaveFailed();
    // This frame ends in ShowSaveFailed instead of EndFrame and PRESENTFRAME.
    return;
  }
  EndFrame();
  PRESENTFRAME();
}

void RunLevelEditor() {
  EditorLoop loop;
  StartLevelEditor(loop);
  // The loop is a do-while, so one frame runs before loop.running is checked.
  do {
    LevelEditorFrame(loop);
  } while (loop.running == 1);
}
