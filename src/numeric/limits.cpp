// Limits of double and u64, and the classification of doubles.
#include <zoraku/numeric.h>

#include <string.h>

namespace nZORAK100 {
namespace {

inline double fromBits(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

double numeric_limits<double>::min() { return fromBits(0x0010000000000000ull); }
double numeric_limits<double>::max() { return fromBits(0x7FEFFFFFFFFFFFFFull); }
double numeric_limits<double>::epsilon() { return fromBits(0x3CB0000000000000ull); }
double numeric_limits<double>::round_error() { return fromBits(0x3FE0000000000000ull); }
double numeric_limits<double>::denorm_min() { return fromBits(0x0000000000000001ull); }
double numeric_limits<double>::infinity() { return fromBits(0x7FF0000000000000ull); }
double numeric_limits<double>::quiet_NaN() { return fromBits(0x7FF8000000000000ull); }
double numeric_limits<double>::signaling_NaN() { return fromBits(0x7FF4000000000000ull); }

u64 numeric_limits<u64>::min() { return 0; }
u64 numeric_limits<u64>::max() { return ~uint64_t(0); }
u64 numeric_limits<u64>::epsilon() { return 0; }
u64 numeric_limits<u64>::round_error() { return 0; }
u64 numeric_limits<u64>::denorm_min() { return 0; }
u64 numeric_limits<u64>::infinity() { return 0; }
u64 numeric_limits<u64>::quiet_NaN() { return 0; }
u64 numeric_limits<u64>::signaling_NaN() { return 0; }

const double nF64E::f64e::kEpsilon = 1e-7;

int isInf(double value) { return __builtin_isfinite(value) ? 0 : 1; }
int isNan(double value) { return __builtin_isnan(value) ? 1 : 0; }

// The lower-case names are aliases of the same code, so each pair has one address. The
// targets are the mangled names of the two definitions above, in the build's C++ ABI.
// GCC wants the aliases to repeat the nothrow it infers for their targets; clang reads
// nothrow as a throw guarantee that must match the header's declaration, so it gets none.
#if defined(__clang__)
#define ZORAKU_ALIAS_OF(target) __attribute__((alias(target)))
#else
#define ZORAKU_ALIAS_OF(target) __attribute__((nothrow, alias(target)))
#endif
#if defined(_MSC_VER)
int(isinf)(double value) ZORAKU_ALIAS_OF("?isInf@nZORAK100@@YAHN@Z");
int(isnan)(double value) ZORAKU_ALIAS_OF("?isNan@nZORAK100@@YAHN@Z");
#else
int(isinf)(double value) ZORAKU_ALIAS_OF("_ZN9nZORAK1005isInfEd");
int(isnan)(double value) ZORAKU_ALIAS_OF("_ZN9nZORAK1005isNanEd");
#endif
#undef ZORAKU_ALIAS_OF

}  // namespace nZORAK100
