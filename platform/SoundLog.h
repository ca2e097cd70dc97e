// A record of what the program asks of the sound device, for tests that play
// the game from a script: with KORVEX_SOUND_LOG naming a file, each sample
// played, music started and music halted adds one line
//   <frame> <ms> <event> [<detail>]
// where frame is the number of the frame being drawn (the one the display
// shows next) and ms the input script's time. A sample or music that could
// not be played is logged too, its detail followed by " failed".
#pragma once

namespace platform {

// event: "sample", "music" or "halt"; detail: the slot or the file, or null.
void LogSoundEvent(const char* event, const char* detail);

}  // namespace platform
