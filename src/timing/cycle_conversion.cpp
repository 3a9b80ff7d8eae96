// The cycle counter's arithmetic: factor fill, the fast-path constants and the conversions,
// and the counter's conversion operations and reading functions, which inline the fast path.
#include "timing/cycle_conversion.h"


#include <zoraku/timing.h>

#include "timing/cycle_counter_access.h"

namespace nZORAK100 {
namespace nTimingDetail {
namespace {

// Entry i is the divisor of factor i: 10^(12-i).
const uint64_t kFactorDivisor[kFactorCount] = {
    1000000000000ull, 100000000000ull, 10000000000ull, 1000000000ull, 100000000ull,
    10000000ull,      1000000ull,      100000ull,      10000ull,      1000ull,
    100ull,           10ull,           1ull};

// kDecimal[k] = 10^k.
const uint64_t kDecimal[14] = {
    1ull,           10ull,           100ull,           1000ull,          10000ull,
    100000ull,      1000000ull,      10000000ull,      100000000ull,     1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull};

const uint32_t kSecondsUnit = 4;
const uint32_t kMinutesUnit = 5;
const uint32_t kHoursUnit = 6;

// The top index of the walk: the last index from 3u upward whose factor is not above the
// count. -1 when the first one already is. Needs a non-decreasing table.
inline int topIndexOfOrderedTable(const u32* factors, uint64_t cycles, int lowest) {
  if (cycles >= factors[12]) return 12;
  int top = lowest - 1;
  for (int i = lowest; i < 12 && factors[i] <= cycles; ++i) top = i;
  return top;
}

// The lowest index a walk reaches: the unit's, or the lowest nonzero factor above it (below
// that, a zero factor only clears the remainder).
inline int bottomIndex(int lowest, const tConversionPlan& plan) {
  int nonzero = static_cast<int>(plan.lowestFactor);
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
#if defined(__i386__) && defined(__GNUC__)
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

#if defined(ZORAKU_HAS_FRACTION_CHAIN)
typedef unsigned __int128 tWide;
inline uint64_t multiplyHigh(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<tWide>(a) * b) >> 64);
}
const uint64_t kFractionMask = (uint64_t(1) << 60) - 1;
#endif

}  // namespace

void fillFactors(uint64_t frequency, u32 factors[kFactorCount]) {
  for (int i = 0; i < kFactorCount; ++i) {
    uint64_t divisor = kFactorDivisor[i];
    uint64_t half = divisor / 2;
    // (frequency + half) / divisor, without the sum's overflow near 2^64.
    uint64_t quotient = frequency / divisor + (frequency % divisor >= divisor - half ? 1 : 0);
    factors[i] = static_cast<u32>(quotient);
  }
}

void preparePlan(const u32 factors[kFactorCount], tConversionPlan& plan) {
  plan = tConversionPlan();
  int lowest = kFactorCount;
  for (int i = 12; i >= 0 && factors[i] != 0; --i) lowest = i;
  plan.lowestFactor = static_cast<uint32_t>(lowest);

  bool shaped = lowest <= 12;
  for (int i = 0; i < lowest; ++i) {
    if (factors[i] != 0) shaped = false;
  }
  for (int i = lowest + 1; i <= 12; ++i) {
    uint64_t below = factors[i - 1];
    if (factors[i] < 5 * below || factors[i] >= 16 * below) shaped = false;
  }
  for (int i = 0; i < kFactorCount; ++i) {
    uint32_t f = factors[i];
    plan.reciprocal[i] =
        f == 0 ? 0 : (f == 1 ? 0xFFFFFFFFu : static_cast<uint32_t>((uint64_t(1) << 32) / f));
  }
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
  for (int i = lowest; shaped && i <= 12; ++i) {
    uint64_t f = factors[i];
    tConversionPlan::tFractionStep& step = plan.fraction[i];
    if (f >= 2) {
      tWide inverse = ~tWide(0) / f + 1;
      step.inverseHigh = static_cast<uint64_t>(inverse >> 64);
      step.inverseLow = static_cast<uint64_t>(inverse);
      step.threshold64 = static_cast<uint64_t>(((tWide(1) << 64) + f - 1) / f);
    } else {
      step.threshold64 = ~uint64_t(0);  // a count of factor 1 never leaves a remainder
    }
    step.threshold60 = ((uint64_t(1) << 60) + f - 1) / f;
    if (i > lowest) {
      uint64_t below = factors[i - 1];
      step.ratio = static_cast<uint64_t>(((tWide(f) << 60) + below - 1) / below);
    }
  }
#endif
  plan.kind = shaped ? tConversionPlan::kChain : tConversionPlan::kPlain;
}

uint64_t sumCycles(const u32 factors[kFactorCount], uint64_t value, uint32_t unit) {
  if (value == 0 || unit > kHoursUnit) return 0;
  uint64_t perSecond = factors[12];
  if (unit == kMinutesUnit) return value * 60 * perSecond;
  if (unit == kHoursUnit) return value * 3600 * perSecond;

  // Digit positions from 13 - 3u upward lie beyond the table: each counts exactly as
  // digit * 10^(position - 12) seconds, together high * 10 seconds.
  uint64_t beyond = kDecimal[13 - 3 * unit];
  uint64_t sum = (value / beyond) * 10 * perSecond;
  uint64_t rest = value % beyond;
  for (uint32_t i = 3 * unit; rest != 0; ++i) {
    uint32_t digit = static_cast<uint32_t>(rest % 10);
    rest /= 10;
    if (digit == 0) continue;
    sum += static_cast<uint64_t>(factors[i]) * digit;
    if (factors[i] == 0 && i < 11) sum += factors[i + 1];
  }
  return sum;
}

uint64_t fromCyclesPlain(const u32 factors[kFactorCount], uint64_t cycles, uint32_t unit) {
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

namespace {

// A chain takes the unit as a constant, so that each unit gets its own straight code, and
// answers for a shaped table only.
template <class tChain>
inline __attribute__((always_inline)) uint64_t chainByUnit(const u32* factors,
                                                           const tConversionPlan& plan,
                                                           uint64_t cycles, uint32_t unit) {
  switch (unit) {
    case 0: return tChain::template run<0>(factors, plan, cycles);
    case 1: return tChain::template run<1>(factors, plan, cycles);
    case 2: return tChain::template run<2>(factors, plan, cycles);
    case 3: return tChain::template run<3>(factors, plan, cycles);
    default: return tChain::template run<4>(factors, plan, cycles);
  }
}

// A chain on any table and unit: the plain walk where the chain does not apply.
template <class tChain>
uint64_t chainOrPlain(const u32* factors, const tConversionPlan& plan, uint64_t cycles,
                      uint32_t unit) {
  if (plan.kind != tConversionPlan::kChain || unit > kSecondsUnit) {
    return fromCyclesPlain(factors, cycles, unit);
  }
  return chainByUnit<tChain>(factors, plan, cycles, unit);
}

struct tReciprocalChain {
  template <uint32_t kUnit>
  static inline __attribute__((always_inline)) uint64_t run(const u32* factors,
                                                            const tConversionPlan& plan,
                                                            uint64_t cycles) {
    const int lowest = static_cast<int>(3 * kUnit);
    int top = topIndexOfOrderedTable(factors, cycles, lowest);
    if (top < lowest) return cycles != 0 ? 1 : 0;
    if (factors[top] == 0) return cycles != 0 ? kDecimal[top - lowest + 1] : 0;

    uint32_t remainder;
    uint64_t head =
        divideWide(cycles, factors[top], plan.reciprocal[top], remainder) * kDecimal[top - lowest];
    int bottom = bottomIndex(lowest, plan);
    // Below the top every digit is at most 15, so the up to nine digits of units from
    // nanoseconds up fit 32 bits.
    typedef typename nTAVIRU100::nLanguage::tConditional<(kUnit > 0), uint32_t, uint64_t>::type tDigits;
    tDigits digits = 0;
    for (int i = top - 1; i >= bottom; --i) {
      uint32_t digit;
      remainder = divideStep(remainder, factors[i], plan.reciprocal[i], digit);
      digits = digits * 10 + digit;
    }
    digits += remainder != 0 ? 1 : 0;
    return head + digits * static_cast<tDigits>(kDecimal[bottom - lowest]);
  }
};

}  // namespace

uint64_t fromCyclesReciprocal(const u32 factors[kFactorCount], const tConversionPlan& plan,
                              uint64_t cycles, uint32_t unit) {
  return chainOrPlain<tReciprocalChain>(factors, plan, cycles, unit);
}

#if defined(ZORAKU_HAS_FRACTION_CHAIN)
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
namespace {

struct tFractionChain {
  template <uint32_t kUnit>
  static inline __attribute__((always_inline)) uint64_t run(const u32* factors,
                                                            const tConversionPlan& plan,
                                                            uint64_t cycles) {
    const int lowest = static_cast<int>(3 * kUnit);
    int top = topIndexOfOrderedTable(factors, cycles, lowest);
    if (top < lowest) return cycles != 0 ? 1 : 0;
    if (factors[top] == 0) return cycles != 0 ? kDecimal[top - lowest + 1] : 0;

    const tConversionPlan::tFractionStep* steps = plan.fraction;
    uint64_t quotient;
    uint64_t fraction;  // frac(cycles / f_top) * 2^64, from above
    if (factors[top] == 1) {
      quotient = cycles;
      fraction = 8;
    } else {
      tWide a = static_cast<tWide>(cycles) * steps[top].inverseHigh;
      tWide b = static_cast<tWide>(cycles) * steps[top].inverseLow;
      tWide middle = static_cast<tWide>(static_cast<uint64_t>(a)) + static_cast<uint64_t>(b >> 64);
      quotient = static_cast<uint64_t>(a >> 64) + static_cast<uint64_t>(middle >> 64);
      fraction = static_cast<uint64_t>(middle) + 8;
    }
    uint64_t head = quotient * kDecimal[top - lowest];
    int bottom = bottomIndex(lowest, plan);
    if (top == bottom) {
      uint64_t left = fraction >= steps[top].threshold64 ? 1 : 0;
      return head + left * kDecimal[top - lowest];
    }

    uint64_t phi = multiplyHigh(fraction, steps[top].ratio);
    uint64_t digits = phi >> 60;
#define ZORAKU_FRACTION_STEP(index)                 \
  phi = multiplyHigh(phi << 4, steps[index].ratio); \
  digits = digits * 10 + (phi >> 60);
    switch (top - 1 - bottom) {
      case 11: ZORAKU_FRACTION_STEP(bottom + 11) [[fallthrough]];
      case 10: ZORAKU_FRACTION_STEP(bottom + 10) [[fallthrough]];
      case 9: ZORAKU_FRACTION_STEP(bottom + 9) [[fallthrough]];
      case 8: ZORAKU_FRACTION_STEP(bottom + 8) [[fallthrough]];
      case 7: ZORAKU_FRACTION_STEP(bottom + 7) [[fallthrough]];
      case 6: ZORAKU_FRACTION_STEP(bottom + 6) [[fallthrough]];
      case 5: ZORAKU_FRACTION_STEP(bottom + 5) [[fallthrough]];
      case 4: ZORAKU_FRACTION_STEP(bottom + 4) [[fallthrough]];
      case 3: ZORAKU_FRACTION_STEP(bottom + 3) [[fallthrough]];
      case 2: ZORAKU_FRACTION_STEP(bottom + 2) [[fallthrough]];
      case 1: ZORAKU_FRACTION_STEP(bottom + 1) [[fallthrough]];
      default: break;
    }
#undef ZORAKU_FRACTION_STEP
    digits += (phi & kFractionMask) >= steps[bottom].threshold60 ? 1 : 0;
    return head + digits * kDecimal[bottom - lowest];
  }
};

}  // namespace

uint64_t fromCyclesFraction(const u32 factors[kFactorCount], const tConversionPlan& plan,
                            uint64_t cycles, uint32_t unit) {
  return chainOrPlain<tFractionChain>(factors, plan, cycles, unit);
}
#endif

namespace {

inline __attribute__((always_inline)) uint64_t dispatchFromCycles(const u32* factors,
                                                                  const tConversionPlan& plan,
                                                                  uint64_t cycles, uint32_t unit) {
  if (unit <= kSecondsUnit) {
    if (plan.kind != tConversionPlan::kChain) return fromCyclesPlain(factors, cycles, unit);
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
    return chainByUnit<tFractionChain>(factors, plan, cycles, unit);
#else
    return chainByUnit<tReciprocalChain>(factors, plan, cycles, unit);
#endif
  }
  if (unit == kMinutesUnit || unit == kHoursUnit) {
    // ceil(ceil(c / f12) / n) = ceil(c / (n * f12)): the exact count of whole units, up.
    uint64_t seconds = fromCycles(factors, plan, cycles, kSecondsUnit);
    uint64_t perUnit = unit == kMinutesUnit ? 60 : 3600;
    return seconds / perUnit + (seconds % perUnit != 0 ? 1 : 0);
  }
  return cycles != 0 ? 1 : 0;
}

}  // namespace

uint64_t fromCycles(const u32 factors[kFactorCount], const tConversionPlan& plan, uint64_t cycles,
                    uint32_t unit) {
  return dispatchFromCycles(factors, plan, cycles, unit);
}

}  // namespace nTimingDetail
}  // namespace nZORAK100

namespace nZORAK100 {

using nTimingDetail::tCycleCounterAccess;

u32 tCPUCycleCounter::convertToCycles(u32 value, tTimerTimeUnit unit) const {
  if (value == 0) return 0;
  u32 sum = static_cast<u32>(nTimingDetail::sumCycles(factors_, value, unit));
  return sum != 0 ? sum : 1;
}

u64 tCPUCycleCounter::convertToCycles(u64 value, tTimerTimeUnit unit) const {
  if (value == 0) return 0;
  uint64_t sum = nTimingDetail::sumCycles(factors_, value, unit);
  return sum != 0 ? sum : 1;
}

u32 tCPUCycleCounter::convertFromCycles(u32 cycles, tTimerTimeUnit unit) const {
  return static_cast<u32>(
      nTimingDetail::dispatchFromCycles(factors_, tCycleCounterAccess::plan(*this), cycles, unit));
}

u64 tCPUCycleCounter::convertFromCycles(u64 cycles, tTimerTimeUnit unit) const {
  return nTimingDetail::dispatchFromCycles(factors_, tCycleCounterAccess::plan(*this), cycles,
                                           unit);
}

}  // namespace nZORAK100

namespace {

inline uint64_t readNormalIn(uint32_t unit) {
  const nZORAK100::tCPUCycleCounter& normal = nZORAK100::tCycleCounterAccess::normal();
  uint64_t cycles = nZORAK100::tCycleCounterAccess::readCounter(normal);
  return nZORAK100::nTimingDetail::dispatchFromCycles(
      nZORAK100::tCycleCounterAccess::factors(normal), nZORAK100::tCycleCounterAccess::plan(normal),
      cycles, unit);
}

}  // namespace

extern "C" {
uint64_t readCPUCounterValue_u64_ms() {
  return readNormalIn(nZORAK100::kTimerTimeUnitMilliseconds);
}
uint64_t readCPUCounterValue_u64_us() {
  return readNormalIn(nZORAK100::kTimerTimeUnitMicroseconds);
}
uint64_t readCPUCounterValue_u64_ns() { return readNormalIn(nZORAK100::kTimerTimeUnitNanoseconds); }
}
