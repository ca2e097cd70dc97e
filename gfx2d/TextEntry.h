// Text entry: a one-line editor fed by the emulated keys, drawn over a saved
// copy of the screen once per frame.
#pragma once
#include "runtime/RuntimeString.h"

// The drawing and the frame call that text entry needs: the screen saved as
// background 3, the text in the current font, and one presented frame per
// call of Show.
class TextEntryScreen {
 public:
  virtual ~TextEntryScreen() = default;
  // Saves the whole screen, draws it with text at (x, y) and presents.
  virtual void Open(const RuntimeString& text, float x, float y) = 0;
  // Draws the saved screen with text at (x, y) and presents.
  virtual void Show(const RuntimeString& text, int x, int y) = 0;
  // Releases the saved screen.
  virtual void Close() = 0;
};

// Edits text in place until a character 10 comes: 8 removes the last
// character, any other character is appended, and after every 21 frames
// without a character the cursor "_" behind the text blinks on or off.
void EditTextLine(RuntimeString& text, double x, double y, TextEntryScreen& screen);
// The text edited at (0, 100) from "File:" (the prefix stays in the result).
RuntimeString EnterFileName(TextEntryScreen& screen);
// An empty text edited at (x, y), read as a number (0 when it is none).
double EnterNumber(double x, double y, TextEntryScreen& screen);

// The commands over the drawing engine and the frame call: the screen saved
// as background 3, the text in the current font.
void ENTERTEXT(RuntimeString& text, double x, double y);
RuntimeString ENTERFILENAME();
double ENTERNUMBER(double x, double y);
