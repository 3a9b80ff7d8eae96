// The spin-precise timeout timer: a stopwatch in counts of the safer cycle counter.
#include <zoraku/timing.h>

#include "support/atomic.h"
#include "timing/cycle_counter_access.h"

namespace nZORAK100 {
namespace {

using nTimingDetail::tCycleCounterAccess;

const u32 kTimeoutLimitMilliseconds = 30;

// The count of the 30 ms limit on the safer counter: 0 until the first count-form setTimeout
// needs it. Any thread may compute it; every computation gives the same value, so one
// indivisible 32-bit store is all the sharing needs.
nSync::tAtomic<uint32_t> gMaximumTimeoutCount{0};
static_assert(nSync::tAtomic<uint32_t>::is_always_lock_free, "the maximum is one plain word");

inline bool refuses(const tStatus* status) { return status != nullptr && *status < 0; }

// Stores an error in a status that passed the entry test (so it holds 0 or a warning).
inline void report(tStatus* status, tStatus error) {
  if (status != nullptr) *status = error;
}

// The low 32 bits of the safer counter's reading.
inline u32 readCount() {
  return static_cast<u32>(tCycleCounterAccess::readCounter(tCycleCounterAccess::safer()));
}

u32 maximumTimeoutCount() {
  uint32_t maximum = gMaximumTimeoutCount.load(nSync::kRelaxed);
  if (maximum == 0) {
    maximum = tCycleCounterAccess::safer().convertToCycles(kTimeoutLimitMilliseconds,
                                                           kTimerTimeUnitMilliseconds);
    gMaximumTimeoutCount.store(maximum, nSync::kRelaxed);
  }
  return maximum;
}

// The timeout in whole milliseconds, rounded down, in exact arithmetic; false for a unit
// value that is not a time unit.
bool toWholeMilliseconds(u32 timeout, tTimerTimeUnit unit, uint64_t& milliseconds) {
  uint64_t value = timeout;
  switch (unit) {
    case kTimerTimeUnitPicoseconds:
      milliseconds = value / 1000000000u;
      return true;
    case kTimerTimeUnitNanoseconds:
      milliseconds = value / 1000000u;
      return true;
    case kTimerTimeUnitMicroseconds:
      milliseconds = value / 1000u;
      return true;
    case kTimerTimeUnitMilliseconds:
      milliseconds = value;
      return true;
    case kTimerTimeUnitSeconds:
      milliseconds = value * 1000u;
      return true;
    case kTimerTimeUnitMinutes:
      milliseconds = value * 60000u;
      return true;
    case kTimerTimeUnitHours:
      milliseconds = value * 3600000u;
      return true;
  }
  return false;
}

}  // namespace

tTimerTimeoutSpinPrecise::tTimerTimeoutSpinPrecise(tStatus* status)
    : startCount_(0), elapsedCount_(0), timeoutCount_(0), running_(0), spare_(0) {
  (void)status;
}

tTimerTimeoutSpinPrecise::tTimerTimeoutSpinPrecise(u32 timeout, tTimerTimeUnit unit, u32 startNow,
                                                   tStatus* status)
    : startCount_(0), elapsedCount_(0), timeoutCount_(0), running_(0), spare_(0) {
  if (refuses(status)) return;
  setTimeout(timeout, unit, status);
  if (startNow != 0) start(status);
}

tTimerTimeoutSpinPrecise::tTimerTimeoutSpinPrecise(u32 timeoutCycles, u32 startNow, tStatus* status)
    : startCount_(0), elapsedCount_(0), timeoutCount_(0), running_(0), spare_(0) {
  if (refuses(status)) return;
  setTimeout(timeoutCycles, status);
  if (startNow != 0) start(status);
}

void tTimerTimeoutSpinPrecise::start(tStatus* status) {
  if (refuses(status)) return;
  if (running_ != 0) {
    report(status, kStatusInvalidState);
    return;
  }
  startCount_ = readCount();
  running_ = 1;
}

void tTimerTimeoutSpinPrecise::stop(tStatus* status) {
  if (refuses(status)) return;
  if (running_ == 0) {
    report(status, kStatusInvalidState);
    return;
  }
  elapsedCount_ += readCount() - startCount_;
  startCount_ = 0;
  running_ = 0;
}

void tTimerTimeoutSpinPrecise::setTimeout(u32 timeout, tTimerTimeUnit unit, tStatus* status) {
  if (refuses(status)) return;
  uint64_t milliseconds;
  if (!toWholeMilliseconds(timeout, unit, milliseconds) ||
      milliseconds > kTimeoutLimitMilliseconds) {
    report(status, kStatusInvalidParameter);
    return;
  }
  if (running_ != 0) {
    report(status, kStatusInvalidState);
    return;
  }
  timeoutCount_ = tCycleCounterAccess::safer().convertToCycles(timeout, unit);
}

void tTimerTimeoutSpinPrecise::setTimeout(u32 timeoutCycles, tStatus* status) {
  if (refuses(status)) return;
  if (running_ != 0) {
    report(status, kStatusInvalidState);
    return;
  }
  if (timeoutCycles > maximumTimeoutCount()) {
    report(status, kStatusInvalidParameter);
    return;
  }
  timeoutCount_ = timeoutCycles;
}

u32 tTimerTimeoutSpinPrecise::getElapsedTime(tStatus* status) {
  (void)status;
  return elapsedNow();
}

u32 tTimerTimeoutSpinPrecise::isTimeoutElapsed() const {
  return elapsedNow() >= timeoutCount_ ? 1 : 0;
}

u32 tTimerTimeoutSpinPrecise::elapsedNow() const {
  if (running_ == 0) return elapsedCount_;
  return elapsedCount_ + (readCount() - startCount_);
}

}  // namespace nZORAK100
