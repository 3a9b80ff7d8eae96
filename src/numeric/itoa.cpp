// Integer to text in any radix 2..36: plain digits, fixed-width digits and the radix-prefixed
// form.
//
// The text is always the one of repeated division, most significant digit first. Rather than
// writing it backwards and reversing, the decimal and power-of-two writers count the digits
// first and fill them in from the end: two decimal digits per division, shifts for the powers
// of two. On 32-bit
// targets a 64-bit division is a library call, so u64 values are split into 32-bit chunks of
// nine decimal digits.
#include <zoraku/numeric.h>

#include <string.h>

namespace nZORAK100 {
namespace {

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// "00" "01" ... "99"
struct tDigitPairs {
  char text[200];
  constexpr tDigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr tDigitPairs kDigitPairs;

inline bool isValidRadix(unsigned int radix) { return radix - 2u <= 34u; }

inline char* writeEmpty(char* buffer) {
  *buffer = '\0';
  return buffer;
}

inline unsigned bitLength32(uint32_t value) {  // value != 0
  return 32u - static_cast<unsigned>(__builtin_clz(value));
}

inline unsigned bitLength64(uint64_t value) {  // value != 0
  return 64u - static_cast<unsigned>(__builtin_clzll(value));
}

// log2 of radix when it is a power of two, else 0.
inline unsigned powerOfTwoShift(unsigned int radix) {
  return (radix & (radix - 1)) == 0 ? static_cast<unsigned>(__builtin_ctz(radix)) : 0u;
}

inline unsigned decimalLength32(uint32_t value) {
  // 1233/4096 approximates log10(2); the table corrects the estimate by one where needed.
  static const uint32_t kPowers[] = {0,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};
  unsigned estimate = ((32u - static_cast<unsigned>(__builtin_clz(value | 1))) * 1233u) >> 12;
  return estimate + (value >= kPowers[estimate] ? 1u : 0u);
}

// Writes the decimal digits of value to end - length .. end - 1.
inline void fillDecimal32(char* end, uint32_t value) {
  while (value >= 100) {
    const uint32_t pair = value % 100;
    value /= 100;
    end -= 2;
    memcpy(end, kDigitPairs.text + 2 * pair, 2);
  }
  if (value >= 10) {
    memcpy(end - 2, kDigitPairs.text + 2 * value, 2);
  } else {
    end[-1] = static_cast<char>('0' + value);
  }
}

// Exactly nine digits, leading zeros included.
inline void fillDecimalNine(char* end, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t pair = value % 100;
    value /= 100;
    end -= 2;
    memcpy(end, kDigitPairs.text + 2 * pair, 2);
  }
  end[-1] = static_cast<char>('0' + value);
}

inline char* writeDecimal32(char* buffer, uint32_t value) {
  char* end = buffer + decimalLength32(value);
  fillDecimal32(end, value);
  *end = '\0';
  return end;
}

char* writeDecimal64(char* buffer, uint64_t value) {
  if (value <= 0xFFFFFFFFu) return writeDecimal32(buffer, static_cast<uint32_t>(value));
  // Up to 20 digits: a head of at most 11 digits and one or two chunks of nine.
  const uint32_t kChunk = 1000000000u;
  uint32_t chunks[2];
  int count = 0;
  do {
    chunks[count++] = static_cast<uint32_t>(value % kChunk);
    value /= kChunk;
  } while (value > 0xFFFFFFFFu);
  char* cursor = writeDecimal32(buffer, static_cast<uint32_t>(value));
  while (count > 0) {
    fillDecimalNine(cursor + 9, chunks[--count]);
    cursor += 9;
  }
  *cursor = '\0';
  return cursor;
}

template <typename T>
inline char* writePowerOfTwo(char* buffer, T value, unsigned length, unsigned shift) {
  const T mask = static_cast<T>((1u << shift) - 1u);
  char* end = buffer + length;
  char* cursor = end;
  do {
    *--cursor = kDigits[static_cast<unsigned>(value & mask)];
    value >>= shift;
  } while (cursor != buffer);
  *end = '\0';
  return end;
}

// Any radix: the digits come out least significant first into a scratch area, then move.
template <typename T>
inline char* writeGeneric(char* buffer, T value, unsigned int radix) {
  char scratch[8 * sizeof(T)];
  char* const scratchEnd = scratch + sizeof scratch;
  char* cursor = scratchEnd;
  do {
    *--cursor = kDigits[static_cast<unsigned>(value % radix)];
    value /= radix;
  } while (value != 0);
  const size_t length = static_cast<size_t>(scratchEnd - cursor);
  memcpy(buffer, cursor, length);
  buffer[length] = '\0';
  return buffer + length;
}

// radix is valid.
char* writeDigits32(char* buffer, uint32_t value, unsigned int radix) {
  if (radix == 10) return writeDecimal32(buffer, value);
  if (const unsigned shift = powerOfTwoShift(radix)) {
    const unsigned length = value == 0 ? 1u : (bitLength32(value) + shift - 1) / shift;
    return writePowerOfTwo(buffer, value, length, shift);
  }
  return writeGeneric(buffer, value, radix);
}

char* writeDigits64(char* buffer, uint64_t value, unsigned int radix) {
  if (radix == 10) return writeDecimal64(buffer, value);
  if (const unsigned shift = powerOfTwoShift(radix)) {
    const unsigned length = value == 0 ? 1u : (bitLength64(value) + shift - 1) / shift;
    return writePowerOfTwo(buffer, value, length, shift);
  }
  if (value <= 0xFFFFFFFFu) return writeGeneric(buffer, static_cast<uint32_t>(value), radix);
  return writeGeneric(buffer, value, radix);
}

// "0x" for 16, nothing for 10, else the radix in decimal and "#". radix is valid.
inline char* writePrefix(char* buffer, unsigned int radix) {
  if (radix == 16) {
    buffer[0] = '0';
    buffer[1] = 'x';
    return buffer + 2;
  }
  if (radix == 10) return buffer;
  char* cursor = buffer;
  if (radix >= 10) *cursor++ = static_cast<char>('0' + radix / 10);
  *cursor++ = static_cast<char>('0' + radix % 10);
  *cursor++ = '#';
  return cursor;
}

}  // namespace

char* itoa(char* buffer, u32 value, unsigned int radix) {
  if (!isValidRadix(radix)) return writeEmpty(buffer);
  return writeDigits32(buffer, value, radix);
}

char* itoa(char* buffer, u64 value, unsigned int radix) {
  if (!isValidRadix(radix)) return writeEmpty(buffer);
  return writeDigits64(buffer, value, radix);
}

char* xitoa(char* buffer, u32 value, unsigned int radix) {
  if (!isValidRadix(radix)) return writeEmpty(buffer);
  return writeDigits32(writePrefix(buffer, radix), value, radix);
}

char* xitoa(char* buffer, u64 value, unsigned int radix) {
  if (!isValidRadix(radix)) return writeEmpty(buffer);
  return writeDigits64(writePrefix(buffer, radix), value, radix);
}

char* paditoa(char* buffer, u32 value, u32 width, unsigned int radix) {
  if (!isValidRadix(radix)) return writeEmpty(buffer);
  char* end = buffer + width;
  char* cursor = end;
  uint32_t rest = value;
  while (cursor != buffer && rest != 0) {
    *--cursor = kDigits[rest % radix];
    rest /= radix;
  }
  memset(buffer, '0', static_cast<size_t>(cursor - buffer));
  *end = '\0';
  return end;
}

}  // namespace nZORAK100
