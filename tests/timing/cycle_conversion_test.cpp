// The cycle counter's arithmetic, white-box: the factor fill, and every conversion path held
// against a plain reference of the digit algorithm over many frequencies and counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <zoraku/timing.h>

#include "timing/cycle_conversion.h"
#include "timing/cycle_counter_access.h"

namespace {

using nZORAK100::tCPUCycleCounter;
using nZORAK100::tTimerTimeUnit;
using nZORAK100::nTimingDetail::fromCycles;
using nZORAK100::nTimingDetail::fromCyclesLookup;
using nZORAK100::nTimingDetail::fromCyclesPlain;
using nZORAK100::nTimingDetail::fromCyclesReciprocal;
using nZORAK100::nTimingDetail::tConversionPlan;
using nZORAK100::nTimingDetail::tCounterLookup;
using nZORAK100::nTimingDetail::tCycleCounterAccess;
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
using nZORAK100::nTimingDetail::fromCyclesFraction;
#endif

const uint32_t kUnitsChecked = 8;  // picoseconds .. hours, and one value beyond

uint64_t power10(int k) {
  uint64_t p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

// The documented algorithm, written as plainly as it reads, in a chosen width (32 or 64
// bits): the reference every faster path must match.
struct tReference {
  uint32_t f[13];

  explicit tReference(const nZORAK100::u32 (&table)[13]) {
    for (int i = 0; i < 13; ++i) f[i] = table[i];
  }

  explicit tReference(uint64_t frequency) {
    for (int i = 0; i < 13; ++i) {
      uint64_t p = power10(12 - i);
#if defined(__SIZEOF_INT128__)
      f[i] = static_cast<uint32_t>((static_cast<unsigned __int128>(frequency) + p / 2) / p);
#else
      f[i] = static_cast<uint32_t>(frequency / p + (p > 1 && frequency % p >= p / 2 ? 1 : 0));
#endif
    }
  }

  // Factor of a digit index; beyond the table the per-second factor times a power of ten.
  uint64_t factor(uint32_t i, uint64_t mask) const {
    if (i <= 12) return f[i];
    uint64_t value = f[12];
    for (uint32_t k = 12; k < i; ++k) value = (value * 10) & mask;
    return value;
  }

  uint64_t toCycles(uint64_t value, uint32_t unit, uint64_t mask) const {
    if (value == 0) return 0;
    if (unit > 6) return 1;
    uint64_t sum = 0;
    if (unit == 5 || unit == 6) {
      sum = (value * (unit == 5 ? 60 : 3600) & mask) * f[12] & mask;
    } else {
      uint32_t k = 0;
      for (uint64_t v = value; v != 0; v /= 10, ++k) {
        uint64_t d = v % 10;
        uint32_t i = 3 * unit + k;
        if (d == 0) continue;
        sum = (sum + factor(i, mask) * d) & mask;
        if (i <= 12 && f[i] == 0 && i < 11) sum = (sum + f[i + 1]) & mask;
      }
    }
    return sum == 0 ? 1 : sum;
  }

  uint64_t fromCycles(uint64_t c, uint32_t unit, uint64_t mask) const {
    if (unit > 6) return c != 0 ? 1 : 0;
    if (unit == 5 || unit == 6) {
      if (c == 0) return 0;
      if (f[12] == 0) return 1;
      uint64_t perUnit = uint64_t(f[12]) * (unit == 5 ? 60 : 3600);
      return (c / perUnit + (c % perUnit != 0 ? 1 : 0)) & mask;
    }
    int start = 3 * static_cast<int>(unit);
    int top = -1;
    for (int i = start; i <= 12 && f[i] <= c; ++i) top = i;
    if (top < 0) return c != 0 ? 1 : 0;
    uint64_t result = 0, remainder = c;
    for (int i = top; i >= start; --i) {
      result = result * 10 & mask;
      if (remainder != 0) {
        if (f[i] != 0) {
          result = (result + remainder / f[i]) & mask;
          remainder %= f[i];
        } else {
          result = (result + 10) & mask;
          remainder = 0;
        }
      }
    }
    if (remainder != 0) result = (result + 1) & mask;
    return result;
  }
};

const uint64_t kMask32 = 0xFFFFFFFFull;
const uint64_t kMask64 = ~0ull;

// Frequencies from 0 to beyond 2^32: small ones, real-looking ones, round ones, ones on the
// half-way points of the rounding, and ones whose 32-bit factors wrap.
std::vector<uint64_t> frequencies() {
  std::vector<uint64_t> list;
  for (uint64_t f = 0; f <= 120; ++f) list.push_back(f);
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 500; ++i) list.push_back(random() % 4294967296ull);
  for (int i = 0; i < 300; ++i) list.push_back(1000000000ull + random() % 3500000000ull);
  for (int k = 2; k <= 12; ++k) {
    uint64_t p = power10(k);
    for (uint64_t m : {1ull, 2ull, 3ull, 7ull, 24ull, 429ull}) {
      uint64_t base = m * p;
      list.push_back(base);
      list.push_back(base + p / 2);  // a factor's half-way point
      list.push_back(base + p / 2 - 1);
      list.push_back(base - 1);
    }
  }
  for (uint64_t f : {2500000000ull, 2394000000ull, 3000000000ull, 10000000ull, 1000000000ull,
                     2445409896ull, 4294967295ull, 4294967296ull, 4294967297ull}) {
    list.push_back(f);
  }
  for (int i = 0; i < 150; ++i) list.push_back(4294967296ull + random() % (1ull << 40));
  for (int i = 0; i < 40; ++i) list.push_back(random());
  list.push_back(~0ull);
  list.push_back(~0ull - 400000000000ull);
  return list;
}

// Counts that reach every branch: random widths, small counts, multiples of single factors,
// greedy boundaries of several factors (where a digit may become 10 or more), round counts.
std::vector<uint64_t> countsFor(const tReference& reference, std::mt19937_64& random) {
  std::vector<uint64_t> list = {0, 1, 2, 9, 10, 4294967295ull, 4294967296ull, ~0ull};
  for (int i = 0; i < 20; ++i) list.push_back(random());
  for (int i = 0; i < 20; ++i) list.push_back(random() % 4294967296ull);
  for (int i = 0; i < 20; ++i) list.push_back(random() % 1000);
  for (int i = 0; i < 40; ++i) {
    uint64_t f = reference.f[random() % 13];
    uint64_t c = f * (random() % 17);
    list.push_back(c);
    list.push_back(c + 1);
    list.push_back(c - 1);
  }
  for (int i = 0; i < 50; ++i) {
    uint64_t c = 0;
    for (int k = 12; k >= 0; --k) {
      if (random() % 2) c += uint64_t(reference.f[k]) * (random() % 12);
    }
    if (random() % 4 == 0) c += uint64_t(reference.f[12]) * (random() % 100000000ull);
    list.push_back(c);
    list.push_back(c + 1);
    list.push_back(c - 1);
  }
  for (int k = 0; k <= 19; ++k) {
    list.push_back(power10(k));
    list.push_back(power10(k) - 1);
  }
  return list;
}

TEST(FactorFill, RoundsHalfUpPerDecade) {
  struct {
    uint64_t frequency;
    int index;
    uint32_t factor;
  } cases[] = {
      {3000000000ull, 0, 0},
      {3000000000ull, 2, 0},
      {3000000000ull, 3, 3},
      {3000000000ull, 4, 30},
      {3000000000ull, 9, 3000000},
      {3000000000ull, 12, 3000000000u},
      {2500000000ull, 3, 3},
      {2500000000ull, 4, 25},
      {2394000000ull, 3, 2},
      {2394000000ull, 5, 239},
      {0, 12, 0},
      {1, 12, 1},
      {5, 11, 1},
      {4, 11, 0},
      // Near 2^64 the sum frequency + p/2 would overflow; the fill still rounds correctly.
      {~0ull, 0, static_cast<uint32_t>(18446744ull)},
      {~0ull, 12, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    nZORAK100::u32 factors[13];
    nZORAK100::nTimingDetail::fillFactors(c.frequency, factors);
    EXPECT_EQ(c.factor, factors[c.index]) << "frequency " << c.frequency << " index " << c.index;
  }
  nZORAK100::u32 zero[13];
  nZORAK100::nTimingDetail::fillFactors(0, zero);
  for (nZORAK100::u32 f : zero) EXPECT_EQ(0u, f);
}

TEST(FactorFill, MatchesTheReferenceEverywhere) {
  for (uint64_t frequency : frequencies()) {
    nZORAK100::u32 factors[13];
    nZORAK100::nTimingDetail::fillFactors(frequency, factors);
    tReference reference(frequency);
    for (int i = 0; i < 13; ++i) ASSERT_EQ(reference.f[i], factors[i]) << frequency << " " << i;
  }
}

// Every real frequency (below 2^32, not 0) must take the fast paths; a frequency whose factors
// wrap takes the plain loop. Without this, the differential test could pass on plain == plain.
TEST(ConversionPlan, FastPathsCoverEveryFrequencyBelow2To32) {
  std::mt19937_64 random(7);
  nZORAK100::u32 factors[13];
  tConversionPlan plan;
  for (int i = 0; i < 200000; ++i) {
    uint64_t frequency = 1 + random() % 4294967295ull;
    if (i < 1000) frequency = static_cast<uint64_t>(i) + 1;
    nZORAK100::nTimingDetail::fillFactors(frequency, factors);
    nZORAK100::nTimingDetail::preparePlan(factors, plan);
    ASSERT_EQ(tConversionPlan::kChain, plan.kind) << frequency;
  }
  nZORAK100::nTimingDetail::fillFactors(0, factors);
  nZORAK100::nTimingDetail::preparePlan(factors, plan);
  EXPECT_EQ(tConversionPlan::kPlain, plan.kind);
  int plain = 0;
  for (int i = 0; i < 1000; ++i) {
    nZORAK100::nTimingDetail::fillFactors(4294967296ull + random() % (1ull << 40), factors);
    nZORAK100::nTimingDetail::preparePlan(factors, plan);
    plain += plan.kind == tConversionPlan::kPlain ? 1 : 0;
  }
  EXPECT_GT(plain, 500);
}

// The differential test: for every frequency, count, unit and width, each path and the
// counter's own operations give what the plain algorithm gives.
TEST(Conversions, EveryPathMatchesThePlainAlgorithm) {
  std::mt19937_64 random(424242);
  tCycleCounterAccess::tTestCounter counter(0);
  long compared = 0;
  long looked_up = 0;
  for (uint64_t frequency : frequencies()) {
    tCycleCounterAccess::retune(counter.get(), frequency);
    const tCPUCycleCounter& c = *counter;
    const nZORAK100::u32* factors = tCycleCounterAccess::factors(c);
    nZORAK100::nTimingDetail::tStoredPlan plan = tCycleCounterAccess::plan(c);
    tReference reference(frequency);
    for (uint64_t count : countsFor(reference, random)) {
      for (uint32_t u = 0; u < kUnitsChecked; ++u) {
        tTimerTimeUnit unit = static_cast<tTimerTimeUnit>(u);
        uint64_t expected = reference.fromCycles(count, u, kMask64);
        ASSERT_EQ(expected, c.convertFromCycles(nZORAK100::u64(count), unit))
            << "from, 64-bit: frequency " << frequency << " count " << count << " unit " << u;
        if (u <= 4) {
          ASSERT_EQ(expected, fromCyclesPlain(factors, count, u)) << frequency << " " << count;
          ASSERT_EQ(expected, fromCyclesReciprocal(factors, plan, count, u))
              << "reciprocal: frequency " << frequency << " count " << count << " unit " << u;
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
          ASSERT_EQ(expected, fromCyclesFraction(factors, plan, count, u))
              << "fraction: frequency " << frequency << " count " << count << " unit " << u;
#endif
          uint64_t looked = 0;
          if (plan.lookup() != nullptr && u >= 1 && u <= 3 &&
              fromCyclesLookup(*plan.lookup(), count, u, looked)) {
            ASSERT_EQ(expected, looked)
                << "lookup: frequency " << frequency << " count " << count << " unit " << u;
            ++looked_up;
          }
        }
        uint32_t count32 = static_cast<uint32_t>(count);
        ASSERT_EQ(reference.fromCycles(count32, u, kMask32),
                  c.convertFromCycles(nZORAK100::u32(count32), unit))
            << "from, 32-bit: frequency " << frequency << " count " << count32 << " unit " << u;
        ASSERT_EQ(reference.toCycles(count, u, kMask64),
                  c.convertToCycles(nZORAK100::u64(count), unit))
            << "to, 64-bit: frequency " << frequency << " value " << count << " unit " << u;
        ASSERT_EQ(reference.toCycles(count32, u, kMask32),
                  c.convertToCycles(nZORAK100::u32(count32), unit))
            << "to, 32-bit: frequency " << frequency << " value " << count32 << " unit " << u;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 1000000);
  EXPECT_GT(looked_up, 100000);
}

// The lookup at the edges where its proof is tight: for each group entry, counts at its base
// and at its limit (one below, at, one above), in several whole seconds, and around every
// entry of the low table. Every answer matches the plain algorithm, and it answers for all
// but a small part of them (what it declines, the chains do).
TEST(Conversions, TheLookupIsExactAtEveryGroupEdge) {
  std::mt19937_64 random(5150);
  std::vector<uint64_t> list = {500000000ull,  999999999ull,  1000000000ull, 2394000000ull,
                                2500000000ull, 2595000000ull, 3000000000ull, 3999999999ull,
                                4294967295ull, 500000001ull,  2147483648ull};
  for (int i = 0; i < 40; ++i) list.push_back(500000000ull + random() % 3794967296ull);
  long answered = 0, asked = 0;
  for (uint64_t frequency : list) {
    nZORAK100::u32 factors[13];
    nZORAK100::nTimingDetail::fillFactors(frequency, factors);
    tConversionPlan plan;
    nZORAK100::nTimingDetail::preparePlan(factors, plan);
    static tCounterLookup lookup;
    ASSERT_TRUE(nZORAK100::nTimingDetail::prepareLookup(factors, lookup)) << frequency;
    tReference reference(factors);
    std::vector<uint64_t> rests;
    for (int g = 0; g < 2; ++g) {
      for (int a = 0; a < nZORAK100::nTimingDetail::kLookupGroupEntries; ++a) {
        const nZORAK100::nTimingDetail::tLookupEntry& e = lookup.group[g][a];
        if (e.limit == 0) continue;
        // Group 1 sits below a random digit group of group 0 (base of a random entry).
        uint64_t above = g == 0 ? 0 : lookup.group[0][random() % 1000].base;
        if (above == 0xFFFFFFFFu) above = 0;
        for (int64_t d : {-1, 0, 1}) {
          rests.push_back(above + e.base + d);
          rests.push_back(above + e.base + e.limit + d);
        }
      }
    }
    for (uint64_t x = 0; x < factors[6] + 2; ++x) rests.push_back(x);
    for (uint64_t rest : rests) {
      if (rest >= frequency) continue;
      uint64_t seconds = random() % 3 == 0 ? 0 : random() % (~0ull / frequency);
      uint64_t count = seconds * frequency + rest;
      // A count of 2^32 seconds or more may be declined on 32-bit x86 (one division there).
      bool counted = (count >> 32) < frequency;
      for (uint32_t u = 1; u <= 3; ++u) {
        uint64_t result = 0;
        asked += counted ? 1 : 0;
        if (!fromCyclesLookup(lookup, count, u, result)) continue;
        answered += counted ? 1 : 0;
        ASSERT_EQ(reference.fromCycles(count, u, kMask64), result)
            << "frequency " << frequency << " count " << count << " unit " << u;
      }
    }
  }
  EXPECT_GT(answered, asked * 95 / 100);
}

// Counts as a running counter gives them (its frequency times up to years, plus anything):
// the lookup answers nearly all of them, so the fast path is the one measured.
TEST(Conversions, TheLookupAnswersTheCountsOfARunningCounter) {
  std::mt19937_64 random(31337);
  long answered = 0, asked = 0;
  static tCounterLookup lookup;
  for (int f = 0; f < 300; ++f) {
    uint64_t frequency = 500000000ull + random() % 3794967296ull;
    nZORAK100::u32 factors[13];
    nZORAK100::nTimingDetail::fillFactors(frequency, factors);
    ASSERT_TRUE(nZORAK100::nTimingDetail::prepareLookup(factors, lookup)) << frequency;
    tReference reference(factors);
    for (int i = 0; i < 2000; ++i) {
      uint64_t count =
          i % 2 ? random() : frequency * (random() % 100000000ull) + random() % frequency;
      bool counted = (count >> 32) < frequency;  // as above
      for (uint32_t u = 1; u <= 3; ++u) {
        uint64_t result = 0;
        asked += counted ? 1 : 0;
        if (!fromCyclesLookup(lookup, count, u, result)) continue;
        answered += counted ? 1 : 0;
        ASSERT_EQ(reference.fromCycles(count, u, kMask64), result) << frequency << " " << count;
      }
    }
  }
  EXPECT_GT(asked, 1000000);
  EXPECT_GT(answered, asked - asked / 1000);
}

// Frequencies outside the lookup's range (and tables no frequency makes) leave it unused.
TEST(Conversions, TheLookupRefusesFrequenciesOutsideItsRange) {
  static tCounterLookup lookup;
  for (uint64_t frequency : {0ull, 1ull, 10000000ull, 499999999ull, 4294967296ull, ~0ull}) {
    nZORAK100::u32 factors[13];
    nZORAK100::nTimingDetail::fillFactors(frequency, factors);
    EXPECT_FALSE(nZORAK100::nTimingDetail::prepareLookup(factors, lookup)) << frequency;
  }
  const nZORAK100::u32 unshaped[13] = {
      0, 0, 0, 3, 30, 300, 3000, 30000, 300000, 3000000, 30000000, 300000000, 2999999999u - 100};
  EXPECT_FALSE(nZORAK100::nTimingDetail::prepareLookup(unshaped, lookup));
  tCycleCounterAccess::tTestCounter counter(0);
  tCycleCounterAccess::retune(counter.get(), 10000000ull);
  EXPECT_EQ(nullptr, tCycleCounterAccess::plan(*counter).lookup());
  tCycleCounterAccess::retune(counter.get(), 3000000000ull);
  EXPECT_NE(nullptr, tCycleCounterAccess::plan(*counter).lookup());
  tCycleCounterAccess::tTestCounter safer(1);
  tCycleCounterAccess::retune(safer.get(), 3000000000ull);
  EXPECT_EQ(nullptr, tCycleCounterAccess::plan(*safer).lookup());
}

// The module's normal counter reads through the lookup whenever its frequency allows.
TEST(Conversions, TheNormalCounterUsesTheLookupInItsRange) {
  const tCPUCycleCounter& normal = tCycleCounterAccess::normal();
  uint64_t frequency = normal.getFrequency();
  bool inRange = frequency >= 500000000ull && frequency < 4294967296ull;
  EXPECT_EQ(inRange, tCycleCounterAccess::plan(normal).lookup() != nullptr) << frequency;
}

// Whole seconds and the rest: the split in use and the portable one against a division,
// near every multiple of the frequency and up to 2^64 - 1.
TEST(Conversions, SecondsSplitLikeADivision) {
  std::mt19937_64 random(2718);
  static tCounterLookup lookup;
  for (int f = 0; f < 200; ++f) {
    uint64_t frequency = f == 0   ? 4294967295ull
                         : f == 1 ? 500000000ull
                         : f == 2 ? 2147483648ull
                                  : 500000000ull + random() % 3794967296ull;
    nZORAK100::u32 factors[13];
    nZORAK100::nTimingDetail::fillFactors(frequency, factors);
    ASSERT_TRUE(nZORAK100::nTimingDetail::prepareLookup(factors, lookup));
    for (int i = 0; i < 2000; ++i) {
      uint64_t count = random();
      if (i % 4 == 1) count = (count / frequency) * frequency + (i % 8 == 1 ? 0 : frequency - 1);
      if (i % 4 == 2) count = random() % (frequency * 4);
      if (i == 3) count = ~0ull;
      uint64_t seconds = 0;
      uint32_t rest = 0;
      ASSERT_TRUE(nZORAK100::nTimingDetail::splitSecondsPortable(lookup, count, seconds, rest));
      ASSERT_EQ(count / frequency, seconds) << frequency << " " << count;
      ASSERT_EQ(count % frequency, rest) << frequency << " " << count;
      if (nZORAK100::nTimingDetail::splitSeconds(lookup, count, seconds, rest)) {
        ASSERT_EQ(count / frequency, seconds) << frequency << " " << count;
        ASSERT_EQ(count % frequency, rest) << frequency << " " << count;
      } else {
        ASSERT_GE(count >> 32, frequency) << "only a quotient beyond 32 bits may be declined";
      }
    }
  }
}

// Tables that no frequency below 2^32 makes (a neighbour ratio of 16 or below 5, a zero
// between nonzero factors, a decrease) must take the plain loop, and every path still agrees.
TEST(Conversions, UnshapedTablesTakeThePlainLoop) {
  const nZORAK100::u32 tables[][13] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 16, 256},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 15, 225, 3375},  // 15: still shaped
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 12, 48},
      {0, 0, 0, 0, 0, 0, 7, 0, 700, 7000, 70000, 700000, 7000000},
      {0, 0, 0, 3, 30, 300, 3000, 30000, 300000, 3000000, 30000000, 300000000, 2},
  };
  const bool shaped[] = {false, true, false, false, false};
  std::mt19937_64 random(99);
  for (size_t t = 0; t < sizeof tables / sizeof tables[0]; ++t) {
    tConversionPlan plan;
    nZORAK100::nTimingDetail::preparePlan(tables[t], plan);
    EXPECT_EQ(shaped[t] ? tConversionPlan::kChain : tConversionPlan::kPlain, plan.kind) << t;
    tReference reference(tables[t]);
    for (uint64_t count : countsFor(reference, random)) {
      for (uint32_t u = 0; u <= 4; ++u) {
        uint64_t expected = reference.fromCycles(count, u, kMask64);
        ASSERT_EQ(expected, fromCycles(tables[t], plan, count, u)) << t << " " << count;
        ASSERT_EQ(expected, fromCyclesReciprocal(tables[t], plan, count, u)) << t << " " << count;
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
        ASSERT_EQ(expected, fromCyclesFraction(tables[t], plan, count, u)) << t << " " << count;
#endif
      }
    }
  }
}

// A uint64_t argument selects the 64-bit forms (a plain conversion would pick the 32-bit one).
TEST(Conversions, SixtyFourBitIntegersSelectTheSixtyFourBitForms) {
  tCycleCounterAccess::tTestCounter counter(0);
  tCycleCounterAccess::retune(counter.get(), 3000000000ull);
  uint64_t value = 9999;
  uint64_t cycles = 7500000000ull;
  EXPECT_EQ(29997000000ull, counter->convertToCycles(value, nZORAK100::kTimerTimeUnitMilliseconds));
  EXPECT_EQ(2500u, counter->convertFromCycles(cycles, nZORAK100::kTimerTimeUnitMilliseconds));
  unsigned long long wide = 4294967296ull;
  EXPECT_EQ(1432u, counter->convertFromCycles(wide, nZORAK100::kTimerTimeUnitMilliseconds));
  EXPECT_EQ(90000000u, counter->convertToCycles(30, nZORAK100::kTimerTimeUnitMilliseconds));
}

}  // namespace
