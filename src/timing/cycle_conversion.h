// The cycle counter's arithmetic (internal): the factor table, the constants derived from it,
// and the conversions between counts and durations.
//
// The conversions follow one digit algorithm (docs/timing.md). convertFromCycles walks the
// decades of the count from the largest factor not above it down to the unit's, dividing the
// remainder by each factor; that chain of divisions is what costs. Three paths give its
// results, each in a header of its own:
//   - the plain digit loop (conversion_plain.h): the walk as it reads, on any table;
//   - the chains (conversion_chains.h): the same walk with the divisions replaced, wherever
//     the table has the shape a real frequency gives it (zeros only below the lowest nonzero
//     factor, each factor 5 to 15 times the one below): the fraction chain on targets with
//     128-bit products, the reciprocal chain elsewhere;
//   - the lookup (conversion_lookup.h): nanoseconds, microseconds and milliseconds on a normal
//     counter of 5 * 10^8 to below 2^32 counts per second, the path of the reading functions;
//     it answers or declines, and the chains take what it declines.
// The constants of the chains and the lookup's place form the plan (conversion_plan.h), made
// once at calibration. One dispatch picks the path, in cycle_counter.cpp with the counter's
// operations and reading functions, which inline its first step.
#ifndef ZORAKU_SRC_TIMING_CYCLE_CONVERSION_H
#define ZORAKU_SRC_TIMING_CYCLE_CONVERSION_H

#include <stdint.h>

#include <zoraku/types.h>

#include "timing/conversion_lookup.h"
#include "timing/conversion_plain.h"
#include "timing/conversion_plan.h"

namespace nZORAK100 {
namespace nTimingDetail {

// convertToCycles in 64-bit arithmetic before its last rule (a sum of 0 for a nonzero value
// becomes 1), so that either form can apply that rule in its own width. Beside the operations
// in cycle_counter.cpp, which inline it.
uint64_t sumCycles(const u32 factors[kFactorCount], uint64_t value, uint32_t unit);

// convertFromCycles in 64-bit arithmetic, through the dispatch; the 32-bit form keeps the low
// half.
uint64_t fromCycles(const u32 factors[kFactorCount], tStoredPlan plan, uint64_t cycles,
                    uint32_t unit);

// The single paths, for tests that hold each against the plain loop. A chain answers for a
// shaped table and units up to seconds, and leaves any other case to the plain loop.
uint64_t fromCyclesReciprocal(const u32 factors[kFactorCount], tStoredPlan plan, uint64_t cycles,
                              uint32_t unit);
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
uint64_t fromCyclesFraction(const u32 factors[kFactorCount], tStoredPlan plan, uint64_t cycles,
                            uint32_t unit);
#endif
// The lookup in unit 1, 2 or 3: true with the result, or false when it declines.
bool fromCyclesLookup(const tCounterLookup& lookup, uint64_t cycles, uint32_t unit,
                      uint64_t& result);
// The split of a count into seconds and the rest, as every target may compute it and as this
// one does (tests hold both against a division).
bool splitSecondsPortable(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds,
                          uint32_t& rest);
bool splitSeconds(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds, uint32_t& rest);

}  // namespace nTimingDetail
}  // namespace nZORAK100

#endif
