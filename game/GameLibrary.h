// Text and colour tools of the game's library; the game itself calls none of
// them, they are kept for programs written against the same library.
#pragma once

#include "runtime/RuntimeString.h"

// The last n characters: the whole text when n reaches its length, empty for
// n of 0 or less.
RuntimeString RightPart(const RuntimeString& text, double n);
// The first n characters.
RuntimeString LeftPart(const RuntimeString& text, double n);
// Splits a 0x00BBGGRR colour into its three bytes.
void SplitColour(double colour, double& red, double& green, double& blue);
