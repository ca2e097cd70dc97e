// Stands in for gettimeofday on the console. The real clock is used unless
// KORVEX_VIRTUAL_CLOCK names a step in milliseconds (0.001 to 60000; the
// program refuses anything else, here it is reported and taken as 1); then
// every read advances a virtual time that starts at a fixed epoch value.
// The real clock gives the processor back while the program spins on it
// (below); the virtual clock never waits.
#include "platform/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>

#include "platform/Settings.h"
#include "platform/Signals.h"

namespace platform {

namespace {

constexpr double kVirtualEpochMs = 1.7e12;  // a fixed, realistic time of day

struct VirtualClock {
  bool on = false;
  double step = 0;
  double now = kVirtualEpochMs;
};

VirtualClock& Virtual() {
  static VirtualClock* vc = [] {
    auto* v = new VirtualClock;
    const char* env = SettingText(Setting::kVirtualClock);
    if (env) {
      v->on = true;
      // A clock that does not advance would hold every pacing loop forever.
      if (!ReadClockStep(env, &v->step)) {
        fprintf(stderr, "korvex: %s: \"%s\" is not a step from %g to %g ms, using 1 ms\n",
                SettingName(Setting::kVirtualClock), EscapedText(env).c_str(), kClockStepMin, kClockStepMax);
        v->step = 1;
      }
    }
    return v;
  }();
  return *vc;
}

double TimeOfDayMillis() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

// A program waiting for a time (the frame wait, the screens' wait loops)
// reads the clock over and over with next to nothing between the reads. The
// console's busy-wait is right there; a PC would give it a whole core. After
// kSpinReads reads in a row less than kQuickGapMs apart, each read first
// naps kNapNs: a wait ends at most that much later, and the frame pacing
// keeps its deadlines, each counted from the one before.
constexpr double kQuickGapMs = 0.2;
constexpr int kSpinReads = 16;
constexpr long kNapNs = 500000;

double RealMillis() {
  static double lastRead = 0;  // when the read before returned
  static int quickReads = 0;
  double now = TimeOfDayMillis();
  if (now - lastRead >= kQuickGapMs) {
    quickReads = 0;
  } else if (++quickReads >= kSpinReads) {
    EndIfSignalled();
    const timespec nap = {0, kNapNs};
    nanosleep(&nap, nullptr);
    now = TimeOfDayMillis();
  }
  lastRead = now;
  return now;
}

}  // namespace

double ClockMillis() {
  VirtualClock& v = Virtual();
  if (!v.on) return RealMillis();
  double t = v.now;
  v.now += v.step;
  return t;
}

double ClockPeekMillis() {
  VirtualClock& v = Virtual();
  return v.on ? v.now : TimeOfDayMillis();
}

void ClockTimeOfDay(long* seconds, long* microseconds) {
  double ms = ClockMillis();
  long long us = static_cast<long long>(ms * 1000.0);
  *seconds = static_cast<long>(us / 1000000);
  *microseconds = static_cast<long>(us % 1000000);
}

}  // namespace platform
