/*
 * Checks xpow against a table of fixed results and against plain repeated multiplication modulo
 * 2^32. The random part stays with exponents from 0 to 1999, so negative exponents are covered by
 * the table alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include <zoraku/numeric.h>

namespace {

// Repeated multiplication modulo 2^32.
int32_t referencePower(int32_t base, int32_t exponent) {
  // Unsigned, because overflow of a signed product is undefined. An exponent of zero or less skips
  // the loop and gives 1.
  uint32_t result = 1;
  for (int32_t i = 0; i < exponent; ++i) result *= static_cast<uint32_t>(base);
  return static_cast<int32_t>(result);
}

}  // namespace

TEST(XpowTest, DocumentedPowers) {
  struct tCase {
    int32_t base, exponent, value;
  };
  const int32_t kMin = -2147483647 - 1;
  // 10^10 less 2 * 2^32 is 1410065408.
  const tCase cases[] = {
      {-2, 3, -8},          {5, 0, 1},           {0, 0, 1},
      {2, 31, kMin},        {2, 32, 0},          {2, -1, 1},
      {1, -2, 0},           {0, -1, 1},          {7, kMin, 0},
      {-1, 2147483647, -1}, {-1, 2147483646, 1}, {10, 9, 1000000000},
      {10, 10, 1410065408}, {0, 5, 0},           {1, 2147483647, 1},
  };
  for (const tCase& c : cases) {
    EXPECT_EQ(c.value, nZORAK100::xpow(c.base, c.exponent)) << c.base << "^" << c.exponent;
  }
}

TEST(XpowTest, PositiveExponentsWrapLikeRepeatedMultiplication) {
  std::mt19937 random(11);
  for (int i = 0; i < 5000; ++i) {
    const int32_t base = static_cast<int32_t>(random());
    const int32_t exponent = static_cast<int32_t>(random() % 2000);
    ASSERT_EQ(referencePower(base, exponent), nZORAK100::xpow(base, exponent))
        << base << "^" << exponent;
  }
  // A large exponent by squaring agrees with the product split in two.
  const int32_t half = referencePower(3, 1 << 20);
  // 3^(2^21) is the square of 3^(2^20), which halves the steps of the slow loop.
  EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(half) * static_cast<uint32_t>(half)),
            nZORAK100::xpow(3, 1 << 21));
}
