// The language's sound, music and movie commands. Slots 0 to 127 serve the
// commands (a larger slot number is taken as 127, a negative one as no slot);
// volumes are fractions 0 to 1.
#pragma once
#include "runtime/RuntimeString.h"

// Resolves name in place through the resource archive and loads the file into
// the slot; a failed load leaves the slot empty. The third number is not used.
void LOADSAMPLE(RuntimeString& name, double slot, double unused);
// Plays the slot's sample; the sound handle (channel + 256 * slot) or -1.
double PLAYSAMPLE(double slot, double pan, double volume);
double ISSOUNDPLAYING(double handle);
void STOPALLSOUNDS();
// Replaces the current music by the file (no archive lookup), played looping.
void PLAYMUSIC(const RuntimeString& name);
void HALTMUSIC();
void SETMUSICVOLUME(double volume);
// Movies are not played on this device: each prints one line.
double QUERYMOVIE();
void PLAYMOVIE(const RuntimeString& name);
void LOOPMOVIE(const RuntimeString& name);
