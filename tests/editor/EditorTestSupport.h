// Editor tests: the game fixture plus button labels and a frame driver that
// feeds the controls the way the game's mapping does (hold counters included).
#pragma once
#include "editor/EditorLoop.h"
#include "game/Controls.h"
#include "tests/game/GameTestSupport.h"

struct FrameInput {
  bool touch = false;
  double x = 0, y = 0;  // pointer; kept after a release like the touchscreen
  int held = 0;         // bit n-1 set: button n held
  double stickX = 0, stickY = 0;
};

class EditorTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    LanguageTable.Dim(42);
    for (int k = 0; k < 42; ++k) LanguageTable.At(k).text[0] = RuntimeString("LABEL") += RuntimeString(k);
    CurrentLanguage = 0;
    Controls = ControlsState();
    StartEditorLoop(loop);
  }

  // One frame of input through the editor's rules, in the frame's order.
  void Frame(const FrameInput& in) {
    ControlsState& c = Controls;
    c.moveX = in.stickX;
    c.moveY = in.stickY;
    c.holdX = NextHold(c.holdX, in.stickX);
    c.holdY = NextHold(c.holdY, in.stickY);
    c.pointerX = in.x;
    c.pointerY = in.y;
    c.pointerButton1 = in.touch ? 1 : 0;
    c.pointerHold1 = NextHold(c.pointerHold1, c.pointerButton1);
    for (int b = 0; b < 10; ++b) {
      c.button[b] = (in.held >> b) & 1;
      c.hold[b] = NextHold(c.hold[b], c.button[b]);
    }
    StepSelectionInput(loop);
    ApplyEditorInput(loop);
    MoveCursorAndEdit(loop);
  }
  void Release() { Frame(FrameInput{false, Controls.pointerX, Controls.pointerY}); }
  // A touch for one frame, then a release.
  void Click(double x, double y) {
    Frame(FrameInput{true, x, y});
    Release();
  }
  void Press(int button) {
    FrameInput in;
    in.x = Controls.pointerX;
    in.y = Controls.pointerY;
    in.held = 1 << (button - 1);
    Frame(in);
    Release();
  }
  // The screen point inside cell (c, r) of the view.
  static double CellX(int c) { return 47 + c * 16 + 5; }
  static double CellY(int r) { return 1 + r * 16 + 5; }
  void ClickCell(int c, int r) { Click(CellX(c), CellY(r)); }
  // The middle of item k of button n.
  void ClickItem(int n, int k) {
    const ButtonItem& item = loop.buttons.At(n).items.At(k);
    Click(item.x + item.width / 2, item.y + item.height / 2);
  }

  double Food(int c, int r) const { return loop.e.state.food.At(r * 17 + c); }
  double Order(int c, int r) const { return loop.e.state.order.At(r * 17 + c); }
  double Tile(int c, int r) const { return loop.e.state.tiles.At(r * 17 + c); }

  EditorLoop loop;
};
