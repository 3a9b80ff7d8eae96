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

// n / d for a divisor below 2^32, in four 64-by-32 steps: no target then needs a 128-bit
// division routine (the Microsoft ABI's x86-64 build has none to link).
inline tWide divideBy32(tWide n, uint32_t d) {
  tWide quotient = 0;
  uint64_t rest = 0;
  for (int shift = 96; shift >= 0; shift -= 32) {
    uint64_t part = (rest << 32) | static_cast<uint32_t>(n >> shift);
    quotient = (quotient << 32) | (part / d);
    rest = part % d;
  }
  return quotient;
}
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
      uint32_t divisor = static_cast<uint32_t>(f);
      tWide inverse = divideBy32(~tWide(0), divisor) + 1;
      step.inverseHigh = static_cast<uint64_t>(inverse >> 64);
      step.inverseLow = static_cast<uint64_t>(inverse);
      step.threshold64 = static_cast<uint64_t>(divideBy32((tWide(1) << 64) + f - 1, divisor));
    } else {
      step.threshold64 = ~uint64_t(0);  // a count of factor 1 never leaves a remainder
    }
    step.threshold60 = ((uint64_t(1) << 60) + f - 1) / f;
    if (i > lowest) {
      uint64_t below = factors[i - 1];
      step.ratio = static_cast<uint64_t>(
          divideBy32((tWide(f) << 60) + below - 1, static_cast<uint32_t>(below)));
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

// The lookup. Why it is exact, for a frequency F = f_12 from 5 * 10^8 to below 2^32 (so every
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
namespace {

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

#if defined(ZORAKU_HAS_FRACTION_CHAIN)
inline bool splitSecondsInline(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds,
                               uint32_t& rest) {
  uint64_t quotient = multiplyHigh(cycles, lookup.secondInverse);
  return finishSplit(lookup, cycles, quotient, seconds, rest);
}
#endif

// floor(c * inverse / 2^64) from 32-bit products, then the same correction.
inline bool splitSecondsBy32(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds,
                             uint32_t& rest) {
  uint32_t high = static_cast<uint32_t>(cycles >> 32);
  uint32_t low = static_cast<uint32_t>(cycles);
  uint32_t inverseHigh = static_cast<uint32_t>(lookup.secondInverse >> 32);
  uint32_t inverseLow = static_cast<uint32_t>(lookup.secondInverse);
  uint64_t highLow = static_cast<uint64_t>(high) * inverseLow;
  uint64_t middle = (highLow & 0xFFFFFFFFu) + ((static_cast<uint64_t>(low) * inverseLow) >> 32) +
                    static_cast<uint64_t>(low) * inverseHigh;
  uint64_t quotient =
      static_cast<uint64_t>(high) * inverseHigh + (highLow >> 32) + (middle >> 32);
  return finishSplit(lookup, cycles, quotient, seconds, rest);
}

inline __attribute__((always_inline)) bool splitSecondsFast(const tCounterLookup& lookup,
                                                            uint64_t cycles, uint64_t& seconds,
                                                            uint32_t& rest) {
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
  return splitSecondsInline(lookup, cycles, seconds, rest);
#elif defined(__i386__) && defined(__GNUC__)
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
inline __attribute__((always_inline)) bool lookupRun(const tCounterLookup& lookup,
                                                     uint64_t cycles, uint64_t& result) {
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

inline __attribute__((always_inline)) bool lookupByUnit(const tCounterLookup& lookup,
                                                        uint64_t cycles, uint32_t unit,
                                                        uint64_t& result) {
  switch (unit) {
    case 1: return lookupRun<1>(lookup, cycles, result);
    case 2: return lookupRun<2>(lookup, cycles, result);
    default: return lookupRun<3>(lookup, cycles, result);
  }
}

}  // namespace

bool prepareLookup(const u32 factors[kFactorCount], tCounterLookup& lookup) {
  uint64_t second = factors[12];
  if (second < 500000000u) return false;  // below that factor 3 is 0; factors wrap at 2^32
  // The argument below holds for the table the fill makes from factor 12, and only for it.
  u32 filled[kFactorCount];
  fillFactors(second, filled);
  for (int i = 0; i < kFactorCount; ++i) {
    if (filled[i] != factors[i]) return false;
  }
  lookup.second = static_cast<uint32_t>(second);
  lookup.secondInverse = ~uint64_t(0) / second + (~uint64_t(0) % second == second - 1 ? 1 : 0);
  for (int g = 0; g < 2; ++g) {
    int l = 9 - 3 * g;
    // M = ceil(2^40 * 10^(12-l) / F), below 2^32 for F >= 5 * 10^8.
    uint64_t scaled = (uint64_t(1) << 40) * kDecimal[12 - l];
    uint64_t multiplier = scaled / second + (scaled % second != 0 ? 1 : 0);
    lookup.multiplier[g] = static_cast<uint32_t>(multiplier);
    lookup.addend[g] = 17 * multiplier;
    int64_t fl = factors[l], fm = factors[l + 1], fh = factors[l + 2];
    for (int a = 0; a < kLookupGroupEntries; ++a) {
      int64_t th = a / 100, tm = a / 10 % 10, tl = a % 10;
      int64_t base = th * fh + tm * fm + tl * fl;
      int64_t limit = fl;
      if (fm - tl * fl < limit) limit = fm - tl * fl;
      if (fh - tm * fm - tl * fl < limit) limit = fh - tm * fm - tl * fl;
      bool reachable = limit > 0 && base < static_cast<int64_t>(second);
      lookup.group[g][a].base = reachable ? static_cast<uint32_t>(base) : 0xFFFFFFFFu;
      lookup.group[g][a].limit = reachable ? static_cast<uint32_t>(limit) : 0;
    }
    // The largest input, f_(h+1) - 1, must guess within the table.
    uint64_t largest = (g == 0 ? second : factors[9]) - 1;
    if (((largest * multiplier + lookup.addend[g]) >> 40) > 1000) return false;
  }
  if (factors[6] > static_cast<u32>(kLookupLowEntries)) return false;
  for (uint32_t x = 0; x < static_cast<uint32_t>(kLookupLowEntries); ++x) {
    lookup.low[x] = x < factors[6] ? static_cast<uint16_t>(fromCyclesPlain(factors, x, 1)) : 0;
  }
  return true;
}

bool fromCyclesLookup(const tCounterLookup& lookup, uint64_t cycles, uint32_t unit,
                      uint64_t& result) {
  return lookupByUnit(lookup, cycles, unit, result);
}

bool splitSecondsPortable(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds,
                          uint32_t& rest) {
  return splitSecondsBy32(lookup, cycles, seconds, rest);
}

bool splitSeconds(const tCounterLookup& lookup, uint64_t cycles, uint64_t& seconds,
                  uint32_t& rest) {
  return splitSecondsFast(lookup, cycles, seconds, rest);
}

namespace {

// Everything but the lookup, out of line, so that the lookup's callers stay small leaves: what
// the lookup declines, the other units, and counters without a lookup.
__attribute__((noinline)) uint64_t chainsFromCycles(const u32* factors, const tConversionPlan& plan,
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

inline __attribute__((always_inline)) uint64_t dispatchFromCycles(const u32* factors,
                                                                  const tConversionPlan& plan,
                                                                  uint64_t cycles, uint32_t unit) {
  uint64_t result;
  if (plan.lookup != nullptr && unit - 1 <= 2 &&
      lookupByUnit(*plan.lookup, cycles, unit, result)) {
    return result;
  }
  return chainsFromCycles(factors, plan, cycles, unit);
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

// The normal counter's timebase flag is 0 by its construction: it reads the time-stamp counter
// directly. With no call to return from, the reading functions need no stack: a store there
// could alias the loads of the counter's data in a process whose stack lies at such an offset.
inline uint64_t readNormalIn(uint32_t unit) {
  const nZORAK100::tCPUCycleCounter& normal = nZORAK100::tCycleCounterAccess::normal();
  uint64_t cycles = nZORAK100::nOs::readTimeStampCounter();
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
