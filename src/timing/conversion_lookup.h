// The lookup (internal): convertFromCycles in nanoseconds, microseconds and milliseconds
// for a normal counter of 5 * 10^8 to below 2^32 counts per second, the path of the reading
// functions. The count splits into whole seconds and a remainder by one multiplication, and
// the remainder's nine digits below the second come from two tables of three digits each and
// one table of the last three, each step one multiplication, one comparison and two loads. It
// answers or declines; what it declines (rare counts at the edges of a table's ranges, and on
// i386 counts of 2^32 seconds and more) the chains do.
#ifndef ZORAKU_SRC_TIMING_CONVERSION_LOOKUP_H
#define ZORAKU_SRC_TIMING_CONVERSION_LOOKUP_H

#include <stdint.h>

#include <zoraku/types.h>

#include "timing/conversion_plan.h"

namespace nZORAK100 {
namespace nTimingDetail {

// One decimal group of three digits: entry a gives, for the digits of a (the hundreds digit
// may be 10), the count they stand for (base) and the bound below which a remainder above
// that base keeps exactly these digits as the walk takes them (limit; 0: never).
struct tLookupEntry {
  uint32_t base;
  uint32_t limit;
};

const int kLookupGroupEntries = 1002;  // a guess never exceeds 1000 (see below)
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

// Why the lookup is exact, for a frequency F = f_12 from 5 * 10^8 to below 2^32 (so every
// factor from index 3 up is nonzero and the table is shaped):
//
// Seconds. With inverse = floor(2^64 / F), the quotient q' = floor(c * inverse / 2^64) lies
// below c / F by less than c / 2^64 < 1 plus the truncation, so q' is q or q - 1, and one
// comparison of c - q' * F with F gives q = floor(c / F) and r = c mod F. The walk's digits
// from index 12 are q at index 12 and then the walk of r from index 11 down: a count below
// f_12 leaves index 12 a digit 0, and the digits above a smaller top index are 0 as well.
//
// A group of three digits, indices h = l + 2 down to l, over x < f_(h+1) (r, or the rest of
// the group above). Write the digits t_h t_(h-1) t_l as a = 100 t_h + 10 t_(h-1) + t_l and
// base(a) = t_h f_h + t_(h-1) f_(h-1) + t_l f_l. The walk takes exactly these digits iff
// z = x - base(a) satisfies 0 <= z and, at each index j of the group, the part of x left
// below j is below f_j: z < f_l, t_l f_l + z < f_(l+1), t_(h-1) f_(h-1) + t_l f_l + z < f_h.
// limit(a) is the least of those three bounds, so the walk's digits are a iff
// 0 <= z < limit(a); digits of a walk are unique, so an a passing this test is the answer,
// and an answer whose middle or last digit is 10 has no entry and is declined.
// Finding a: with phi = F / 10^(12-l) and f_j = phi * 10^(j-l) + d_j, |d_j| <= 1/2, the base
// is a * phi + e with |e| <= (10 + 9 + 9) / 2 = 14, and f_l <= phi + 1/2. From
// 0 <= z < f_l: (x - 14.5) / phi - 1 < a <= (x + 14) / phi. The guess
// floor((x + 17) * M / 2^40) with M = ceil(2^40 / phi) is at least floor((x + 17) / phi)
// and above (x + 17) / phi by less than x / 2^40 < 2^-8. As phi >= 500 (index 6 of
// 5 * 10^8), the interval of a is shorter than 1 + 31.5 / 500 + 2^-8 < 2 and ends below the
// guess + 1: a is the guess or the guess - 1. The guess is taken when x >= base(guess); a
// wrong pick fails the limit test and is declined, never answered. The guess is at most
// floor((1000 phi + 17.5) / phi + 2^-8) = 1000, the table's last real entry.
//
// Below f_6 the three last digits and the rounding up form one table of f_6 <= 4295 entries,
// filled by the plain walk itself.

// From a quotient that is floor(c / F) or one less: the quotient and the remainder.
inline bool finishSplit(const tCounterLookup& lookup, uint64_t cycles, uint64_t quotient,
                        uint64_t& seconds, uint32_t& rest) {
  uint64_t left = cycles - quotient * lookup.second;
  if (left >= lookup.second) {
    ++quotient;
    left -= lookup.second;
  }
  seconds = quotient;
  rest = static_cast<uint32_t>(left);
  return true;
}

// The split every target can make: floor(c * inverse / 2^64) from 32-bit products, then the
// same correction. Tests hold the target's own split against it.
inline bool splitSecondsBy32(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds,
                             uint32_t& rest) {
  uint32_t high = static_cast<uint32_t>(cycles >> 32);
  uint32_t low = static_cast<uint32_t>(cycles);
  uint32_t inverseHigh = static_cast<uint32_t>(lookup.secondInverse >> 32);
  uint32_t inverseLow = static_cast<uint32_t>(lookup.secondInverse);
  uint64_t highLow = static_cast<uint64_t>(high) * inverseLow;
  uint64_t middle = (highLow & 0xFFFFFFFFu) + ((static_cast<uint64_t>(low) * inverseLow) >> 32) +
                    static_cast<uint64_t>(low) * inverseHigh;
  uint64_t quotient = static_cast<uint64_t>(high) * inverseHigh + (highLow >> 32) + (middle >> 32);
  return finishSplit(lookup, cycles, quotient, seconds, rest);
}

// The split as this target makes it; false when it declines.
inline __attribute__((always_inline)) bool splitSecondsFast(const tCounterLookup& lookup,
                                                            uint64_t cycles, uint64_t& seconds,
                                                            uint32_t& rest) {
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
  // One 128-bit product.
  return finishSplit(lookup, cycles, multiplyHigh(cycles, lookup.secondInverse), seconds, rest);
#elif defined(ZORAKU_HAS_DIVL)
  // One 64-by-32-bit division while the quotient fits 32 bits (counts below 2^32 seconds).
  uint32_t high = static_cast<uint32_t>(cycles >> 32);
  if (high >= lookup.second) return false;
  uint32_t quotient;
  __asm__("divl %4"
          : "=a"(quotient), "=d"(rest)
          : "a"(static_cast<uint32_t>(cycles)), "d"(high), "rm"(lookup.second));
  seconds = quotient;
  return true;
#else
  return splitSecondsBy32(lookup, cycles, seconds, rest);
#endif
}

// One group: the digits a of x and what x leaves below them; false when declined.
inline __attribute__((always_inline)) bool lookupGroup(const tCounterLookup& lookup, int group,
                                                       uint32_t x, uint32_t& digits,
                                                       uint32_t& left) {
  uint32_t guess = static_cast<uint32_t>(
      (static_cast<uint64_t>(x) * lookup.multiplier[group] + lookup.addend[group]) >> 40);
  const tLookupEntry* entries = lookup.group[group];
  uint32_t index = guess - (x < entries[guess].base ? 1 : 0);
  left = x - entries[index].base;
  digits = index;
  return left < entries[index].limit;
}

template <uint32_t kUnit>
inline __attribute__((always_inline)) bool lookupRun(const tCounterLookup& lookup, uint64_t cycles,
                                                     uint64_t& result) {
  uint64_t seconds;
  uint32_t rest;
  if (!splitSecondsFast(lookup, cycles, seconds, rest)) return false;
  uint32_t high, belowHigh;
  if (!lookupGroup(lookup, 0, rest, high, belowHigh)) return false;
  if (kUnit == 3) {
    result = seconds * 1000u + high + (belowHigh != 0 ? 1 : 0);
    return true;
  }
  uint32_t middle, belowMiddle;
  if (!lookupGroup(lookup, 1, belowHigh, middle, belowMiddle)) return false;
  if (kUnit == 2) {
    result = seconds * 1000000u + (high * 1000u + middle + (belowMiddle != 0 ? 1 : 0));
    return true;
  }
  // high * 10^6 + middle * 10^3 + low <= 1000 * 10^6 + 1000 * 10^3 + 1100 fits 32 bits.
  result = seconds * 1000000000u + ((high * 1000u + middle) * 1000u + lookup.low[belowMiddle]);
  return true;
}

// Units 1, 2 and 3: true with the result, or false when the lookup declines.
inline __attribute__((always_inline)) bool lookupByUnit(const tCounterLookup& lookup,
                                                        uint64_t cycles, uint32_t unit,
                                                        uint64_t& result) {
  switch (unit) {
    case 1:
      return lookupRun<1>(lookup, cycles, result);
    case 2:
      return lookupRun<2>(lookup, cycles, result);
    default:
      return lookupRun<3>(lookup, cycles, result);
  }
}

}  // namespace nTimingDetail
}  // namespace nZORAK100

#endif
