// The plain digit loop (internal): convertFromCycles as docs/timing.md states it, one
// division per decade from the largest factor not above the count down to the unit's, on any
// table. It is the reference the faster paths are held against, and the path of every table
// they do not apply to (a frequency of 0, or one whose 32-bit factors wrap).
#ifndef ZORAKU_SRC_TIMING_CONVERSION_PLAIN_H
#define ZORAKU_SRC_TIMING_CONVERSION_PLAIN_H

#include <stdint.h>

#include <zoraku/types.h>

#include "timing/conversion_plan.h"

namespace nZORAK100 {
namespace nTimingDetail {

// Units 0 to 4 (picoseconds to seconds), in 64-bit arithmetic.
inline uint64_t fromCyclesPlain(const u32 factors[kFactorCount], uint64_t cycles, uint32_t unit) {
  int lowest = static_cast<int>(3 * unit);
  int top = -1;
  for (int i = lowest; i <= 12 && factors[i] <= cycles; ++i) top = i;
  if (top < 0) return cycles != 0 ? 1 : 0;

  uint64_t result = 0;
  uint64_t remainder = cycles;
  for (int i = top; i >= lowest; --i) {
    result *= 10;
    if (remainder == 0) continue;
    if (factors[i] != 0) {
      result += remainder / factors[i];
      remainder %= factors[i];
    } else {
      result += 10;
      remainder = 0;
    }
  }
  return remainder != 0 ? result + 1 : result;
}

}  // namespace nTimingDetail
}  // namespace nZORAK100

#endif
