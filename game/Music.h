// The game's music by number (1 to 7, files under "vandro/").
#pragma once

// Switches to music n; the music already asked for goes on unchanged.
double PlayGameMusic(double n);
// Stops the music and forgets its number, so the next PlayGameMusic of any
// number starts its piece again.
double HaltGameMusic();
