// The mouth: its motion from the controls and the tiles, and eating.
#pragma once
#include "game/Controls.h"
#include "game/GameTypes.h"

// Where the desktop's direction arrow goes this frame (drawn by the caller).
struct MouthArrow {
  bool shown = false;
  double x = 0, y = 0;  // field pixels of the target
  int frame = 0;        // octant 0..7, +8 when the target is far
};

struct MouthFrame {
  MouthArrow arrow;
  bool ate = false;  // a food was eaten: the caller plays the eating sound
};

// One frame of the mouth of player p: drive, tiles, speed limits, glide,
// walls, move, eat. desktop: the device is a desktop (pointer pull and arrow).
MouthFrame PlayerControl(PlayerRecord& p, double& foodLeft, const ControlsState& c, double speed,
                         bool desktop, double animClock);

// nextOrder = the lowest order number in use other than `eaten`, else 187.
void FindNextOrder(LevelState& s, double eaten);
// Adds the points of a food kind (twice in order) and starts a score text.
void AddFoodScore(PlayerRecord& p, double kind, double inOrder);
// Octant of the target (px, py) seen from (x, y): 0 up, clockwise to 7.
int TargetOctant(double px, double py, double x, double y);
