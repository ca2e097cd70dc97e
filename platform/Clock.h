// The console's time of day, as the engine clock reads it.
#pragma once

namespace platform {

// Milliseconds since the epoch. With KORVEX_VIRTUAL_CLOCK=<step ms> set, a
// virtual clock that starts at a fixed epoch time and advances by that step on
// every read, so pacing loops end at once and runs are reproducible.
double ClockMillis();

// The time the next ClockMillis would return, without advancing the virtual
// clock (for observers that must not change a run's timing).
double ClockPeekMillis();

// Fills seconds and microseconds the way gettimeofday would (virtual clock
// aware); used where the runtime stores a time of day.
void ClockTimeOfDay(long* seconds, long* microseconds);

}  // namespace platform
