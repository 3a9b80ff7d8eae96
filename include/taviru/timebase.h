// The precise timebase: a monotonic counter with a fixed, exactly known rate.
// Windows: QueryPerformanceCounter at QueryPerformanceFrequency counts per second.
// Elsewhere: CLOCK_MONOTONIC_RAW in nanoseconds (1,000,000,000 counts per second).
#ifndef TAVIRU_TIMEBASE_H
#define TAVIRU_TIMEBASE_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nTAVIRU100 {

class tTimerTimebasePrecise {
 public:
  // The current count. Never fails; the status is not touched.
  TAVIRU_API u64 getCounterValue(tStatus* status) const;
  // Counts per second.
  static TAVIRU_API u64 getFrequency();

 private:
  u32 reserved_ = 0;
};

// ---- Testing control --------------------------------------------------------------------
// Replaces the counter with source(context) for every timebase object, process-wide; null
// restores the real counter. The frequency is not affected.
typedef u64 (*tTimebaseSource)(void* context);
TAVIRU_API void tavTimebaseSetSource(tTimebaseSource source, void* context);

}  // namespace nTAVIRU100

#endif
