// The main menu: flying letters, the growing mouth, five items, the language
// flags and the pointer.
#pragma once
#include "runtime/DimArray.h"
#include "runtime/RuntimeString.h"

struct MenuItem {
  double x = 0, y = 0;  // top-left corner of the text
  RuntimeString text;
  double spare = 0;
};

extern DimArray<MenuItem> MenuItems;

// The five items in the current language, centred on x 160.
double BuildMenuItems();
// Draws the items (the highlighted one in font 1, the others in font 2),
// moves the highlight to the item under (px, py) with a click sound and
// returns the index of an item clicked there, else -1. A pointer that is not
// live (at rest and not pressed) leaves the highlight alone. With skip
// non-zero nothing is drawn and the result is 0.
double DrawMenuItems(double skip, double& selected, double px, double py, bool pointerLive = true);
// 0 quit, 1 one player, 2 two players, 3 level editor.
double RunMainMenu();

// The language whose flag lies under a touch at (px, py), or -1.
double MenuFlagAt(double px, double py);
