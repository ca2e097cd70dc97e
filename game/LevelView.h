// The play field of 17 x 11 cells drawn as a 272 x 176 picture anywhere on
// the screen; shared by play and the editor.
#pragma once
#include "game/GameTypes.h"

enum LevelViewMode { kViewTiles = 0, kViewFoodAndEntities = 1, kViewAll = 2 };

// Draws the layers `mode` names with the view's top-left corner at (x, y).
// editorLayout: entity positions are cells and the player's start is shown;
// else they are pixels of the view and entity 0 is left out.
void DrawLevel(const LevelState& level, double x, double y, double editorLayout, double mode);
// Prints the order number of every food cell ("?" for none) over the view.
void DrawOrderNumbers(const LevelState& level, double x, double y);

// White in the first half of each second of elapsed time, the other colour
// in the second half.
double BlinkColour(double elapsed, double on, double off);
