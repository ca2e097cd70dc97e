/*
 * Runs the one-line text editor over the engine: EngineEntryScreen saves the screen as background
 * 3 on Open, draws that copy with the text and presents a frame on every Show, and frees it on
 * Close. EditTextLine reads one key per loop and calls Show each time, so each poll is one frame.
 * The commands build a screen per call and, before the graphics and input devices exist, return a
 * fixed value without editing.
 */
#include "gfx2d/TextEntry.h"

#include "gfx2d/DrawCommands.h"
#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "runtime/Convert.h"
#include "runtime/FrameCommands.h"
#include "runtime/RuntimeGlobals.h"

namespace {

constexpr int32_t kEntryBackground = 3;

class EngineEntryScreen : public TextEntryScreen {
 public:
  void Open(const RuntimeString& text, float x, float y) override {
    graphics->GrabBackground(kEntryBackground);
    Draw(text, x, y);
  }
  void Show(const RuntimeString& text, int x, int y) override { Draw(text, x, y); }
  void Close() override { graphics->FreeBackground(kEntryBackground); }

 private:
  // The saved screen, the text over it, and one presented frame.
  void Draw(const RuntimeString& text, double x, double y) {
    graphics->DrawBackground(kEntryBackground);
    PRINTTEXT(text, x, y);
    PRESENTFRAME();
  }
};

}  // namespace

void EditTextLine(RuntimeString& text, double x, double y, TextEntryScreen& screen) {
  screen.Open(text, float(x), float(y));
  bool cursorOn = false;
  int idlePolls = 0;
  for (;;) {
    int c = inputDevice->ReadKeyChar();
    if (c == 0) {
      // On the 21st empty poll the count passes 20, so the cursor flips every 21 frames.
      if (++idlePolls > 20) {
        idlePolls = 0;
        cursorOn = !cursorOn;
      }
    } else if (c == 10) {
      // Close frees background 3 before returning; text never held the cursor.
      screen.Close();
      return;
    } else if (c == 8) {
      if (text.Length() > 0) text.Truncate(text.Length() - 1);
    } else {
      const char one[2] = {char(c), 0};
      text += one;
    }
    // The cursor goes on a copy, so text itself never holds "_".
    RuntimeString shown(text);
    if (cursorOn) shown += "_";
    screen.Show(shown, SaturateToInt(x), SaturateToInt(y));
  }
}

RuntimeString EnterFileName(TextEntryScreen& screen) {
  RuntimeString text;
  text = "File:";
  EditTextLine(text, 0, 100, screen);
  return text;
}

double EnterNumber(double x, double y, TextEntryScreen& screen) {
  RuntimeString text;
  EditTextLine(text, x, y, screen);
  return text.ToNumber();
}

void ENTERTEXT(RuntimeString& text, double x, double y) {
  if (!graphics || !inputDevice) return;  // nothing to draw on or read before start-up
  EngineEntryScreen screen;
  EditTextLine(text, x, y, screen);
}

RuntimeString ENTERFILENAME() {
  if (!graphics || !inputDevice) return RuntimeString("File:");
  EngineEntryScreen screen;
  return EnterFileName(screen);
}

double ENTERNUMBER(double x, double y) {
  if (!graphics || !inputDevice) return 0;
  EngineEntryScreen screen;
  return EnterNumber(x, y, screen);
}
