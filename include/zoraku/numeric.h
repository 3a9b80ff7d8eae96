/// @file
/// Integer/text conversion in any radix, string helpers, an integer power, numeric limits,
/// floating-point classification and a seeded pseudo-random generator.
///
/// Nothing here keeps state between calls (the random generator's state is per thread, see
/// tRandom), allocates, fails or takes a status; every function may be called from any thread.
///
/// Writing text. The writers take no buffer length: the caller gives room for the longest text
/// of the value's width and radix, counting the terminating NUL:
///
///     itoa  (32-bit) 33 bytes in radix 2, 11 in radix 10     itoa  (u64) 65 in radix 2, 21 in 10
///     xitoa (32-bit) 35 bytes in radix 2                      xitoa (u64) 67 in radix 2, 19 in 16
///     paditoa        width + 1 bytes
///
/// Each writes from the first byte of the buffer, ends the text with a NUL and returns a pointer
/// to that NUL, so that more text can be appended there. Digits are "0"-"9" then upper-case
/// "A"-"Z"; values are unsigned, there is never a sign. A radix outside 2..36 writes the empty
/// text and returns the buffer itself.
///
/// Reading text. xatoul, xatol and xatou64 skip white space (space, `\t`, `\n`, `\v`, `\f`, `\r`),
/// then read decimal digits, or hexadecimal ones after a lower-case "0x". A decimal number followed
/// by "#" names the radix of the digits after it ("2#101" is 5, "36#Z" is 35), which is the text
/// xitoa writes. Digits are "0"-"9", "a"-"z" and "A"-"Z" as far as the radix allows; reading stops
/// quietly at the first character that is not one, overflow wraps around, and a text without digits
/// (or a null text) reads as 0. There is no sign, except xatol's minus.
///
/// Width of the pairs. itoa and xitoa exist for u32 and for u64. Any other built-in integer
/// argument goes to the form of its own width through the inline templates below, so that a
/// uint64_t reaches the u64 form on every target (a plain conversion would pick the 32-bit one)
/// and an int literal stays unambiguous.
///
/// @code
/// char text[67];
/// char* end = nZORAK100::xitoa(text, 255u, 16);        // "0xFF", end points at the NUL
/// end = nZORAK100::itoa(end, uint64_t(1) << 40, 10);   // appends "1099511627776"
/// nZORAK100::u32 back = nZORAK100::xatoul("2#101");    // 5
/// @endcode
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

/// The digits of value, at least one ("0" for 0), no leading zeros.
///
/// Returns the terminating NUL written; a radix outside 2..36 writes the empty text and
/// returns buffer (see the file's description for the buffer sizes).
ZORAKU_API char* itoa(char* buffer, u32 value, unsigned int radix);
/// The 64-bit form of itoa: the digits of value, at least one, no leading zeros.
ZORAKU_API char* itoa(char* buffer, u64 value, unsigned int radix);

/// Exactly width digits: zero-padded on the left, or only the width least significant digits of
/// a longer text. A width of 0 writes the empty text.
/// @code
/// char text[5];
/// nZORAK100::paditoa(text, 0x12345, 4, 16);  // "2345"
/// nZORAK100::paditoa(text, 7, 3, 10);        // "007"
/// @endcode
ZORAKU_API char* paditoa(char* buffer, u32 value, u32 width, unsigned int radix);

/// The digits of itoa after a prefix that names the radix: "0x" for 16, none for 10, otherwise
/// the radix in decimal and "#" (5 in radix 2 is "2#101").
ZORAKU_API char* xitoa(char* buffer, u32 value, unsigned int radix);
/// The 64-bit form of xitoa: the same prefix, then the digits of the 64-bit itoa.
ZORAKU_API char* xitoa(char* buffer, u64 value, unsigned int radix);

namespace nNumericDetail {
// Built-in integers other than u32 itself, by the width of the value they carry.
template <typename T>
using tOtherInteger =
    typename nTAVIRU100::nLanguage::tEnableIf<nTAVIRU100::nLanguage::tIsIntegral<T>::value &&
                                              !nTAVIRU100::nLanguage::tIsSame<T, u32>::value>::type;
template <typename T>
using tWideForm = nTAVIRU100::nLanguage::tIntegralConstant<bool, (sizeof(T) > sizeof(u32))>;
}  // namespace nNumericDetail

/// itoa of any other built-in integer, forwarded to the form of its own width: 8-byte types
/// to the u64 form, narrower ones to the u32 form (a negative narrow value modulo 2^32).
template <typename T, typename = nNumericDetail::tOtherInteger<T>>
inline char* itoa(char* buffer, T value, unsigned int radix) {
  if (nNumericDetail::tWideForm<T>::value) {
    return itoa(buffer, u64(static_cast<uint64_t>(value)), radix);
  }
  return itoa(buffer, static_cast<u32>(value), radix);
}

/// xitoa of any other built-in integer, forwarded to the form of its own width, as itoa.
template <typename T, typename = nNumericDetail::tOtherInteger<T>>
inline char* xitoa(char* buffer, T value, unsigned int radix) {
  if (nNumericDetail::tWideForm<T>::value) {
    return xitoa(buffer, u64(static_cast<uint64_t>(value)), radix);
  }
  return xitoa(buffer, static_cast<u32>(value), radix);
}

// ---- Text to integer and string helpers -----------------------------------------------------

/// Reads an unsigned 32-bit number (see Reading text above). "0X1F" and "+5" read as 0, "0x10#5"
/// as 16 (the radix form follows a decimal number only), "4294967301" as 5.
/// @code
/// nZORAK100::xatoul("  0xff");  // 255
/// nZORAK100::xatoul("36#Z");    // 35
/// nZORAK100::xatoul("12abc");   // 12: reading stops at 'a'
/// @endcode
ZORAKU_API u32 xatoul(const char* text);

/// As xatoul after an optional "-" (white space allowed before and after it), which negates the
/// value in wrapping arithmetic. No range check: "4294967295" reads as -1.
ZORAKU_API i32 xatol(const char* text);

/// As xatoul with 64-bit arithmetic throughout, the radix after "#" included.
ZORAKU_API u64 xatou64(const char* text);

/// Copies the last count characters of source (all of it when shorter; null is the empty text)
/// to destination, fills with NUL up to count bytes and writes one NUL more: destination needs
/// count + 1 bytes. Returns destination + count.
ZORAKU_API char* xstrrncpy(char* destination, const char* source, unsigned int count);

/// The first place where pattern stands in full in text, or null. A null or empty pattern
/// answers text itself; a null text answers null. Call it qualified, nZORAK100::strstr: it is
/// not the C library's.
///
/// With `using namespace nZORAK100;` an unqualified call is ambiguous with the C library's
/// strstr, as it should be.
ZORAKU_API char* strstr(const char* text, const char* pattern);

/// base to the power exponent in wrapping 32-bit arithmetic (2^31 is -2147483648, 2^32 is 0).
/// An exponent of 0 gives 1, of -1 gives 1, and any smaller one 0, whatever the base.
ZORAKU_API i32 xpow(i32 base, i32 exponent);

// ---- Numeric limits and floating-point classification ---------------------------------------

/// The library's own limits, with two specialisations: double and u64. Not std::numeric_limits;
/// the primary template is declared only.
template <typename T>
class numeric_limits;

// The names in parentheses stay clear of min/max macros.
/// The limits of double, as bit patterns of IEEE 754 binary64. Write
/// `(numeric_limits<double>::min)()` where a min or max macro may be defined.
/// @code
/// double tiny = (nZORAK100::numeric_limits<double>::min)();  // 2^-1022
/// bool nan = nZORAK100::isNan(nZORAK100::numeric_limits<double>::quiet_NaN()) != 0;  // true
/// @endcode
template <>
class ZORAKU_API numeric_limits<double> {
 public:
  static double(min)();           ///< 2^-1022, the smallest positive normal value
  static double(max)();           ///< the largest finite value
  static double epsilon();        ///< 2^-52
  static double round_error();    ///< 0.5
  static double denorm_min();     ///< 2^-1074
  static double infinity();       ///< positive infinity
  static double quiet_NaN();      ///< 0x7FF8000000000000
  static double signaling_NaN();  ///< 0x7FF4000000000000 (see docs/numeric.md on 32-bit x86)
};

/// The limits of the 64-bit unsigned value type.
template <>
class ZORAKU_API numeric_limits<u64> {
 public:
  static u64(min)();  ///< 0
  static u64(max)();  ///< 18446744073709551615
  // There is no epsilon, rounding error, subnormal, infinity or NaN of an integer: all 0.
  static u64 epsilon();        ///< 0: there is no epsilon of an integer.
  static u64 round_error();    ///< 0: there is no rounding error of an integer.
  static u64 denorm_min();     ///< 0: there is no subnormal integer.
  static u64 infinity();       ///< 0: there is no infinite integer.
  static u64 quiet_NaN();      ///< 0: there is no NaN of an integer.
  static u64 signaling_NaN();  ///< 0: there is no NaN of an integer.
};

/// 1 when value is not finite: the infinities and every NaN. isinf is the same function.
ZORAKU_API int isInf(double value);
/// isInf under a second name (one function, one address). Call it qualified.
ZORAKU_API int(isinf)(double value);

/// Non-zero when value is a NaN, quiet or signalling. isnan is the same function.
ZORAKU_API int isNan(double value);
/// isNan under a second name (one function, one address). Call it qualified.
ZORAKU_API int(isnan)(double value);

/// The floating-point constant of the interface.
namespace nF64E {
/// Holds kEpsilon.
class ZORAKU_API f64e {
 public:
  static const double kEpsilon;  ///< 1e-7 (0x3E7AD7F29ABCAF48)
};
}  // namespace nF64E

// ---- Pseudo-random generator ----------------------------------------------------------------

/// Draws from one generator per thread, shared by every tRandom on that thread; an object keeps
/// only the seed it last gave the generator. Constructing, copying, assigning and setSeed
/// re-seed the calling thread's generator, which restarts that seed's sequence; operator()
/// takes its next value, 0..MAX_RAND. The sequence for a seed is the one the Windows C
/// runtime's srand/rand pair gives, on every target.
///
/// It is not the C library's rand (seeding one leaves the other alone), and it is a
/// statistical toy, not for keys.
/// @code
/// nZORAK100::tRandom random(1);
/// nZORAK100::u32 a = random();  // 41
/// nZORAK100::u32 b = random();  // 18467
/// @endcode
class ZORAKU_API tRandom {
 public:
  static const u32 MAX_RAND = 32767;  ///< The largest value operator() answers.

  tRandom();  ///< seed 1
  /// Stores seed and seeds the calling thread's generator with it.
  tRandom(u32 seed);
  /// Stores other's seed and seeds the calling thread's generator with it.
  tRandom(const tRandom& other);
  /// Stores other's seed and seeds the calling thread's generator with it (also when other is
  /// this object).
  tRandom& operator=(const tRandom& other);
  /// Leaves the thread's generator as it is.
  ~tRandom();

  /// Stores seed and seeds the calling thread's generator with it.
  void setSeed(u32 seed);
  /// The calling thread's next value, 0 to MAX_RAND.
  u32 operator()();

 private:
  u32 seed_;
};

}  // namespace nZORAK100

#endif
