// A record of the game's state for tests that play the game from a script:
// with KORVEX_STATE_TRACE naming a file, every EndFrame adds one line
//   frame=<n> ms=<t> player=<p> score0=.. lives0=.. level0=.. time0=..
//   score1=.. lives1=.. level1=.. time1=.. music=<m> lang=<l> speed=<s>
// (frame: the number the display gives the frame being ended; ms: the input
// script's time), and the program's end adds "exit frame=<n> ms=<t> error=<e>".
// Without the setting it does nothing.
#pragma once

void TraceGameState();
