// Integer/text conversion in any radix, string helpers, an integer power, numeric limits,
// floating-point classification and a seeded pseudo-random generator.
//
// Nothing here keeps state between calls (the random generator's state is per thread, see
// tRandom), allocates, fails or takes a status; every function may be called from any thread.
//
// Writing text. The writers take no buffer length: the caller gives room for the longest text
// of the value's width and radix, counting the terminating NUL:
//   itoa  (32-bit) 33 bytes in radix 2, 11 in radix 10     itoa  (u64) 65 in radix 2, 21 in 10
//   xitoa (32-bit) 35 bytes in radix 2                      xitoa (u64) 67 in radix 2, 19 in 16
//   paditoa        width + 1 bytes
// Each writes from the first byte of the buffer, ends the text with a NUL and returns a pointer
// to that NUL, so that more text can be appended there. Digits are "0"-"9" then upper-case
// "A"-"Z"; values are unsigned, there is never a sign. A radix outside 2..36 writes the empty
// text and returns the buffer itself.
//
// Reading text. xatoul, xatol and xatou64 skip white space (space, \t, \n, \v, \f, \r), then
// read decimal digits, or hexadecimal ones after a lower-case "0x". A decimal number followed
// by "#" names the radix of the digits after it ("2#101" is 5, "36#Z" is 35), which is the
// text xitoa writes. Digits are "0"-"9", "a"-"z" and "A"-"Z" as far as the radix allows;
// reading stops quietly at the first character that is not one, overflow wraps around, and a
// text without digits (or a null text) reads as 0. There is no sign, except xatol's minus.
//
// Width of the pairs. itoa and xitoa exist for u32 and for u64. Any other built-in integer
// argument goes to the form of its own width through the inline templates below, so that a
// uint64_t reaches the u64 form on every target (a plain conversion would pick the 32-bit one)
// and an int literal stays unambiguous.
#ifndef ZORAKU_NUMERIC_H
#define ZORAKU_NUMERIC_H

// The C library's isinf/isnan may be macros (they are in some C runtimes' math.h); they must
// not rewrite the calls nZORAK100::isinf(x) and nZORAK100::isnan(x).
#include <math.h>
#undef isinf
#undef isnan

#include <taviru/language.h>

#include <zoraku/export.h>
#include <zoraku/types.h>

namespace nZORAK100 {

// ---- Integer to text ------------------------------------------------------------------------

// The digits of value, at least one ("0" for 0), no leading zeros.
ZORAKU_API char* itoa(char* buffer, u32 value, unsigned int radix);
ZORAKU_API char* itoa(char* buffer, u64 value, unsigned int radix);

// Exactly width digits: zero-padded on the left, or only the width least significant digits of
// a longer text. A width of 0 writes the empty text.
ZORAKU_API char* paditoa(char* buffer, u32 value, u32 width, unsigned int radix);

// The digits of itoa after a prefix that names the radix: "0x" for 16, none for 10, otherwise
// the radix in decimal and "#" (5 in radix 2 is "2#101").
ZORAKU_API char* xitoa(char* buffer, u32 value, unsigned int radix);
ZORAKU_API char* xitoa(char* buffer, u64 value, unsigned int radix);

namespace nNumericDetail {
// Built-in integers other than u32 itself, by the width of the value they carry.
template <typename T>
using tOtherInteger = typename nTAVIRU100::nLanguage::tEnableIf<
    nTAVIRU100::nLanguage::tIsIntegral<T>::value &&
    !nTAVIRU100::nLanguage::tIsSame<T, u32>::value>::type;
template <typename T>
using tWideForm = nTAVIRU100::nLanguage::tIntegralConstant<bool, (sizeof(T) > sizeof(u32))>;
}  // namespace nNumericDetail

template <typename T, typename = nNumericDetail::tOtherInteger<T>>
inline char* itoa(char* buffer, T value, unsigned int radix) {
  if (nNumericDetail::tWideForm<T>::value) {
    return itoa(buffer, u64(static_cast<uint64_t>(value)), radix);
  }
  return itoa(buffer, static_cast<u32>(value), radix);
}

template <typename T, typename = nNumericDetail::tOtherInteger<T>>
inline char* xitoa(char* buffer, T value, unsigned int radix) {
  if (nNumericDetail::tWideForm<T>::value) {
    return xitoa(buffer, u64(static_cast<uint64_t>(value)), radix);
  }
  return xitoa(buffer, static_cast<u32>(value), radix);
}

// ---- Text to integer and string helpers -----------------------------------------------------

// Reads an unsigned 32-bit number (see Reading text above). "0X1F" and "+5" read as 0, "0x10#5"
// as 16 (the radix form follows a decimal number only), "4294967301" as 5.
ZORAKU_API u32 xatoul(const char* text);

// As xatoul after an optional "-" (white space allowed before and after it), which negates the
// value in wrapping arithmetic. No range check: "4294967295" reads as -1.
ZORAKU_API i32 xatol(const char* text);

// As xatoul with 64-bit arithmetic throughout, the radix after "#" included.
ZORAKU_API u64 xatou64(const char* text);

// Copies the last count characters of source (all of it when shorter; null is the empty text)
// to destination, fills with NUL up to count bytes and writes one NUL more: destination needs
// count + 1 bytes. Returns destination + count.
ZORAKU_API char* xstrrncpy(char* destination, const char* source, unsigned int count);

// The first place where pattern stands in full in text, or null. A null or empty pattern
// answers text itself; a null text answers null. Call it qualified, nZORAK100::strstr: it is
// not the C library's.
ZORAKU_API char* strstr(const char* text, const char* pattern);

// base to the power exponent in wrapping 32-bit arithmetic (2^31 is -2147483648, 2^32 is 0).
// An exponent of 0 gives 1, of -1 gives 1, and any smaller one 0, whatever the base.
ZORAKU_API i32 xpow(i32 base, i32 exponent);

// ---- Numeric limits and floating-point classification ---------------------------------------

template <typename T>
class numeric_limits;

// The names in parentheses stay clear of min/max macros.
template <>
class ZORAKU_API numeric_limits<double> {
 public:
  static double(min)();          // 2^-1022, the smallest positive normal value
  static double(max)();          // the largest finite value
  static double epsilon();       // 2^-52
  static double round_error();   // 0.5
  static double denorm_min();    // 2^-1074
  static double infinity();      // positive infinity
  static double quiet_NaN();     // 0x7FF8000000000000
  static double signaling_NaN(); // 0x7FF4000000000000 (see docs/numeric.md on 32-bit x86)
};

template <>
class ZORAKU_API numeric_limits<u64> {
 public:
  static u64(min)();  // 0
  static u64(max)();  // 18446744073709551615
  // There is no epsilon, rounding error, subnormal, infinity or NaN of an integer: all 0.
  static u64 epsilon();
  static u64 round_error();
  static u64 denorm_min();
  static u64 infinity();
  static u64 quiet_NaN();
  static u64 signaling_NaN();
};

// 1 when value is not finite: the infinities and every NaN. isinf is the same function.
ZORAKU_API int isInf(double value);
ZORAKU_API int(isinf)(double value);

// Non-zero when value is a NaN, quiet or signalling. isnan is the same function.
ZORAKU_API int isNan(double value);
ZORAKU_API int(isnan)(double value);

namespace nF64E {
class ZORAKU_API f64e {
 public:
  static const double kEpsilon;  // 1e-7
};
}  // namespace nF64E

// ---- Pseudo-random generator ----------------------------------------------------------------

// Draws from one generator per thread, shared by every tRandom on that thread; an object keeps
// only the seed it last gave the generator. Constructing, copying, assigning and setSeed
// re-seed the calling thread's generator, which restarts that seed's sequence; operator()
// takes its next value, 0..MAX_RAND. The sequence for a seed is the one the Windows C
// runtime's srand/rand pair gives, on every target.
class ZORAKU_API tRandom {
 public:
  static const u32 MAX_RAND = 32767;

  tRandom();  // seed 1
  tRandom(u32 seed);
  tRandom(const tRandom& other);
  tRandom& operator=(const tRandom& other);
  ~tRandom();

  void setSeed(u32 seed);
  u32 operator()();

 private:
  u32 seed_;
};

}  // namespace nZORAK100

#endif
