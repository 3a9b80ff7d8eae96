// The chains (internal): convertFromCycles on a shaped table, the digit walk with each of its
// divisions replaced. A shaped table has zeros only below its lowest nonzero factor and each
// factor 5 to 15 times the one below, as every frequency below 2^32 gives it; preparePlan
// says whether a table is shaped and derives the constants.
//   - the fraction chain (ZORAKU_HAS_FRACTION_CHAIN): the remainder is carried as a 60-bit
//     binary fraction of the current factor, so each decade costs one multiplication by the
//     ratio of two neighbouring factors; why that is exact is said above tFractionChain;
//   - the reciprocal chain (every target): each 32-bit division becomes a multiplication by a
//     reciprocal and one correction.
// Each chain takes the unit as a template constant (chainByUnit), so that each unit gets its
// own straight code; units 0 to 4 only.
#ifndef ZORAKU_SRC_TIMING_CONVERSION_CHAINS_H
#define ZORAKU_SRC_TIMING_CONVERSION_CHAINS_H

#include <stdint.h>

#include <taviru/language.h>
#include <zoraku/types.h>

#include "timing/conversion_plain.h"
#include "timing/conversion_plan.h"

namespace nZORAK100 {
namespace nTimingDetail {

// The top index of the walk: the last index from 3u upward whose factor is not above the
// count. -1 when the first one already is. Needs a non-decreasing table. Below factor 12 the
// count fits 32 bits, which spares i386 the high half in every comparison.
inline int topIndexOfOrderedTable(const u32* factors, uint64_t cycles, int lowest) {
  if (cycles >= factors[12]) return 12;
  uint32_t count = static_cast<uint32_t>(cycles);
  int top = lowest - 1;
  for (int i = lowest; i < 12 && factors[i] <= count; ++i) top = i;
  return top;
}

// The lowest index a walk reaches: the unit's, or the lowest nonzero factor above it (below
// that, a zero factor only clears the remainder).
inline int bottomIndex(int lowest, tStoredPlan plan) {
  int nonzero = static_cast<int>(plan.lowestFactor());
  return lowest > nonzero ? lowest : nonzero;
}

// r / f and r % f for 32-bit r: the reciprocal's estimate is at most one short.
inline uint32_t divideStep(uint32_t dividend, uint32_t divisor, uint32_t reciprocal,
                           uint32_t& quotient) {
  uint32_t estimate = static_cast<uint32_t>((static_cast<uint64_t>(dividend) * reciprocal) >> 32);
  uint32_t rest = dividend - estimate * divisor;
  if (rest >= divisor) {
    ++estimate;
    rest -= divisor;
  }
  quotient = estimate;
  return rest;
}

// The 64-bit count divided by a 32-bit factor.
inline uint64_t divideWide(uint64_t dividend, uint32_t divisor, uint32_t reciprocal,
                           uint32_t& remainder) {
  uint32_t high = static_cast<uint32_t>(dividend >> 32);
  uint32_t low = static_cast<uint32_t>(dividend);
  if (high == 0) {
    uint32_t quotient;
    remainder = divideStep(low, divisor, reciprocal, quotient);
    return quotient;
  }
#if defined(ZORAKU_HAS_DIVL)
  // Two 32-bit divisions instead of the runtime library's 64-bit routine.
  uint32_t highQuotient = 0;
  if (high >= divisor) high = divideStep(high, divisor, reciprocal, highQuotient);
  uint32_t lowQuotient;
  __asm__("divl %4" : "=a"(lowQuotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
  return (static_cast<uint64_t>(highQuotient) << 32) | lowQuotient;
#else
  (void)reciprocal;
  remainder = static_cast<uint32_t>(dividend % divisor);
  return dividend / divisor;
#endif
}

template <class tChain>
inline __attribute__((always_inline)) uint64_t chainByUnit(const u32* factors, tStoredPlan plan,
                                                           uint64_t cycles, uint32_t unit) {
  switch (unit) {
    case 0:
      return tChain::template run<0>(factors, plan, cycles);
    case 1:
      return tChain::template run<1>(factors, plan, cycles);
    case 2:
      return tChain::template run<2>(factors, plan, cycles);
    case 3:
      return tChain::template run<3>(factors, plan, cycles);
    default:
      return tChain::template run<4>(factors, plan, cycles);
  }
}

struct tReciprocalChain {
  template <uint32_t kUnit>
  static inline __attribute__((always_inline)) uint64_t run(const u32* factors, tStoredPlan plan,
                                                            uint64_t cycles) {
    const int lowest = static_cast<int>(3 * kUnit);
    int top = topIndexOfOrderedTable(factors, cycles, lowest);
    if (top < lowest) return cycles != 0 ? 1 : 0;
    if (factors[top] == 0) return cycles != 0 ? kDecimal[top - lowest + 1] : 0;

    const tStoredPlan::tReciprocals reciprocals = plan.reciprocals();
    uint32_t remainder;
    uint64_t head =
        divideWide(cycles, factors[top], reciprocals[top], remainder) * kDecimal[top - lowest];
    int bottom = bottomIndex(lowest, plan);
    // Below the top every digit is at most 15, so the up to nine digits of units from
    // nanoseconds up fit 32 bits.
    typedef
        typename nTAVIRU100::nLanguage::tConditional<(kUnit > 0), uint32_t, uint64_t>::type tDigits;
    tDigits digits = 0;
    for (int i = top - 1; i >= bottom; --i) {
      uint32_t digit;
      remainder = divideStep(remainder, factors[i], reciprocals[i], digit);
      digits = digits * 10 + digit;
    }
    digits += remainder != 0 ? 1 : 0;
    return head + digits * static_cast<tDigits>(kDecimal[bottom - lowest]);
  }
};

#if defined(ZORAKU_HAS_FRACTION_CHAIN)
const uint64_t kFractionMask = (uint64_t(1) << 60) - 1;

// Why this is exact. Let phi_i = r_i / f_i be the remainder entering index i as a multiple of
// its factor; the digit there is floor(phi_i), and phi_(i-1) = frac(phi_i) * f_i / f_(i-1).
// The chain carries Phi ~ phi * 2^60 (four integer bits, as phi < 16 for a shaped table) and
// keeps the invariant phi < Phi / 2^60 < phi + 1/f_i:
//   - the start takes frac(count / f_top) from the count times ceil(2^128 / f_top), 2^-64
//     close, plus 8 units of 2^-64 so that the first truncated product still lies above;
//   - each step multiplies frac(Phi) by ceil(ratio * 2^60) and truncates: the excess is
//     multiplied by the ratio (at least 5) and loses at most 2^-60, so it stays positive,
//     while (excess * f) grows by at most 2^-59 * f per step from below 2^-28.
// Hence floor(Phi / 2^60) is each digit, and the remainder left at the bottom is nonzero
// exactly when frac(Phi) >= 1/f there.
struct tFractionChain {
  template <uint32_t kUnit>
  static inline __attribute__((always_inline)) uint64_t run(const u32* factors, tStoredPlan plan,
                                                            uint64_t cycles) {
    const int lowest = static_cast<int>(3 * kUnit);
    int top = topIndexOfOrderedTable(factors, cycles, lowest);
    if (top < lowest) return cycles != 0 ? 1 : 0;
    if (factors[top] == 0) return cycles != 0 ? kDecimal[top - lowest + 1] : 0;

    const tStoredPlan::tStep first = plan.steps()[top];
    uint64_t quotient;
    uint64_t fraction;  // frac(cycles / f_top) * 2^64, from above
    if (factors[top] == 1) {
      quotient = cycles;
      fraction = 8;
    } else {
      tWide a = static_cast<tWide>(cycles) * first.inverseHigh();
      tWide b = static_cast<tWide>(cycles) * first.inverseLow();
      tWide middle = static_cast<tWide>(static_cast<uint64_t>(a)) + static_cast<uint64_t>(b >> 64);
      quotient = static_cast<uint64_t>(a >> 64) + static_cast<uint64_t>(middle >> 64);
      fraction = static_cast<uint64_t>(middle) + 8;
    }
    uint64_t head = quotient * kDecimal[top - lowest];
    int bottom = bottomIndex(lowest, plan);
    if (top == bottom) {
      uint64_t left = fraction >= first.threshold64() ? 1 : 0;
      return head + left * kDecimal[top - lowest];
    }

    uint64_t phi = multiplyHigh(fraction, first.ratio());
    uint64_t digits = phi >> 60;
    // The steps below the top, from the bottom up, so that each is a fixed distance away.
    const tStoredPlan::tSteps above = plan.steps().from(bottom);
#define ZORAKU_FRACTION_STEP(index)                   \
  phi = multiplyHigh(phi << 4, above[index].ratio()); \
  digits = digits * 10 + (phi >> 60);
    switch (top - 1 - bottom) {
      case 11:
        ZORAKU_FRACTION_STEP(11) [[fallthrough]];
      case 10:
        ZORAKU_FRACTION_STEP(10) [[fallthrough]];
      case 9:
        ZORAKU_FRACTION_STEP(9) [[fallthrough]];
      case 8:
        ZORAKU_FRACTION_STEP(8) [[fallthrough]];
      case 7:
        ZORAKU_FRACTION_STEP(7) [[fallthrough]];
      case 6:
        ZORAKU_FRACTION_STEP(6) [[fallthrough]];
      case 5:
        ZORAKU_FRACTION_STEP(5) [[fallthrough]];
      case 4:
        ZORAKU_FRACTION_STEP(4) [[fallthrough]];
      case 3:
        ZORAKU_FRACTION_STEP(3) [[fallthrough]];
      case 2:
        ZORAKU_FRACTION_STEP(2) [[fallthrough]];
      case 1:
        ZORAKU_FRACTION_STEP(1) [[fallthrough]];
      default:
        break;
    }
#undef ZORAKU_FRACTION_STEP
    digits += (phi & kFractionMask) >= above[0].threshold60() ? 1 : 0;
    return head + digits * kDecimal[bottom - lowest];
  }
};

// The chain the dispatch takes on this target.
typedef tFractionChain tTargetChain;
#else
typedef tReciprocalChain tTargetChain;
#endif

}  // namespace nTimingDetail
}  // namespace nZORAK100

#endif
