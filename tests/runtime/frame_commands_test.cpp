/*
 * Tests the runtime's timing and exit-combo commands without real time passing. nanosleep is
 * replaced by a recorder, and an environment switch set during static initialisation puts the
 * engine clock in a virtual mode, so clock reads can be counted exactly. ClockReads takes the
 * difference of two reads around fn and subtracts the closing read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "runtime/FrameCommands.h"
#include "runtime/RuntimeGlobals.h"

// This program's sleeps are recorded instead of taken.
timespec lastSleep = {-1, -1};
extern "C" int nanosleep(const timespec* request, timespec*) {
  lastSleep = *request;
  return 0;
}

namespace {

// Every clock read advances the virtual clock by 1 ms, so the clock itself
// counts the reads (the mode is read once per process).
const bool kVirtualClock = (setenv("KORVEX_VIRTUAL_CLOCK", "1", 1), true);

// Clock reads made by fn.
template <typename Fn>
int ClockReads(Fn fn) {
  const double before = EngineClockNow();
  fn();
  // If fn reads twice, after minus before is 3 ms, two reads plus the closing one, and the result
  // is 2.
  return int(EngineClockNow() - before) - 1;
}

}  // namespace

TEST(Timers, WaitMillisReadsTheClockUntilTheTargetPassesAndAlwaysOnceMore) {
  ASSERT_TRUE(kVirtualClock);
  timerOrigin = EngineClockNow() - 500;
  const struct {
    double ms;
    int reads;
  } cases[] = {{0, 2}, {-7, 2}, {1, 2}, {2.5, 4}, {10, 11}, {NAN, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(ClockReads([&] { WAITMILLIS(c.ms); }), c.reads) << c.ms;
  }
}

TEST(Timers, FrameTimeIsTheLastStampDifferenceOrOne) {
  const struct {
    double previous, current, expected;
  } cases[] = {{100, 100, 1.0}, {100, 116.5, 16.5}, {100, 90, 1.0}, {0, 0.25, 0.25}};
  for (const auto& c : cases) {
    previousFrameTime = c.previous;
    thisFrameTime = c.current;
    EXPECT_EQ(GETFRAMETIME(), c.expected) << c.previous << " " << c.current;
  }
}

TEST(Timers, ElapsedCountsFromTheTimerOrigin) {
  timerOrigin = EngineClockNow();
  EXPECT_EQ(GETELAPSEDMS(), 1.0);  // the one read in between
  timerOrigin -= 250;
  // 250 ms moved back, plus the read just before, plus this read, gives 252.
  EXPECT_EQ(GETELAPSEDMS(), 252.0);
}

TEST(Timers, ClockCountsFromTheEpochSoTheSeedSaturates) { EXPECT_GT(EngineClockNow(), 2147483647.0); }

TEST(Timers, SleepMillisSleepsWholeSecondsAndTheRestInNanoseconds) {
  const struct {
    uint32_t ms;
    time_t seconds;
    long nanoseconds;
  } cases[] = {{1500, 1, 500000000}, {0, 0, 0}, {999, 0, 999000000}, {4294967295u, 4294967, 295000000}};
  for (const auto& c : cases) {
    SLEEPMILLIS(c.ms);
    EXPECT_EQ(lastSleep.tv_sec, c.seconds) << c.ms;
    EXPECT_EQ(lastSleep.tv_nsec, c.nanoseconds) << c.ms;
  }
}

TEST(ExitCombo, AnyValueButZeroEnables) {
  const struct {
    double value;
    uint8_t enabled;
  } cases[] = {{0, 0}, {1, 1}, {-0.0, 0}, {0.25, 1}, {-3, 1}, {NAN, 1}};
  for (const auto& c : cases) {
    SETEXITCOMBO(c.value);
    EXPECT_EQ(exitComboEnabled, c.enabled) << c.value;
  }
  // Leaves the combo enabled for any test that runs later.
  SETEXITCOMBO(1);
}
