// The cycle counter's arithmetic (internal): the factor table, the constants derived from it,
// and the conversions between counts and durations.
//
// The conversions follow one digit algorithm (docs/timing.md). convertFromCycles walks the
// decades of the count from the largest factor not above it down to the unit's, dividing the
// remainder by each factor; that chain of divisions is what costs. Two faster paths give the
// same results wherever the table has the shape a real frequency gives it (zeros only below
// the lowest nonzero factor, each factor 5 to 15 times the one below):
//   - the fraction chain (targets with 128-bit products): the remainder is carried as a
//     60-bit binary fraction of the current factor, so each decade costs one multiplication
//     by the ratio of two neighbouring factors; the fraction always lies above the exact
//     value by less than 1/factor, so every digit and the final remainder test come out
//     exactly as the divisions would give them;
//   - the reciprocal chain (every target): each 32-bit division becomes a multiplication by
//     a reciprocal and one correction.
// Any other table (a frequency of 0, or one so large that the 32-bit factors wrap) takes the
// plain digit loop.
//
// The normal counter's readings in nanoseconds, microseconds and milliseconds take a third
// path, the lookup (tCounterLookup), for frequencies from 5 * 10^8 to below 2^32: the count
// splits into whole seconds and a remainder by one multiplication, and the remainder's nine
// digits below the second come from two tables of three digits each and one table of the
// last three, each step one multiplication, one comparison and two loads. It answers or
// declines; what it declines (rare counts at the edges of a table's ranges) the chains do.
#ifndef ZORAKU_SRC_TIMING_CYCLE_CONVERSION_H
#define ZORAKU_SRC_TIMING_CYCLE_CONVERSION_H

#include <stdint.h>

#include <zoraku/types.h>

namespace nZORAK100 {
namespace nTimingDetail {

const int kFactorCount = 13;

#if defined(__SIZEOF_INT128__)
#define ZORAKU_HAS_FRACTION_CHAIN 1
#endif

struct tCounterLookup;

// Constants of the fast paths, derived from one factor table.
struct tConversionPlan {
  enum tKind : uint32_t { kPlain = 0, kChain = 1 };
  uint32_t kind;
  uint32_t lowestFactor;  // index of the lowest nonzero factor
  // Reciprocal chain: min(floor(2^32 / f), 2^32 - 1) per factor.
  uint32_t reciprocal[kFactorCount];
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
  struct tFractionStep {
    uint64_t ratio;        // ceil(f_i / f_(i-1) * 2^60), above the lowest factor
    uint64_t inverseHigh;  // ceil(2^128 / f_i), f_i >= 2
    uint64_t inverseLow;
    uint64_t threshold60;  // ceil(2^60 / f_i)
    uint64_t threshold64;  // ceil(2^64 / f_i); all ones for f_i = 1
  };
  tFractionStep fraction[kFactorCount];
#endif
  // The lookup: in use when not null (attached and the frequency in its range); its storage.
  const tCounterLookup* lookup;
  tCounterLookup* lookupStorage;
};

// One decimal group of three digits: entry a gives, for the digits of a (the hundreds digit
// may be 10), the count they stand for (base) and the bound below which a remainder above
// that base keeps exactly these digits as the walk takes them (limit; 0: never).
struct tLookupEntry {
  uint32_t base;
  uint32_t limit;
};

const int kLookupGroupEntries = 1002;  // a guess never exceeds 1000 (cycle_conversion.cpp)
const int kLookupLowEntries = 4296;    // factor 6 of a frequency below 2^32 is at most 4295

struct tCounterLookup {
  uint32_t second;         // factor 12
  uint64_t secondInverse;  // floor(2^64 / factor 12)
  // Group 0: indices 11..9 over the remainder of a second; group 1: 8..6 below factor 9.
  // guess = (x * multiplier + addend) >> 40.
  uint32_t multiplier[2];
  uint64_t addend[2];
  tLookupEntry group[2][kLookupGroupEntries];
  // Below factor 6: indices 5..3 and the rounding up, in nanoseconds.
  uint16_t low[kLookupLowEntries];
};

// Fills the lookup for a filled table; false when the frequency is outside its range.
bool prepareLookup(const u32 factors[kFactorCount], tCounterLookup& lookup);

// The lookup path in unit 1, 2 or 3: true with the result, or false when it declines.
bool fromCyclesLookup(const tCounterLookup& lookup, uint64_t cycles, uint32_t unit,
                      uint64_t& result);

// The split of a count into seconds and the rest, as every target may compute it (tests hold
// the portable form and the one in use against a division).
bool splitSecondsPortable(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds,
                          uint32_t& rest);
bool splitSeconds(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds,
                  uint32_t& rest);

// Factor i = (frequency + p/2) / p with p = 10^(12-i), kept to 32 bits.
void fillFactors(uint64_t frequency, u32 factors[kFactorCount]);

// Derives the plan from a filled table.
void preparePlan(const u32 factors[kFactorCount], tConversionPlan& plan);

// convertToCycles in 64-bit arithmetic before its last rule (a sum of 0 for a nonzero value
// becomes 1), so that either form can apply that rule in its own width.
uint64_t sumCycles(const u32 factors[kFactorCount], uint64_t value, uint32_t unit);

// convertFromCycles in 64-bit arithmetic; the 32-bit form keeps the low half.
uint64_t fromCycles(const u32 factors[kFactorCount], const tConversionPlan& plan, uint64_t cycles,
                    uint32_t unit);

// The single paths, for tests that hold each against the plain loop.
uint64_t fromCyclesPlain(const u32 factors[kFactorCount], uint64_t cycles, uint32_t unit);
uint64_t fromCyclesReciprocal(const u32 factors[kFactorCount], const tConversionPlan& plan,
                              uint64_t cycles, uint32_t unit);
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
uint64_t fromCyclesFraction(const u32 factors[kFactorCount], const tConversionPlan& plan,
                            uint64_t cycles, uint32_t unit);
#endif

}  // namespace nTimingDetail
}  // namespace nZORAK100

#endif
