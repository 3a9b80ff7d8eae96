// The spin-precise timeout timer, black-box, with the safer counter calibrated to
// 3,000,000,000 counts per second and its timebase driven by the test.
#include <gtest/gtest.h>

#include <cstdint>

#include <taviru/timebase.h>
#include <zoraku/status.h>
#include <zoraku/timing.h>

#include "support/status.h"

namespace {

using namespace nZORAK100;

// Drives the timeout timer on a fake clock, so that elapsed counts and timeouts can be checked
// exactly and without waiting. gReading is the whole clock: the fixture installs fakeReading as
// the timebase source, and a test moves time by changing gReading between calls on a timer. The
// fixture first insists on 3,000,000,000 counts per second, because the expected counts rest on
// it. expectTimeoutCount finds a timer's timeout by stepping the clock up to its edge. The tests
// cover the limits, the running and stopped states, accumulation, wrapping and the status rules.
uint64_t gReading = 0;
nTAVIRU100::u64 fakeReading(void*) { return gReading; }

class Timer : public ::testing::Test {
 protected:
  // A failed assertion here makes gtest skip the test body, so no count is compared at another
  // frequency. The reset to 1000 keeps one test's clock from leaking into the next.
  void SetUp() override {
    ASSERT_EQ(3000000000ull, getSaferCPUCycleCounter()->getFrequency())
        << "run with ZORAKK_TIMEBASE_FREQUENCY=3000000000";
    gReading = 1000;
    nTAVIRU100::tavTimebaseSetSource(fakeReading, nullptr);
  }
  // The source outlives the fixture, so it is taken out again for whatever runs next; gtest calls
  // this even when SetUp failed.
  void TearDown() override { nTAVIRU100::tavTimebaseSetSource(nullptr, nullptr); }

  // The timer's timeout count, told from isTimeoutElapsed by running it past count - 1 and
  // count. The timer must be stopped and is stopped again afterwards, its elapsed count grown.
  static void expectTimeoutCount(tTimerTimeoutSpinPrecise& timer, u32 count) {
    tStatus status = 0;
    // Earlier intervals stay in the elapsed count, so the clock only has to cover the rest. With
    // 3,000,000 counted and a timeout of 90,000,000 it moves 86,999,999 to stand one short, then 1
    // more.
    u32 before = timer.getElapsedTime(nullptr);
    timer.start(&status);
    ASSERT_STATUS(0, status);
    // With the elapsed count already at or past the timeout there is no earlier edge to show, and
    // only the final check runs. The guard also keeps the unsigned subtraction from wrapping, as
    // it would for a count of 0.
    if (count > before) {
      gReading += count - before - 1;
      EXPECT_EQ(0u, timer.isTimeoutElapsed()) << "timeout count above " << count - 1;
      gReading += 1;
    }
    EXPECT_EQ(1u, timer.isTimeoutElapsed()) << "timeout count " << count << " not reached";
    timer.stop(&status);
    ASSERT_STATUS(0, status);
  }
};

// The limit works on whole milliseconds: 30,999 microseconds still pass as 30, and 31,000 are
// refused. Zero passes even in seconds, minutes and hours, where 1 is already too long, while an
// unknown unit is refused even with zero.
TEST_F(Timer, UnitFormAcceptsUpToThirtyMilliseconds) {
  struct {
    u32 timeout;
    tTimerTimeUnit unit;
    tStatus expected;
  } cases[] = {
      {30, kTimerTimeUnitMilliseconds, 0},
      {30999, kTimerTimeUnitMicroseconds, 0},
      {30999999, kTimerTimeUnitNanoseconds, 0},
      {4294967295u, kTimerTimeUnitPicoseconds, 0},
      {1, kTimerTimeUnitPicoseconds, 0},
      {0, kTimerTimeUnitPicoseconds, 0},
      {0, kTimerTimeUnitMilliseconds, 0},
      {0, kTimerTimeUnitSeconds, 0},
      {0, kTimerTimeUnitMinutes, 0},
      {0, kTimerTimeUnitHours, 0},
      {31, kTimerTimeUnitMilliseconds, kStatusInvalidParameter},
      {31000, kTimerTimeUnitMicroseconds, kStatusInvalidParameter},
      {31000000, kTimerTimeUnitNanoseconds, kStatusInvalidParameter},
      {1, kTimerTimeUnitSeconds, kStatusInvalidParameter},
      {1, kTimerTimeUnitMinutes, kStatusInvalidParameter},
      {1, kTimerTimeUnitHours, kStatusInvalidParameter},
      {4294967295u, kTimerTimeUnitSeconds, kStatusInvalidParameter},
      {4294967295u, kTimerTimeUnitHours, kStatusInvalidParameter},
      {1, static_cast<tTimerTimeUnit>(7), kStatusInvalidParameter},
      {0, static_cast<tTimerTimeUnit>(100), kStatusInvalidParameter},
  };
  for (const auto& c : cases) {
    // A new timer per case starts with nothing elapsed, so expectTimeoutCount can test both sides
    // of a nonzero count.
    tTimerTimeoutSpinPrecise timer(nullptr);
    timer.setTimeout(u32(123), nullptr);  // a known count that a refusal must leave in place
    tStatus status = 0;
    timer.setTimeout(c.timeout, c.unit, &status);
    EXPECT_STATUS(c.expected, status) << c.timeout << " in unit " << c.unit;
    u32 count =
        c.expected == 0 ? getSaferCPUCycleCounter()->convertToCycles(c.timeout, c.unit) : 123;
    // Zero must give a timeout that has elapsed at once, so it is pinned here and not taken from
    // the conversion.
    if (c.timeout == 0 && c.expected == 0) count = 0;
    expectTimeoutCount(timer, count);
  }
}

TEST_F(Timer, TimeoutCountsAtThreeGigahertz) {
  tTimerTimeoutSpinPrecise timer(nullptr);
  tStatus status = 0;
  timer.setTimeout(1, kTimerTimeUnitMilliseconds, &status);
  EXPECT_STATUS(0, status);
  expectTimeoutCount(timer, 3000000);

  // 90,000,000 counts are exactly 30 ms. The count form refuses the very next count, while the
  // unit form lets part of a millisecond more through.
  timer.setTimeout(u32(90000000), &status);
  EXPECT_STATUS(0, status);
  expectTimeoutCount(timer, 90000000);
  timer.setTimeout(u32(90000001), &status);
  EXPECT_STATUS(kStatusInvalidParameter, status);
}

TEST_F(Timer, CountFormKeepsTheTimeoutWhenRefused) {
  tTimerTimeoutSpinPrecise timer(u32(5000), 0, nullptr);
  tStatus status = 0;
  timer.setTimeout(u32(4294967295u), &status);
  EXPECT_STATUS(kStatusInvalidParameter, status);
  expectTimeoutCount(timer, 5000);
  // The refusal left an error in status, and a call handed an error does nothing, so it is cleared
  // before the next call.
  status = 0;
  timer.setTimeout(u32(0), &status);
  EXPECT_STATUS(0, status);
  expectTimeoutCount(timer, 0);
}

// Each form tests in its own order: the unit form the limit first, the count form the state.
TEST_F(Timer, StateTable) {
  tStatus status = 0;
  tTimerTimeoutSpinPrecise timer(&status);
  timer.stop(&status);
  EXPECT_STATUS(kStatusInvalidState, status);
  EXPECT_EQ(0u, timer.getElapsedTime(nullptr));

  status = 0;
  gReading = 100;
  timer.start(&status);
  EXPECT_STATUS(0, status);
  gReading = 500;
  // The refused second start must not move the starting point: 700 - 100 gives 600, where a
  // restart at 500 would give 200.
  timer.start(&status);
  EXPECT_STATUS(kStatusInvalidState, status);
  gReading = 700;
  EXPECT_EQ(600u, timer.getElapsedTime(nullptr)) << "the first start count is kept";

  // The values 31 and 90,000,001 break the limit and the state rule at once, so their different
  // answers show which check comes first in each form.
  struct {
    bool unitForm;
    u32 value;
    tStatus expected;
  } whileRunning[] = {
      {true, 31, kStatusInvalidParameter},
      {true, 1, kStatusInvalidState},
      {false, 90000001, kStatusInvalidState},
      {false, 5, kStatusInvalidState},
  };
  for (const auto& c : whileRunning) {
    status = 0;
    if (c.unitForm) {
      timer.setTimeout(c.value, kTimerTimeUnitMilliseconds, &status);
    } else {
      timer.setTimeout(c.value, &status);
    }
    EXPECT_STATUS(c.expected, status) << (c.unitForm ? "unit form " : "count form ") << c.value;
  }
  status = 0;
  timer.stop(&status);
  EXPECT_STATUS(0, status);
  EXPECT_EQ(600u, timer.getElapsedTime(nullptr));
  expectTimeoutCount(timer, 0);  // no refused call set a timeout
}

TEST_F(Timer, ElapsedCountAccumulatesOverIntervals) {
  tTimerTimeoutSpinPrecise timer;
  gReading = 100;
  timer.start(nullptr);
  gReading = 350;
  timer.stop(nullptr);
  EXPECT_EQ(250u, timer.getElapsedTime(nullptr));
  // The 650 counts that pass while the timer is stopped must stay out of the total: 250 + 100
  // gives 350 at reading 1100, and 250 + 200 gives 450 at the last stop.
  gReading = 1000;
  EXPECT_EQ(250u, timer.getElapsedTime(nullptr)) << "a stopped timer does not count";
  timer.start(nullptr);
  gReading = 1100;
  EXPECT_EQ(350u, timer.getElapsedTime(nullptr)) << "the running interval adds to the first";
  gReading = 1200;
  timer.stop(nullptr);
  EXPECT_EQ(450u, timer.getElapsedTime(nullptr));
}

TEST_F(Timer, ReadingsWrapModulo2To32) {
  tTimerTimeoutSpinPrecise timer;
  // Cut to 32 bits the readings are 4294967196 and then 50, and their unsigned difference is still
  // 150.
  gReading = 5 * 4294967296ull - 100;
  timer.start(nullptr);
  gReading = 5 * 4294967296ull + 50;
  EXPECT_EQ(150u, timer.getElapsedTime(nullptr));
  timer.stop(nullptr);
  EXPECT_EQ(150u, timer.getElapsedTime(nullptr));
  // The elapsed count itself wraps too.
  gReading = 0;
  // The 150 already counted plus 4294967295 is 149 modulo 2^32.
  timer.start(nullptr);
  gReading = 4294967295ull;
  timer.stop(nullptr);
  EXPECT_EQ(149u, timer.getElapsedTime(nullptr));
}

TEST_F(Timer, StartNowConstructorWithATooLongTimeout) {
  tStatus status = 0;
  // 100 ms is over the limit. The timeout is set first, and the error this leaves in status blocks
  // the start that the 1 asks for.
  tTimerTimeoutSpinPrecise refused(100, kTimerTimeUnitMilliseconds, 1, &status);
  EXPECT_STATUS(kStatusInvalidParameter, status);
  status = 0;
  refused.stop(&status);
  EXPECT_STATUS(kStatusInvalidState, status) << "the refused timeout prevented the start";

  // With no status to carry the refusal the start goes ahead, and the timeout stays at 0.
  tTimerTimeoutSpinPrecise started(100, kTimerTimeUnitMilliseconds, 1, nullptr);
  EXPECT_EQ(1u, started.isTimeoutElapsed()) << "timeout count 0";
  gReading += 42;
  EXPECT_EQ(42u, started.getElapsedTime(nullptr)) << "running despite the refused timeout";
  status = 0;
  started.stop(&status);
  EXPECT_STATUS(0, status);

  tTimerTimeoutSpinPrecise counted(u32(3000), 1, &status);
  EXPECT_STATUS(0, status);
  EXPECT_EQ(0u, counted.isTimeoutElapsed());
  gReading += 3000;
  EXPECT_EQ(1u, counted.isTimeoutElapsed());
}

TEST_F(Timer, StatusRules) {
  tTimerTimeoutSpinPrecise timer;
  tStatus status = 7;  // a warning
  timer.start(&status);
  EXPECT_STATUS(7, status) << "success keeps the warning";
  timer.start(&status);
  EXPECT_STATUS(kStatusInvalidState, status) << "an error replaces a warning";

  // A negative status: nothing happens, except the elapsed count, which answers regardless.
  tStatus failed = kStatusInvalidParameter;
  gReading += 10;
  timer.stop(&failed);
  EXPECT_STATUS(kStatusInvalidParameter, failed);
  // Had the stop taken effect, the count would rest at 10; 15 shows that the interval ran on.
  gReading += 5;
  EXPECT_EQ(15u, timer.getElapsedTime(&failed)) << "still running";
  EXPECT_STATUS(kStatusInvalidParameter, failed);

  tStatus early = -1;
  tTimerTimeoutSpinPrecise untouched(5, kTimerTimeUnitMilliseconds, 1, &early);
  EXPECT_STATUS(-1, early);
  tStatus status2 = 0;
  untouched.stop(&status2);
  EXPECT_STATUS(kStatusInvalidState, status2) << "a constructor given an error does nothing";

  // A null status: refusals are still refusals.
  tTimerTimeoutSpinPrecise quiet;
  // The 77 must survive a refusal from each form, though no status reports them.
  quiet.setTimeout(u32(77), nullptr);
  quiet.setTimeout(31, kTimerTimeUnitMilliseconds, nullptr);
  quiet.setTimeout(u32(90000001), nullptr);
  expectTimeoutCount(quiet, 77);
}

// An array needs a constructor that can be called without arguments. An elapsed count of 0 already
// meets a timeout of 0, so a new timer reports its timeout as elapsed.
TEST_F(Timer, DefaultConstructedTimersFillAnArray) {
  tTimerTimeoutSpinPrecise timers[3];
  for (auto& timer : timers) {
    EXPECT_EQ(0u, timer.getElapsedTime(nullptr));
    EXPECT_EQ(1u, timer.isTimeoutElapsed());
  }
  static_assert(sizeof(tTimerTimeoutSpinPrecise) == 20, "five 32-bit fields");
}

}  // namespace
