// The conversion plan (internal): the constants that the fast paths of convertFromCycles
// derive from a factor table, the target arithmetic that decides which of them exist, and how
// a counter keeps them.
#ifndef ZORAKU_SRC_TIMING_CONVERSION_PLAN_H
#define ZORAKU_SRC_TIMING_CONVERSION_PLAN_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <zoraku/types.h>

// The target's wide arithmetic, decided here once for every path:
//   - ZORAKU_HAS_FRACTION_CHAIN: 128-bit products (x86-64). The fraction chain exists, and
//     the lookup splits a count into seconds by one multiplication;
//   - ZORAKU_HAS_DIVL: i386 with GNU inline assembly. A 64-by-32-bit division is one divl
//     (the reciprocal chain's first division, the lookup's split);
//   - neither (the Microsoft-ABI build): 32-bit products and the runtime's 64-bit division.
#if defined(__SIZEOF_INT128__)
#define ZORAKU_HAS_FRACTION_CHAIN 1
#elif defined(__i386__) && defined(__GNUC__)
#define ZORAKU_HAS_DIVL 1
#endif

namespace nZORAK100 {
namespace nTimingDetail {

const int kFactorCount = 13;

const uint32_t kSecondsUnit = 4;
const uint32_t kMinutesUnit = 5;
const uint32_t kHoursUnit = 6;

// kDecimal[k] = 10^k.
const uint64_t kDecimal[14] = {
    1ull,           10ull,           100ull,           1000ull,          10000ull,
    100000ull,      1000000ull,      10000000ull,      100000000ull,     1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull};

#if defined(ZORAKU_HAS_FRACTION_CHAIN)
typedef unsigned __int128 tWide;

inline uint64_t multiplyHigh(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<tWide>(a) * b) >> 64);
}
#endif

struct tCounterLookup;  // conversion_lookup.h

// Constants of the fast paths, derived from one factor table (preparePlan).
struct tConversionPlan {
  enum tKind : uint32_t { kPlain = 0, kChain = 1 };
  uint32_t kind;
  uint32_t lowestFactor;  // index of the lowest nonzero factor
  // Reciprocal chain: min(floor(2^32 / f), 2^32 - 1) per factor.
  uint32_t reciprocal[kFactorCount];
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
  struct tFractionStep {
    uint64_t ratio;        // ceil(f_i / f_(i-1) * 2^60), above the lowest factor
    uint64_t inverseHigh;  // ceil(2^128 / f_i), f_i >= 2
    uint64_t inverseLow;
    uint64_t threshold60;  // ceil(2^60 / f_i)
    uint64_t threshold64;  // ceil(2^64 / f_i); all ones for f_i = 1
  };
  tFractionStep fraction[kFactorCount];
#endif
  // The lookup: in use when not null (attached and the frequency in its range); its storage.
  const tCounterLookup* lookup;
  tCounterLookup* lookupStorage;
};

// A plan read where it lies, one field at a time. A counter keeps its plan in the bytes after
// its documented fields, which the public layout (and the ABI baseline) fixes as an array of
// bytes: the calibration copies a tConversionPlan in, and the conversions read it back here.
// Each read copies the field's bytes, which compiles to one load, so the bytes are never
// looked at as an object of another type. A plan of one's own reads the same way (tests).
class tStoredPlan {
 public:
  explicit tStoredPlan(const unsigned char* bytes) : bytes_(bytes) {}
  // Implicit, so that a plan of one's own goes wherever a stored one does.
  tStoredPlan(const tConversionPlan& plan)
      : bytes_(static_cast<const unsigned char*>(static_cast<const void*>(&plan))) {}

  uint32_t kind() const { return load<uint32_t>(bytes_ + offsetof(tConversionPlan, kind)); }
  uint32_t lowestFactor() const {
    return load<uint32_t>(bytes_ + offsetof(tConversionPlan, lowestFactor));
  }
  // The reciprocal chain's constants.
  class tReciprocals {
   public:
    explicit tReciprocals(const unsigned char* bytes) : bytes_(bytes) {}
    uint32_t operator[](int i) const { return load<uint32_t>(bytes_ + i * kIndexStride<uint32_t>); }

   private:
    const unsigned char* bytes_;
  };
  tReciprocals reciprocals() const {
    return tReciprocals(bytes_ + offsetof(tConversionPlan, reciprocal));
  }
#if defined(ZORAKU_HAS_FRACTION_CHAIN)
  // The fraction chain's constants of factor i.
  class tStep {
   public:
    explicit tStep(const unsigned char* bytes) : bytes_(bytes) {}
    uint64_t ratio() const { return field(offsetof(tConversionPlan::tFractionStep, ratio)); }
    uint64_t inverseHigh() const {
      return field(offsetof(tConversionPlan::tFractionStep, inverseHigh));
    }
    uint64_t inverseLow() const {
      return field(offsetof(tConversionPlan::tFractionStep, inverseLow));
    }
    uint64_t threshold60() const {
      return field(offsetof(tConversionPlan::tFractionStep, threshold60));
    }
    uint64_t threshold64() const {
      return field(offsetof(tConversionPlan::tFractionStep, threshold64));
    }

   private:
    uint64_t field(size_t offset) const { return tStoredPlan::load<uint64_t>(bytes_ + offset); }
    const unsigned char* bytes_;
  };
  // The array of them.
  class tSteps {
   public:
    explicit tSteps(const unsigned char* bytes) : bytes_(bytes) {}
    tStep operator[](int i) const {
      return tStep(bytes_ + i * kIndexStride<tConversionPlan::tFractionStep>);
    }
    // The array from factor i up.
    tSteps from(int i) const {
      return tSteps(bytes_ + i * kIndexStride<tConversionPlan::tFractionStep>);
    }

   private:
    const unsigned char* bytes_;
  };
  tSteps steps() const { return tSteps(bytes_ + offsetof(tConversionPlan, fraction)); }
#endif
  const tCounterLookup* lookup() const {
    return load<const tCounterLookup*>(bytes_ + offsetof(tConversionPlan, lookup));
  }
  tCounterLookup* lookupStorage() const {
    return load<tCounterLookup*>(bytes_ + offsetof(tConversionPlan, lookupStorage));
  }

 private:
  // The size of an array's element as a signed number: with an int index the offset then
  // stays signed arithmetic, which the compiler folds into the addressing as it does for an
  // array's own index.
  template <class T>
  static constexpr ptrdiff_t kIndexStride = static_cast<ptrdiff_t>(sizeof(T));

  template <class T>
  static T load(const unsigned char* at) {
    T value;
    memcpy(&value, at, sizeof value);
    return value;
  }

  const unsigned char* bytes_;
};

// Factor i = (frequency + p/2) / p with p = 10^(12-i), kept to 32 bits.
void fillFactors(uint64_t frequency, u32 factors[kFactorCount]);

// Derives the plan from a filled table (without a lookup).
void preparePlan(const u32 factors[kFactorCount], tConversionPlan& plan);

}  // namespace nTimingDetail
}  // namespace nZORAK100

#endif
