// A game session and the frame loop that plays one level.
#pragma once
#include "game/GameTypes.h"
#include "runtime/RuntimeString.h"

// What PlayLevel returns.
enum PlayResult { kPlayNone = 0, kPlayQuit = 1, kPlayLifeLost = 2, kPlayLevelComplete = 3 };

// Plays the levels of bank 0 with n players (1 or 2) until they are out,
// level 100 is reached or the player quits.
double RunSession(double players);
// Plays the current player's level once (its entities in cell units).
// testPlay non-zero: the editor's test play, which gives the editor back its
// music, font and background at the end.
double PlayLevel(double testPlay);
double DrawPlayerMouth(const PlayerRecord& p);
// The phase text (completed by the number n when n is 0 or more), centred
// on the play screen, its letters bobbing.
double ShowPopupText(const RuntimeString& text, double n);
// The current player's level tune: the bonus tune, else the two level tunes
// in turn.
double PlayLevelMusic();
// 1 when an active germ of the current player's level overlaps the mouth.
double GermTouchesPlayer();
