// The cycle counter's arithmetic made at calibration: the factor table, the plan of the chains
// and the lookup's tables; and the single paths, reachable one by one for tests. The
// dispatch, the counter's operations and its reading functions are in cycle_counter.cpp.
#include "timing/cycle_conversion.h"

#include "timing/conversion_chains.h"

namespace nZORAK100 {
namespace nTimingDetail {
namespace {

// Entry i is the divisor of factor i: 10^(12-i).
const uint64_t kFactorDivisor[kFactorCount] = {1000000000000ull,
                                               100000000000ull,
                                               10000000000ull,
                                               1000000000ull,
                                               100000000ull,
                                               10000000ull,
                                               1000000ull,
                                               100000ull,
                                               10000ull,
                                               1000ull,
                                               100ull,
                                               10ull,
                                               1ull};

// A chain on any table and unit: the plain walk where the chain does not apply.
template <class tChain>
uint64_t chainOrPlain(const u32* factors, tStoredPlan plan, uint64_t cycles, uint32_t unit) {
  if (plan.kind() != tConversionPlan::kChain || unit > kSecondsUnit) {
    return fromCyclesPlain(factors, cycles, unit);
  }
  return chainByUnit<tChain>(factors, plan, cycles, unit);
}

#if defined(ZORAKU_HAS_FRACTION_CHAIN)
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

uint64_t fromCyclesReciprocal(const u32 factors[kFactorCount], tStoredPlan plan, uint64_t cycles,
                              uint32_t unit) {
  return chainOrPlain<tReciprocalChain>(factors, plan, cycles, unit);
}

#if defined(ZORAKU_HAS_FRACTION_CHAIN)
uint64_t fromCyclesFraction(const u32 factors[kFactorCount], tStoredPlan plan, uint64_t cycles,
                            uint32_t unit) {
  return chainOrPlain<tFractionChain>(factors, plan, cycles, unit);
}
#endif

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

}  // namespace nTimingDetail
}  // namespace nZORAK100
