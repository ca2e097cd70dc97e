// The device side of the controls and of the language table: what the pad,
// the keys and the pointer say this frame, and the screen of a missing
// language file.
#pragma once
#include "game/Controls.h"

// Reads the devices into s (the game passes Controls) once a frame.
double ReadControls(ControlsState& s);
// Reads "lang.dat" into LanguageTable; without the file it shows
// "LANG.DAT NOT FOUND ERROR", waits for a key and clears Running.
double LoadLanguageTable();

// A press that ends a wait of the screens: button 1, 3 or 7, or the pointer.
bool AnyScreenPress(const ControlsState& s);
