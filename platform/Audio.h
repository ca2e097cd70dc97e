// Stands in for the console's sound device. There SDL plays through the OSS
// device /dev/dsp; on a PC the real SDL_mixer plays through whichever SDL audio
// driver SDL picks, or the one SDL_AUDIODRIVER names. Tests name "dummy"
// (mixes at the playing rate and keeps nothing) or "disk" (writes the mixed
// stream, raw signed 16-bit stereo, to a file). A PC without any sound output
// takes the console's "no sound" road: the mixer does not open.
#pragma once
#include <cstdint>

namespace platform {

// Opens the mixer (Mix_OpenAudio's arguments); true when it opened. One line
// on standard error says whether sound is on (and through which driver) or
// off and why; what the audio libraries write while they try their devices
// is kept off the terminal. A disk-driver run that names no output file
// (SDL_DISKAUDIOFILE) gets the host root's /dev/dsp, so the recording never
// lands beside the executable.
bool OpenAudioDevice(int rate, uint16_t format, int channels, int samples);

}  // namespace platform
