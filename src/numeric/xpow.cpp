// Integer power in wrapping 32-bit arithmetic.
#include <zoraku/numeric.h>

namespace nZORAK100 {

i32 xpow(i32 base, i32 exponent) {
  // A negative exponent answers 1 for -1 and 0 below it, whatever the base.
  if (exponent < 0) return exponent == -1 ? 1 : 0;
  // Squaring modulo 2^32 gives the same product as repeated multiplication, in log time.
  uint32_t result = 1;
  uint32_t factor = static_cast<uint32_t>(base);
  for (uint32_t rest = static_cast<uint32_t>(exponent); rest != 0; rest >>= 1) {
    if (rest & 1u) result *= factor;
    factor *= factor;
  }
  return static_cast<i32>(result);
}

}  // namespace nZORAK100
