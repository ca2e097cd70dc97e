// How the germs (entities 1..19 of a level in play) move, frame by frame.
#pragma once
#include "game/GameTypes.h"

// Moves every active germ of the level once; (mouthX, mouthY) is the mouth,
// speed the speed factor.
void UpdateEntities(LevelState& state, double mouthX, double mouthY, double speed);
// Moves one germ (kind above 0) once.
void MoveGerm(Entity& e, const NumberArray& tiles, double mouthX, double mouthY, double speed);
