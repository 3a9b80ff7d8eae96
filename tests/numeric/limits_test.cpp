/*
 * Checks the library's limits for double and u64, its infinity and NaN tests, and an exported
 * epsilon constant. Doubles are compared mostly by their bits, through bitsOf and fromBits,
 * because a NaN compares unequal even to itself and its payload would otherwise go unseen. One
 * test also reads the floating-point exception flags, which are state of the running thread: they
 * must be cleared before the call under test and read before other floating-point work.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <zoraku/numeric.h>

namespace {

// memcpy takes the representation unchanged, with no numeric conversion: 1.0 gives
// 0x3FF0000000000000.
uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The inverse of bitsOf; it lets a table hold NaNs with a chosen sign and payload.
double fromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

typedef nZORAK100::numeric_limits<double> tDoubleLimits;
typedef nZORAK100::numeric_limits<nZORAK100::u64> tU64Limits;

}  // namespace

TEST(LimitsTest, DoubleLimitsHaveTheirBitPatterns) {
  struct tCase {
    const char* name;
    // A pointer rather than a value, so that each limit is called in the loop and reported under
    // its name.
    double (*limit)();
    uint64_t bits;
  };
  const tCase cases[] = {
    {"min", &(tDoubleLimits::min), 0x0010000000000000ull},
    {"max", &(tDoubleLimits::max), 0x7FEFFFFFFFFFFFFFull},
    {"epsilon", &tDoubleLimits::epsilon, 0x3CB0000000000000ull},
    {"round_error", &tDoubleLimits::round_error, 0x3FE0000000000000ull},
    {"denorm_min", &tDoubleLimits::denorm_min, 0x0000000000000001ull},
    {"infinity", &tDoubleLimits::infinity, 0x7FF0000000000000ull},
    {"quiet_NaN", &tDoubleLimits::quiet_NaN, 0x7FF8000000000000ull},
#if defined(__i386__)
    // A double returned on 32-bit x86 travels through the x87 stack, whose load sets the
    // quiet bit of a signalling NaN; the payload stays.
    {"signaling_NaN", &tDoubleLimits::signaling_NaN, 0x7FFC000000000000ull},
#else
    {"signaling_NaN", &tDoubleLimits::signaling_NaN, 0x7FF4000000000000ull},
#endif
  };
  for (const tCase& c : cases) {
    EXPECT_EQ(c.bits, bitsOf(c.limit())) << c.name << " is 0x" << std::hex << bitsOf(c.limit());
  }
  // The parentheses around the name keep a function-like macro called min or max, which some
  // platform headers define, from expanding here.
  EXPECT_GT((tDoubleLimits::min)(), 0.0);
  // 2^-1022 is the smallest normal double: exponent field 1 and an empty fraction. The smallest
  // denormal, 2^-1074, has only the lowest fraction bit set.
  EXPECT_EQ(std::ldexp(1.0, -1022), (tDoubleLimits::min)());
  EXPECT_EQ(std::ldexp(1.0, -1074), tDoubleLimits::denorm_min());
  // epsilon is the gap between 1 and the next double, 2^-52. Its exponent field 0x3CB is 971, and
  // 971 - 1023 = -52.
  EXPECT_EQ(1.0 + tDoubleLimits::epsilon(), std::nextafter(1.0, 2.0));
  EXPECT_TRUE(std::isnan(tDoubleLimits::signaling_NaN()));
}

// The signalling NaN as a caller receives it. On x86-64 it comes back in an SSE register,
// bit for bit, still signalling, and nothing is raised. On 32-bit x86 it comes back on the x87
// stack: the load there sets the quiet bit (the payload stays) and raises the invalid-operation
// flag in the caller's floating-point environment.
TEST(LimitsTest, TheSignallingNanAsTheCallerReceivesIt) {
  // Clears flags left by earlier code, so that an invalid flag seen below can only come from the
  // call in between.
  std::feclearexcept(FE_ALL_EXCEPT);
  const double value = tDoubleLimits::signaling_NaN();
  // Read at once and kept in a bool, before the comparisons could raise flags of their own.
  const bool invalid = std::fetestexcept(FE_INVALID) != 0;
  const uint64_t quietBit = 0x0008000000000000ull;
#if defined(__i386__)
  EXPECT_EQ(0x7FFC000000000000ull, bitsOf(value));
  EXPECT_EQ(0x7FF4000000000000ull, bitsOf(value) & ~quietBit) << "the payload stays";
  EXPECT_TRUE(invalid);
#else
  EXPECT_EQ(0x7FF4000000000000ull, bitsOf(value));
  EXPECT_EQ(0u, bitsOf(value) & quietBit) << "still signalling";
  EXPECT_FALSE(invalid);
#endif
  std::feclearexcept(FE_ALL_EXCEPT);
  // The result is dropped on purpose: just the effect of the call on the flags matters.
  tDoubleLimits::quiet_NaN();
  EXPECT_EQ(0, std::fetestexcept(FE_INVALID)) << "a quiet NaN raises nothing";
}

// For an unsigned type 0 is the true minimum. Infinity, the NaNs and the other floating-point
// notions have no integer counterpart, and this specialization answers 0 for them.
TEST(LimitsTest, U64LimitsAreAllZeroButMax) {
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, static_cast<uint64_t>((tU64Limits::max)()));
  nZORAK100::u64 (*const zeros[])() = {&(tU64Limits::min),        &tU64Limits::epsilon,
                                       &tU64Limits::round_error,  &tU64Limits::denorm_min,
                                       &tU64Limits::infinity,     &tU64Limits::quiet_NaN,
                                       &tU64Limits::signaling_NaN};
  for (auto limit : zeros) EXPECT_EQ(0u, static_cast<uint64_t>(limit()));
}

TEST(LimitsTest, ClassificationOfSpecialAndOrdinaryValues) {
  struct tCase {
    double value;
    // The exact result expected of isInf: 1 for both infinities and also for NaNs, 0 for finite
    // values. The sign does not show, so -infinity gives 1 and not -1.
    int notFinite;
    bool nan;
  };
  const double infinity = fromBits(0x7FF0000000000000ull);
  const tCase cases[] = {
      {infinity, 1, false},
      {-infinity, 1, false},
      {fromBits(0x7FF8000000000000ull), 1, true},
      {fromBits(0xFFF8000000000001ull), 1, true},  // negative NaN with a payload
      {fromBits(0x7FF4000000000000ull), 1, true},  // signalling NaN, passed in memory
      {(tDoubleLimits::max)(), 0, false},
      {-(tDoubleLimits::max)(), 0, false},
      {0.0, 0, false},
      {-0.0, 0, false},
      {tDoubleLimits::denorm_min(), 0, false},
      {1e-7, 0, false},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value 0x" << std::hex << bitsOf(c.value));
    EXPECT_EQ(c.notFinite, nZORAK100::isInf(c.value));
    EXPECT_EQ(c.notFinite, nZORAK100::isinf(c.value));
    // For isNan only zero or nonzero counts, whereas isInf above must return exactly 1.
    EXPECT_EQ(c.nan, nZORAK100::isNan(c.value) != 0);
    EXPECT_EQ(c.nan, nZORAK100::isnan(c.value) != 0);
  }
  EXPECT_EQ(1, nZORAK100::isInf(tDoubleLimits::infinity()));
  EXPECT_NE(0, nZORAK100::isNan(tDoubleLimits::quiet_NaN()));
  EXPECT_NE(0, nZORAK100::isNan(tDoubleLimits::signaling_NaN()));
  EXPECT_EQ(0, nZORAK100::isNan(tDoubleLimits::infinity()));
}

TEST(LimitsTest, LowerCaseNamesAreTheSameFunctions) {
  // The declared pointer type fixes the signature, so the test stops compiling if a function no
  // longer takes a double and returns int.
  int (*const isInf)(double) = &nZORAK100::isInf;
  int (*const isinf)(double) = &nZORAK100::isinf;
  int (*const isNan)(double) = &nZORAK100::isNan;
  int (*const isnan)(double) = &nZORAK100::isnan;
  EXPECT_EQ(reinterpret_cast<void*>(isInf), reinterpret_cast<void*>(isinf));
  EXPECT_EQ(reinterpret_cast<void*>(isNan), reinterpret_cast<void*>(isnan));
  // Shows that the addresses can differ; without this the two equalities above would also hold if
  // all four names shared one function.
  EXPECT_NE(reinterpret_cast<void*>(isInf), reinterpret_cast<void*>(isNan));
}

TEST(LimitsTest, EpsilonConstantIsExportedData) {
  // Taking the address requires the constant to exist as an object in the library, not merely as a
  // value known to the compiler.
  const double* epsilon = &nZORAK100::nF64E::f64e::kEpsilon;
  EXPECT_EQ(1e-7, *epsilon);
  // 1e-7 has no exact binary form, so the bits pin down which neighbouring double is stored.
  EXPECT_EQ(0x3E7AD7F29ABCAF48ull, bitsOf(*epsilon));
}
