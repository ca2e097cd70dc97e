// The editor's buttons: labelled rectangles holding clickable items. One
// button and one of its items are active at a time.
#pragma once
#include "runtime/DimArray.h"
#include "runtime/RuntimeString.h"

struct EditorState;

struct ButtonItem {
  double x = 0, y = 0, width = 0, height = 0;
};

struct EditorButton {
  RuntimeString label;
  double x = 0, y = 0, width = 0, height = 0;
  double labelMode = 0;  // 0 top, 1 centred, 2 near the top, else at x, y
  DimArray<ButtonItem> items;
};

// Edges count as inside.
inline bool RectContains(double x, double y, double w, double h, double px, double py) {
  return x <= px && px <= x + w && y <= py && py <= y + h;
}

// The thirteen buttons of the editor screen, labelled in the current language.
DimArray<EditorButton> BuildEditorButtons();

// A new press of the pointer on a button makes it active; 1 when it hit one
// of its items (which becomes the active item, with a click sound when the
// item number changed). Keeps both numbers within the list.
double PickButton(DimArray<EditorButton>& buttons, double& activeButton, double& activeItem);
// Moves the selection one item forward (direction > 0) or back across all
// buttons, wrapping around.
void StepSelection(DimArray<EditorButton>& buttons, double& activeButton, double& activeItem,
                   double direction);

// Highlights the active button and outlines its active item (blinking).
void DrawButtonBox(DimArray<EditorButton>& buttons, double& activeButton, double& activeItem);
// Prints every label with the current font.
void DrawTextList(DimArray<EditorButton>& buttons);
// Where DrawTextList prints a label of n characters in glyphs of w x h.
void LabelPosition(const EditorButton& b, double n, double w, double h, double& px, double& py);
// The side panel: palette choices, selected entity, level number and time.
void DrawEditorPanel(EditorState& e);
