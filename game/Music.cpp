/*
 * Maps music numbers to files and tracks the playing number in MusicNumber, so a repeated request
 * is ignored.
 */
#include "game/Music.h"

#include "game/GameGlobals.h"
#include "gfx2d/SoundCommands.h"

namespace {
const char* const kMusicFiles[8] = {
    nullptr,
    "vandro/FunnyHouse.mp3",
    "vandro/waves.mp3",
    "vandro/Zabbermaw-InGame1.mp3",
    "vandro/Zabbermaw-InGame2.mp3",
    "vandro/Zabbermaw-GameOver.mp3",
    "vandro/looselife.mp3",
    "vandro/bonus.mp3",
};
}  // namespace

double PlayGameMusic(double n) {
  if (n == MusicNumber) return 0;
  HALTMUSIC();
  // Numbers outside 1..7 or non-integers only halt the music, yet are still recorded.
  if (n >= 1 && n <= 7 && n == static_cast<int>(n)) PLAYMUSIC(kMusicFiles[static_cast<int>(n)]);
  MusicNumber = n;
  return 0;
}

double HaltGameMusic() {
  HALTMUSIC();
  MusicNumber = 0;
  return 0;
}
