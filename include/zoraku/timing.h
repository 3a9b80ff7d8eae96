/// @file
/// Precise timing: two calibrated CPU cycle counters and a spin-precise timeout timer.
///
/// The library owns exactly two counters, both calibrated while the module loads and read-only
/// afterwards, so every operation on them may run on any number of threads at once:
///   - the normal counter (getCPUCycleCounter, gCPUCycleCounter) reads the processor's
///     time-stamp counter;
///   - the safer counter (getSaferCPUCycleCounter) reads the platform's precise timebase; the
///     spin-precise timer counts with it.
/// Each calibration asks the companion component zorakk for the counter's frequency and derives
/// a table of per-decade factors from it: factor i (0 .. 12) is the number of counts in
/// 10^(i-12) seconds, rounded half up. The conversions work on that table alone, in integer
/// arithmetic: they use no floating point and never divide by the frequency.
///
/// Conversions take no status and never fail. Durations are converted digit by digit, so a
/// conversion to counts rounds each decimal digit's share and a nonzero duration never gives
/// fewer than 1 count; a conversion from counts rounds up (a remainder below the lowest digit
/// adds one unit). The 32-bit forms compute modulo 2^32, the 64-bit forms modulo 2^64.
/// Minutes and hours, and digit positions of 10 seconds and more, convert exactly with the
/// per-second factor; a unit value above kTimerTimeUnitHours gives 1 for a nonzero value and 0
/// for 0. See docs/timing.md for the whole contract and worked examples.
///
/// Overloads: every conversion has a 32-bit (u32) and a 64-bit (u64) form. A 64-bit built-in
/// integer argument (uint64_t, unsigned long long, a 64-bit long) selects the 64-bit form
/// through an inline forwarding template; smaller integers select the 32-bit form.
///
/// @code
/// // How long did it take, in nanoseconds?
/// uint64_t begin = readCPUCounterValue_u64_ns();
/// work();
/// uint64_t took = readCPUCounterValue_u64_ns() - begin;
///
/// // Spin for at most 2 ms on the safer counter.
/// nZORAK100::tStatus status = 0;
/// nZORAK100::tTimerTimeoutSpinPrecise timer(2, nZORAK100::kTimerTimeUnitMilliseconds, 1, &status);
/// while (!deviceReady() && !timer.isTimeoutElapsed()) {
/// }
/// @endcode
#ifndef ZORAKU_TIMING_H
#define ZORAKU_TIMING_H

#include <stdint.h>

#include <taviru/language.h>
#include <taviru/timebase.h>
#include <zoraku/export.h>
#include <zoraku/status.h>
#include <zoraku/types.h>

namespace nZORAK100 {

/// Time units; the start index of unit u in the factor table is 3u (seconds: 12).
/// The underlying type is fixed (the one a plain enumeration of these values gets), so that a
/// unit value above kTimerTimeUnitHours, which the conversions and the timer answer, is a value
/// of the type rather than undefined behaviour.
enum tTimerTimeUnit : unsigned int {
  kTimerTimeUnitPicoseconds = 0,   ///< 10^-12 s
  kTimerTimeUnitNanoseconds = 1,   ///< 10^-9 s
  kTimerTimeUnitMicroseconds = 2,  ///< 10^-6 s
  kTimerTimeUnitMilliseconds = 3,  ///< 10^-3 s
  kTimerTimeUnitSeconds = 4,       ///< 1 s
  kTimerTimeUnitMinutes = 5,       ///< 60 s
  kTimerTimeUnitHours = 6,         ///< 3600 s
};
static_assert(sizeof(tTimerTimeUnit) == 4, "the time unit is a 32-bit enumeration");

namespace nTimingDetail {
class tCycleCounterAccess;
// True for the built-in integers that select the 64-bit conversion forms.
template <class T>
struct tSelects64 {
  static constexpr bool value = nTAVIRU100::nLanguage::tIsIntegral<T>::value &&
                                !nTAVIRU100::nLanguage::tIsSame<T, bool>::value && sizeof(T) == 8;
};
}  // namespace nTimingDetail

/// One of the library's two calibrated counters (see the file's description). Only the library
/// makes them: getCPUCycleCounter() and getSaferCPUCycleCounter() give their addresses.
/// @code
/// const nZORAK100::tCPUCycleCounter* counter = nZORAK100::getCPUCycleCounter();
/// nZORAK100::u32 perMs = counter->convertToCycles(1u, nZORAK100::kTimerTimeUnitMilliseconds);
/// // at 3,000,000,000 counts per second: 3,000,000
/// uint64_t us = counter->convertFromCycles(uint64_t(4500000000u),
///                                          nZORAK100::kTimerTimeUnitMicroseconds);
/// // 1,500,000
/// @endcode
class tCPUCycleCounter {
 public:
  /// The number of counts in value units.
  ///
  /// Digit by digit through the factor table: each decimal digit's share is rounded, and a
  /// nonzero value never gives fewer than 1 count. Modulo 2^32; a unit above
  /// kTimerTimeUnitHours gives 1 for a nonzero value, 0 for 0.
  ZORAKU_API u32 convertToCycles(u32 value, tTimerTimeUnit unit) const;
  /// The 64-bit form of convertToCycles, modulo 2^64.
  ZORAKU_API u64 convertToCycles(u64 value, tTimerTimeUnit unit) const;
  /// The duration of cycles counts in units, rounded up.
  ///
  /// A remainder below the lowest digit adds one unit, so any nonzero count gives at least 1;
  /// minutes and hours are the exact count rounded up. Modulo 2^32; a unit above
  /// kTimerTimeUnitHours gives 1 for a nonzero count, 0 for 0.
  ZORAKU_API u32 convertFromCycles(u32 cycles, tTimerTimeUnit unit) const;
  /// The 64-bit form of convertFromCycles, modulo 2^64.
  ZORAKU_API u64 convertFromCycles(u64 cycles, tTimerTimeUnit unit) const;

  /// convertToCycles of a 64-bit built-in integer (uint64_t, unsigned long long, a 64-bit long):
  /// the u64 form.
  template <class T, typename nTAVIRU100::nLanguage::tEnableIf<nTimingDetail::tSelects64<T>::value,
                                                               int>::type = 0>
  uint64_t convertToCycles(T value, tTimerTimeUnit unit) const {
    return convertToCycles(u64(static_cast<uint64_t>(value)), unit);
  }
  /// convertFromCycles of a 64-bit built-in integer: the u64 form.
  template <class T, typename nTAVIRU100::nLanguage::tEnableIf<nTimingDetail::tSelects64<T>::value,
                                                               int>::type = 0>
  uint64_t convertFromCycles(T cycles, tTimerTimeUnit unit) const {
    return convertFromCycles(u64(static_cast<uint64_t>(cycles)), unit);
  }

  /// Counts per second as the calibration delivered them (0 when nothing was delivered).
  u64 getFrequency() const { return frequency_; }
  /// The outcome of the calibration: 0, a warning, or the error that stopped it.
  tStatus getCalibrationStatus() const { return calibrationStatus_; }
  /// 1 for the counter that reads the precise timebase (the safer one), 0 for the time-stamp
  /// counter.
  u32 isPreciseTimebase() const { return timebaseFlag_; }

 private:
  friend class nTimingDetail::tCycleCounterAccess;

  // Calibrate as the normal counter, or as the safer one when safer is not 0.
  tCPUCycleCounter();
  explicit tCPUCycleCounter(u32 safer);
  ~tCPUCycleCounter();
  tCPUCycleCounter(const tCPUCycleCounter&) = delete;
  tCPUCycleCounter& operator=(const tCPUCycleCounter&) = delete;

  // The documented fields, in this order.
  u32 constantWord_;
  u64 frequency_;
  u32 factors_[13];
  tStatus calibrationStatus_;
  u32 timebaseFlag_;
  nTAVIRU100::tTimerTimebasePrecise timebase_;

  // Derived from the factors at calibration: the constants of the fast conversion paths.
  enum { kPlanBytes = 600 };
  alignas(8) unsigned char plan_[kPlanBytes];

  static tCPUCycleCounter sNormal;
  static tCPUCycleCounter sSafer;
};

/// The normal counter (time-stamp counter). Never null.
ZORAKU_API const tCPUCycleCounter* getCPUCycleCounter();
/// The safer counter (precise timebase). Never null.
ZORAKU_API const tCPUCycleCounter* getSaferCPUCycleCounter();
/// The normal counter's address.
ZORAKU_API extern const tCPUCycleCounter* const gCPUCycleCounter;

/// A stopwatch with a timeout of at most 30 milliseconds, for busy-waits. All counts are counts
/// of the safer counter, modulo 2^32; convert them with getSaferCPUCycleCounter().
///
/// Every status may be null: the operation then tests nothing and reports nothing, but a
/// refused request is still refused. A negative status makes an operation do nothing, except
/// getElapsedTime and isTimeoutElapsed, which never look at the status. Errors:
///
///     kStatusInvalidParameter  a timeout beyond 30 ms, or a unit value above kTimerTimeUnitHours
///     kStatusInvalidState      start on a running timer, stop on a stopped one, setTimeout while
///                              running
///
/// An error replaces 0 or a warning in the status. Nothing resets the elapsed count except
/// construction. A timer is not synchronised: one thread uses it at a time.
///
/// @code
/// nZORAK100::tStatus status = 0;
/// nZORAK100::tTimerTimeoutSpinPrecise timer(5, nZORAK100::kTimerTimeUnitMilliseconds, 1, &status);
/// while (timer.isTimeoutElapsed() == 0) {
/// }
/// timer.stop(&status);
/// nZORAK100::u32 us = nZORAK100::getSaferCPUCycleCounter()->convertFromCycles(
///     timer.getElapsedTime(&status), nZORAK100::kTimerTimeUnitMicroseconds);  // 5000 or more
/// @endcode
class tTimerTimeoutSpinPrecise {
 public:
  /// A stopped timer with no timeout; also the default constructor.
  ZORAKU_API tTimerTimeoutSpinPrecise(tStatus* status = nullptr);
  /// Sets the timeout in units, then starts when startNow is not 0. A refused timeout
  /// prevents the start when a status is given; with a null status the timer starts anyway.
  ZORAKU_API tTimerTimeoutSpinPrecise(u32 timeout, tTimerTimeUnit unit, u32 startNow,
                                      tStatus* status);
  /// The same with the timeout in counts.
  ZORAKU_API tTimerTimeoutSpinPrecise(u32 timeoutCycles, u32 startNow, tStatus* status);

  /// Starts an interval; the elapsed count of earlier intervals is kept. A running timer:
  /// kStatusInvalidState.
  ZORAKU_API void start(tStatus* status);
  /// Ends the interval and adds it to the elapsed count. A stopped timer: kStatusInvalidState.
  ZORAKU_API void stop(tStatus* status);
  /// Unit form: the limit is tested before the state.
  ///
  /// Beyond 30 ms (whole milliseconds, rounded down, compared with 30) or a unit above
  /// kTimerTimeUnitHours: kStatusInvalidParameter; then a running timer: kStatusInvalidState;
  /// else the timeout count is the safer counter's convertToCycles(timeout, unit).
  ZORAKU_API void setTimeout(u32 timeout, tTimerTimeUnit unit, tStatus* status);
  /// Count form: the state is tested before the limit (the count of 30 ms on the safer
  /// counter, computed once per process).
  ///
  /// A running timer: kStatusInvalidState; then above that count: kStatusInvalidParameter;
  /// else the timeout count is timeoutCycles.
  ZORAKU_API void setTimeout(u32 timeoutCycles, tStatus* status);
  /// The elapsed count, including the running interval. Never looks at the status.
  ZORAKU_API u32 getElapsedTime(tStatus* status);

  /// 1 when the elapsed count has reached the timeout count, else 0. A timer without a
  /// timeout (count 0) has always reached it. Reads the counter only while running.
  ZORAKU_API u32 isTimeoutElapsed() const;

 private:
  u32 elapsedNow() const;

  u32 startCount_;
  u32 elapsedCount_;
  u32 timeoutCount_;
  u32 running_;
  u32 spare_;
};

}  // namespace nZORAK100

// The normal counter's current value in milliseconds, microseconds or nanoseconds.
extern "C" {
/// The normal counter's current value in milliseconds: its reading converted with
/// convertFromCycles (rounded up). A plain C function, outside nZORAK100.
ZORAKU_API uint64_t readCPUCounterValue_u64_ms();
/// The normal counter's current value in microseconds, as readCPUCounterValue_u64_ms.
ZORAKU_API uint64_t readCPUCounterValue_u64_us();
/// The normal counter's current value in nanoseconds, as readCPUCounterValue_u64_ms.
ZORAKU_API uint64_t readCPUCounterValue_u64_ns();
}

#endif
