// Text to integer: decimal, "0x" hexadecimal, and the radix form "R#digits" that xitoa writes.
#include <zoraku/numeric.h>

namespace nZORAK100 {
namespace {

const unsigned kNoDigit = 0xFF;
const unsigned kDigitCount = 36;

// The digit value of every byte: 0-9, a-z and A-Z 10-35, anything else none.
struct tDigitValues {
  unsigned char value[256];
  constexpr tDigitValues() : value() {
    for (int c = 0; c < 256; ++c) value[c] = kNoDigit;
    for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 26; ++c) {
      value['a' + c] = static_cast<unsigned char>(10 + c);
      value['A' + c] = static_cast<unsigned char>(10 + c);
    }
  }
};
constexpr tDigitValues kDigitValues;

inline bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const unsigned char* skipSpace(const unsigned char* cursor) {
  while (isSpace(*cursor)) ++cursor;
  return cursor;
}

// Digits of any radix; the radix read from a text may be anything, 0 and 1 included.
template <typename T>
T readDigits(const unsigned char* cursor, T radix) {
  const T limit = radix < kDigitCount ? radix : T(kDigitCount);
  T value = 0;
  for (;;) {
    const unsigned digit = kDigitValues.value[*cursor];
    if (digit >= limit) return value;
    value = value * radix + digit;
    ++cursor;
  }
}

// Decimal and hexadecimal digits, accumulated as value * radix + digit in T.
inline uint32_t readDecimal(const unsigned char*& cursor, uint32_t value) {
  for (unsigned digit; (digit = static_cast<unsigned>(*cursor - '0')) <= 9; ++cursor) {
    value = value * 10 + digit;
  }
  return value;
}

inline uint32_t readHex(const unsigned char*& cursor, uint32_t value) {
  for (unsigned digit; (digit = kDigitValues.value[*cursor]) < 16; ++cursor) {
    value = (value << 4) | digit;
  }
  return value;
}

// In 64 bits the digits gather in 32-bit chunks, each folded in with one 64-bit step
// (value * radix^n + chunk is the same number modulo 2^64 as n single steps, so overflow
// still wraps digit by digit). That keeps the 64-bit arithmetic out of the inner loop, which
// counts on 32-bit targets.
inline uint64_t readDecimal(const unsigned char*& cursor, uint64_t value) {
  static const uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};
  for (;;) {
    uint32_t chunk = 0;
    unsigned count = 0;
    for (unsigned digit; count < 9 && (digit = static_cast<unsigned>(*cursor - '0')) <= 9;
         ++cursor, ++count) {
      chunk = chunk * 10 + digit;
    }
    value = value * kPowers[count] + chunk;
    if (count < 9) return value;
  }
}

inline uint64_t readHex(const unsigned char*& cursor, uint64_t value) {
  for (;;) {
    uint32_t chunk = 0;
    unsigned count = 0;
    for (unsigned digit; count < 8 && (digit = kDigitValues.value[*cursor]) < 16;
         ++cursor, ++count) {
      chunk = (chunk << 4) | digit;
    }
    value = (value << (4 * count)) | chunk;
    if (count < 8) return value;
  }
}

// Unsigned arithmetic of T throughout, so overflow wraps as documented.
template <typename T>
T readNumber(const char* text) {
  if (text == nullptr) return 0;
  const unsigned char* cursor = skipSpace(reinterpret_cast<const unsigned char*>(text));
  if (cursor[0] == '0' && cursor[1] == 'x') {
    cursor += 2;
    return readHex(cursor, T(0));
  }
  const T value = readDecimal(cursor, T(0));
  if (*cursor != '#') return value;
  return readDigits<T>(cursor + 1, value);
}

}  // namespace

u32 xatoul(const char* text) { return readNumber<uint32_t>(text); }

u64 xatou64(const char* text) { return readNumber<uint64_t>(text); }

i32 xatol(const char* text) {
  if (text == nullptr) return 0;
  const unsigned char* cursor = skipSpace(reinterpret_cast<const unsigned char*>(text));
  const bool negative = *cursor == '-';
  if (negative) ++cursor;
  const uint32_t magnitude = xatoul(reinterpret_cast<const char*>(cursor));
  return static_cast<i32>(negative ? 0u - magnitude : magnitude);
}

}  // namespace nZORAK100
