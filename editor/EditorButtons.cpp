/*
 * Builds the editor's buttons from a fixed layout table, hit-tests the pointer against buttons and
 * their items, steps the selection through every item with wrap-around, and places each label. The
 * active button and item are two doubles owned by the caller and passed by reference to PickButton
 * and StepSelection, which read and change them in place. Both index the list without an empty
 * check, so BuildEditorButtons must have produced at least one button first.
 */
#include "editor/EditorButtons.h"

#include "game/GameGlobals.h"
#include "gfx2d/SoundCommands.h"

namespace {

// One table row: the GameText entry of the label, the button rectangle, the label placement read
// by LabelPosition, and up to six item rectangles of which only the first itemCount are copied.
struct ButtonLayout {
  int labelEntry;
  double x, y, width, height, labelMode;
  int itemCount;
  ButtonItem items[6];
};

// Row n becomes button n, so the rows follow EditorButtonNumber from tiles to exit. Items use
// screen coordinates: the first button spans y 15 to 63 and its lowest items end at 54 + 9 = 63.
const ButtonLayout kButtons[] = {
    {25, 0, 15, 46, 48, 0, 4, {{0, 26, 14, 15}, {31, 26, 14, 15}, {0, 54, 22, 9}, {23, 54, 23, 9}}},
    {31, 0, 63, 46, 39, 0, 2, {{0, 75, 15, 16}, {31, 75, 15, 16}}},
    {26, 0, 102, 46, 42, 0, 2, {{0, 113, 12, 20}, {33, 113, 12, 20}}},
    {41, 0, 144, 46, 10, 1, 1, {{0, 144, 46, 10}}},
    {27,
     0,
     154,
     46,
     90,
     0,
     6,
     {{0, 165, 23, 10},
      {23, 165, 23, 10},
      {0, 174, 12, 20},
      {33, 174, 12, 20},
      {0, 223, 15, 16},
      {31, 223, 15, 16}}},
    {32, 47, 179, 73, 18, 1, 1, {{47, 179, 73, 18}}},
    {33, 47, 200, 73, 18, 1, 1, {{47, 200, 73, 18}}},
    {34, 47, 221, 73, 18, 1, 1, {{47, 221, 73, 18}}},
    {24,
     122,
     178,
     123,
     32,
     2,
     4,
     {{122, 188, 25, 22}, {147, 188, 25, 22}, {195, 188, 25, 22}, {220, 188, 25, 22}}},
    {35,
     122,
     210,
     123,
     30,
     2,
     4,
     {{122, 220, 25, 20}, {147, 220, 25, 20}, {195, 220, 25, 20}, {220, 220, 25, 20}}},
    {29, 247, 179, 73, 18, 1, 1, {{247, 179, 73, 18}}},
    {30, 247, 200, 73, 18, 1, 1, {{247, 200, 73, 18}}},
    {28, 247, 221, 73, 18, 1, 1, {{247, 221, 73, 18}}},
};

int ItemCount(DimArray<EditorButton>& buttons, double button) {
  return buttons.At(static_cast<int>(button)).items.dim0;
}

}  // namespace

// Labels are resolved through GameText while building, so the strings stay as they were at build
// time.
DimArray<EditorButton> BuildEditorButtons() {
  DimArray<EditorButton> buttons;
  for (const ButtonLayout& layout : kButtons) {
    EditorButton b;
    b.label = GameText(layout.labelEntry);
    b.x = layout.x;
    b.y = layout.y;
    b.width = layout.width;
    b.height = layout.height;
    b.labelMode = layout.labelMode;
    for (int k = 0; k < layout.itemCount; ++k) b.items.Append(layout.items[k]);
    buttons.Append(b);
  }
  return buttons;
}

// hit stays 0 when the press lands on a button but between its items; that button still becomes
// active.
double PickButton(DimArray<EditorButton>& buttons, double& activeButton, double& activeItem) {
  double hit = 0;
  const double px = Controls.pointerX, py = Controls.pointerY;
  if (Controls.pointerHold1 == 1) {
    for (int n = 0; n < buttons.dim0; ++n) {
      EditorButton& b = buttons.At(n);
      // The first button containing the point wins; since edges count as inside, a point on a
      // shared edge goes to the lower-numbered button.
      if (!RectContains(b.x, b.y, b.width, b.height, px, py)) continue;
      activeButton = n;
      for (int k = 0; k < b.items.dim0; ++k) {
        const ButtonItem& item = b.items.At(k);
        if (RectContains(item.x, item.y, item.width, item.height, px, py)) {
          // Compares only the item number, so a press on item 0 of another button while item 0 is
          // active plays no sound.
          if (k != activeItem) PLAYSAMPLE(0, 0, SoundVolume * 0.75);
          activeItem = k;
          hit = 1;
          break;
        }
      }
      break;
    }
  }
  // With thirteen buttons an activeButton of 15 becomes 12; an item number left from a six-item
  // button then drops to 0 on a one-item button.
  if (activeButton >= buttons.dim0) activeButton = buttons.dim0 - 1;
  const int count = ItemCount(buttons, activeButton);
  if (activeItem >= count) activeItem = count - 1;
  return hit;
}

// Forward from the last item (3) of button 0 gives item 0 of button 1; back from item 0 of button
// 0 gives the last item of the last button.
void StepSelection(DimArray<EditorButton>& buttons, double& activeButton, double& activeItem,
                   double direction) {
  if (direction > 0) {
    activeItem += 1;
    if (activeItem >= ItemCount(buttons, activeButton)) {
      activeItem = 0;
      activeButton += 1;
      if (activeButton >= buttons.dim0) activeButton = 0;
    }
  } else {
    activeItem -= 1;
    if (activeItem < 0) {
      activeButton -= 1;
      if (activeButton < 0) activeButton = buttons.dim0 - 1;
      activeItem = ItemCount(buttons, activeButton) - 1;
    }
  }
}

void LabelPosition(const EditorButton& b, double n, double w, double h, double& px, double& py) {
  // Centres the label horizontally: a 4-character label in 8-pixel glyphs on a button at x 0,
  // width 46, starts at 23 - 16 = 7.
  const double cx = b.x + b.width / 2 - n * w / 2;
  px = cx;
  if (b.labelMode == 0) {
    py = b.y + 3;
  } else if (b.labelMode == 1) {
    py = b.y + b.height / 2 - h / 2 + 1;
  } else if (b.labelMode == 2) {
    py = b.y + 2;
  } else {
    // Any other mode ignores the label size and prints at the button's corner.
    px = b.x;
    py = b.y;
  }
}
