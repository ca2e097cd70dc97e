#include "gfx2d/TextEntry.h"

#include "gfx2d/InputDevice.h"
#include "runtime/Convert.h"
#include "runtime/RuntimeGlobals.h"

void EditTextLine(RuntimeString& text, double x, double y, TextEntryScreen& screen) {
  screen.Open(text, float(x), float(y));
  bool cursorOn = false;
  int idlePolls = 0;
  for (;;) {
    int c = inputDevice->ReadKeyChar();
    if (c == 0) {
      if (++idlePolls > 20) {
        idlePolls = 0;
        cursorOn = !cursorOn;
      }
    } else if (c == 10) {
      screen.Close();
      return;
    } else if (c == 8) {
      if (text.Length() > 0) text.Truncate(text.Length() - 1);
    } else {
      const char one[2] = {char(c), 0};
      text += one;
    }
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
