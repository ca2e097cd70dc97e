// The rules of a session of one or two players, without the drawing.
#pragma once
#include "game/GameTypes.h"
#include "runtime/RuntimeString.h"

// A level whose number is divisible by 5 (0 included) is a bonus level.
bool IsBonusLevel(double level);

// Entities from cells to field pixels (cell centres); starting headings.
double PrepareEntities(LevelState& s);

// The text ShowPopupText shows: text + the level number (two digits at
// least) when n is 0 or more, the bonus text for a multiple of 5.
RuntimeString PopupText(const RuntimeString& text, double n);

// Both players at level 1 with score 0, 3 lives and the level loaded.
void StartSession(double players);
// What the session does after PlayLevel returned r: advance, pass the turn
// or restart. False when the session ends.
bool SessionContinues(double r);
