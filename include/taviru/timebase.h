/// @file
/// The precise timebase: a monotonic counter with a fixed, exactly known rate.
/// Windows: QueryPerformanceCounter at QueryPerformanceFrequency counts per second.
/// Elsewhere: CLOCK_MONOTONIC_RAW in nanoseconds (1,000,000,000 counts per second).
#ifndef TAVIRU_TIMEBASE_H
#define TAVIRU_TIMEBASE_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nTAVIRU100 {

/// The precise timebase (see the file's description). Objects hold no state of their own:
/// every object reads the same process-wide counter, on any thread.
/// @code
/// nTAVIRU100::tTimerTimebasePrecise timebase;
/// const uint64_t start = timebase.getCounterValue(nullptr);
/// // ... work ...
/// const uint64_t counts = timebase.getCounterValue(nullptr) - start;
/// const uint64_t ns = counts * 1000000000u / nTAVIRU100::tTimerTimebasePrecise::getFrequency();
/// @endcode
class tTimerTimebasePrecise {
 public:
  /// The current count. Never fails; the status is not touched (it may be null).
  TAVIRU_API u64 getCounterValue(tStatus* status) const;
  /// Counts per second.
  static TAVIRU_API u64 getFrequency();

 private:
  u32 reserved_ = 0;
};

// ---- Testing control --------------------------------------------------------------------
/// Testing control: a stand-in counter, called with the context given to
/// tavTimebaseSetSource().
typedef u64 (*tTimebaseSource)(void* context);
/// Testing control: replaces the counter with source(context) for every timebase object,
/// process-wide; null restores the real counter. The frequency is not affected.
TAVIRU_API void tavTimebaseSetSource(tTimebaseSource source, void* context);

}  // namespace nTAVIRU100

#endif
