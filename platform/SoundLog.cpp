/*
 * Appends the lines of SoundLog.h to the file KORVEX_SOUND_LOG names; the file is opened on the
 * first event, and with the setting unset or the open failed, every event is dropped.
 */
#include "platform/SoundLog.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/Settings.h"

namespace platform {

namespace {

FILE* LogFile() {
  // Set once: a failed open is reported once and then stays null.
  static FILE* f = [] {
    const char* path = SettingText(Setting::kSoundLog);
    if (!path) return static_cast<FILE*>(nullptr);
    FILE* opened = fopen(SettingPath(path).c_str(), "w");
    if (!opened) fprintf(stderr, "korvex: cannot write sound log %s\n", path);
    return opened;
  }();
  return f;
}

}  // namespace

void LogSoundEvent(const char* event, const char* detail) {
  FILE* f = LogFile();
  if (!f) return;
  // A null detail leaves no trailing space.
  fprintf(f, "%u %.3f %s%s%s\n", PresentedFrameCount(), InputMillis(), event, detail ? " " : "",
          detail ? detail : "");
  fflush(f);  // the program may end by exec or _exit
}

}  // namespace platform
