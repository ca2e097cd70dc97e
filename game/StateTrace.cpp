#include "game/StateTrace.h"

#include <cstdio>
#include <cstdlib>

#include "game/GameGlobals.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/Settings.h"
#include "runtime/RuntimeGlobals.h"

namespace {

FILE* traceFile = nullptr;

void TraceExit() {
  fprintf(traceFile, "exit frame=%u ms=%.3f error=%.10g\n", platform::PresentedFrameCount(),
          platform::InputMillis(), errorNumber);
  fclose(traceFile);
  traceFile = nullptr;
}

// Opened at the first call; the exit line's handler is then newer than the
// runtime's own, so it runs first, once the program has called exit and its
// error number is final.
bool TraceOpen() {
  static bool opened = [] {
    const char* path = platform::SettingText(platform::Setting::kStateTrace);
    if (!path) return false;
    traceFile = fopen(platform::SettingPath(path).c_str(), "w");
    if (!traceFile) {
      fprintf(stderr, "korvex: cannot write state trace %s\n", path);
      return false;
    }
    atexit(TraceExit);
    return true;
  }();
  return opened && traceFile;
}

}  // namespace

void TraceGameState() {
  if (!TraceOpen()) return;
  fprintf(traceFile, "frame=%u ms=%.3f player=%.10g", platform::PresentedFrameCount(),
          platform::InputMillis(), CurrentPlayer);
  for (int p = 0; p < 2; ++p) {
    const PlayerRecord& r = Players.At(p);
    fprintf(traceFile, " score%d=%.10g lives%d=%.10g level%d=%.10g time%d=%.10g", p, r.score, p, r.lives, p,
            r.level, p, r.state.timeLeft);
  }
  fprintf(traceFile, " music=%.10g lang=%.10g speed=%.10g\n", MusicNumber, CurrentLanguage, SpeedFactor);
  fflush(traceFile);  // the program may end by exec
}
