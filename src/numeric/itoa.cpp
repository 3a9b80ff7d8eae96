// Integer to text in any radix 2..36: plain digits, fixed-width digits and the radix-prefixed
// form.
//
// The text is always the one of repeated division, most significant digit first; only the way
// there differs by radix. Decimal digits go out in pairs from groups of four and eight whose
// divisions by constants do not wait on each other; hexadecimal ones two per shift; the other
// powers of two one per shift; any other radix by division into a scratch area. A u64 costs
// one 64-bit division per eight decimal digits, which matters where it is a library call
// (32-bit targets).
#include <zoraku/numeric.h>

#include <string.h>

namespace nZORAK100 {
namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// "00" "01" ... "99", and the same for two hexadecimal digits.
struct tDigitPairs {
  char decimal[200];
  char hexadecimal[512];
  constexpr tDigitPairs() : decimal(), hexadecimal() {
    for (int i = 0; i < 100; ++i) {
      decimal[2 * i] = static_cast<char>('0' + i / 10);
      decimal[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    for (int i = 0; i < 256; ++i) {
      hexadecimal[2 * i] = kDigits[i >> 4];
      hexadecimal[2 * i + 1] = kDigits[i & 15];
    }
  }
};
constexpr tDigitPairs kPairs;

inline bool isValidRadix(unsigned int radix) { return radix - 2u <= 34u; }

inline char* writeEmpty(char* buffer) {
  *buffer = '\0';
  return buffer;
}

inline void putPair(char* at, uint32_t pair) { memcpy(at, kPairs.decimal + 2 * pair, 2); }

// ---- Decimal: the digits split into groups whose divisions run side by side.

// Exactly four digits of value < 10000, leading zeros included.
inline void putFour(char* at, uint32_t value) {
  putPair(at, value / 100);
  putPair(at + 2, value % 100);
}

// Exactly eight digits of value < 100000000.
inline void putEight(char* at, uint32_t value) {
  putFour(at, value / 10000);
  putFour(at + 4, value % 10000);
}

// The digits of value < 100, no leading zero; returns the end.
inline char* putUpTo2(char* at, uint32_t value) {
  if (value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  putPair(at, value);
  return at + 2;
}

inline char* putUpTo4(char* at, uint32_t value) {
  if (value < 100) return putUpTo2(at, value);
  at = putUpTo2(at, value / 100);
  putPair(at, value % 100);
  return at + 2;
}

inline char* putUpTo8(char* at, uint32_t value) {
  if (value < 10000) return putUpTo4(at, value);
  at = putUpTo4(at, value / 10000);
  putFour(at, value % 10000);
  return at + 4;
}

inline char* putDecimal32(char* at, uint32_t value) {
  if (value < 100) return putUpTo2(at, value);  // short numbers are the common case
  if (value < 100000000) return putUpTo8(at, value);
  at = putUpTo2(at, value / 100000000);
  putEight(at, value % 100000000);
  return at + 8;
}

inline char* writeDecimal32(char* buffer, uint32_t value) {
  char* end = putDecimal32(buffer, value);
  *end = '\0';
  return end;
}

// One 64-bit division by a constant per eight digits (a library call on 32-bit targets); the
// remainder comes from a multiplication.
char* writeDecimal64(char* buffer, uint64_t value) {
  const uint32_t kEight = 100000000;
  char* end;
  if (value <= 0xFFFFFFFFu) {
    end = putDecimal32(buffer, static_cast<uint32_t>(value));
  } else if (value < 10000000000000000ull) {
    const uint64_t high = value / kEight;
    end = putUpTo8(buffer, static_cast<uint32_t>(high));
    putEight(end, static_cast<uint32_t>(value - high * kEight));
    end += 8;
  } else {
    const uint64_t high = value / kEight;  // up to 12 digits
    const uint32_t top = static_cast<uint32_t>(high / kEight);
    end = putUpTo4(buffer, top);
    putEight(end, static_cast<uint32_t>(high - uint64_t(top) * kEight));
    putEight(end + 8, static_cast<uint32_t>(value - high * kEight));
    end += 16;
  }
  *end = '\0';
  return end;
}

// ---- Powers of two.

inline unsigned bitLength32(uint32_t value) {
  return 32u - static_cast<unsigned>(__builtin_clz(value | 1));
}

inline unsigned bitLength64(uint64_t value) {
  return 64u - static_cast<unsigned>(__builtin_clzll(value | 1));
}

// Two digits per step, from the end.
template <typename T>
inline char* writeHex(char* buffer, T value, unsigned bitLength) {
  char* const end = buffer + (bitLength + 3) / 4;
  char* cursor = end;
  while (cursor - buffer >= 2) {
    cursor -= 2;
    memcpy(cursor, kPairs.hexadecimal + 2 * static_cast<unsigned>(value & 0xFF), 2);
    value >>= 8;
  }
  if (cursor != buffer) *buffer = kDigits[static_cast<unsigned>(value)];
  *end = '\0';
  return end;
}

// Radix 2, 4, 8 or 32: one digit per shift.
template <typename T>
char* writePowerOfTwo(char* buffer, T value, unsigned shift) {
  unsigned length = 1;
  for (T rest = value >> shift; rest != 0; rest >>= shift) ++length;
  const T mask = static_cast<T>((1u << shift) - 1u);
  char* const end = buffer + length;
  char* cursor = end;
  do {
    *--cursor = kDigits[static_cast<unsigned>(value & mask)];
    value >>= shift;
  } while (cursor != buffer);
  *end = '\0';
  return end;
}

// ---- Any other radix: the digits come out least significant first into a scratch area.
template <typename T>
char* writeGeneric(char* buffer, T value, unsigned int radix) {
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

// Every radix but 10 and 16, which the callers handle inline.
template <typename T>
__attribute__((noinline)) char* writeOtherRadix(char* buffer, T value, unsigned int radix) {
  if (!isValidRadix(radix)) return writeEmpty(buffer);
  if ((radix & (radix - 1)) == 0) {
    return writePowerOfTwo(buffer, value, static_cast<unsigned>(__builtin_ctz(radix)));
  }
  if (sizeof(T) > 4 && value <= 0xFFFFFFFFu) {
    return writeGeneric(buffer, static_cast<uint32_t>(value), radix);
  }
  return writeGeneric(buffer, value, radix);
}

inline char* writeDigits32(char* buffer, uint32_t value, unsigned int radix) {
  if (radix == 10) return writeDecimal32(buffer, value);
  if (radix == 16) return writeHex(buffer, value, bitLength32(value));
  return writeOtherRadix(buffer, value, radix);
}

inline char* writeDigits64(char* buffer, uint64_t value, unsigned int radix) {
  if (radix == 10) return writeDecimal64(buffer, value);
  if (radix == 16) {
    if (value <= 0xFFFFFFFFu) {
      const uint32_t narrow = static_cast<uint32_t>(value);
      return writeHex(buffer, narrow, bitLength32(narrow));
    }
    return writeHex(buffer, value, bitLength64(value));
  }
  return writeOtherRadix(buffer, value, radix);
}

// "0x" for 16, nothing for 10, else the radix in decimal and "#". radix is valid.
inline char* writePrefix(char* buffer, unsigned int radix) {
  if (radix == 16) {
    buffer[0] = '0';
    buffer[1] = 'x';
    return buffer + 2;
  }
  if (radix == 10) return buffer;
  char* cursor = putUpTo2(buffer, radix);
  *cursor = '#';
  return cursor + 1;
}

}  // namespace

char* itoa(char* buffer, u32 value, unsigned int radix) {
  return writeDigits32(buffer, value, radix);
}

char* itoa(char* buffer, u64 value, unsigned int radix) {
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
