// Stands in for gettimeofday on the console. The real clock is used unless
// KORVEX_VIRTUAL_CLOCK names a step in milliseconds; then every read advances
// a virtual time that starts at a fixed epoch value.
#include "platform/Clock.h"

#include <cstdlib>
#include <sys/time.h>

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
    const char* env = getenv("KORVEX_VIRTUAL_CLOCK");
    if (env && *env) {
      v->on = true;
      v->step = atof(env);
      if (!(v->step >= 0)) v->step = 1;
    }
    return v;
  }();
  return *vc;
}

}  // namespace

double ClockMillis() {
  VirtualClock& v = Virtual();
  if (v.on) {
    double t = v.now;
    v.now += v.step;
    return t;
  }
  timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

void ClockTimeOfDay(long* seconds, long* microseconds) {
  double ms = ClockMillis();
  long long us = static_cast<long long>(ms * 1000.0);
  *seconds = static_cast<long>(us / 1000000);
  *microseconds = static_cast<long>(us % 1000000);
}

}  // namespace platform
