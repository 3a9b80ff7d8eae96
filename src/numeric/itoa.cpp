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

inline unsigned bitLength32(uint32_t value) {
  return 32u - static_cast<unsigned>(__builtin_clz(value | 1));
}

inline unsigned bitLength64(uint64_t value) {
  return 64u - static_cast<unsigned>(__builtin_clzll(value | 1));
}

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

// The number of decimal digits of value, 1 for 0: a guess from the bit length, corrected by one
// comparison.
inline unsigned decimalLength32(uint32_t value) {
  static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};
  const unsigned guess = (bitLength32(value) * 1233u) >> 12;  // 1233 / 4096 ~ log10(2)
  return guess + ((value | 1u) >= kPowers[guess] ? 1u : 0u);
}

// A call to memset costs more than the few zeros of a usual width.
inline void fillZeros(char* at, size_t count) {
  if (count > 16) {
    memset(at, '0', count);
    return;
  }
  const uint64_t kZeros = 0x3030303030303030ull;
  if (count >= 8) {
    memcpy(at, &kZeros, 8);
    memcpy(at + count - 8, &kZeros, 8);
  } else if (count >= 4) {
    memcpy(at, &kZeros, 4);
    memcpy(at + count - 4, &kZeros, 4);
  } else if (count != 0) {
    at[0] = '0';
    at[count / 2] = '0';
    at[count - 1] = '0';
  }
}

// Fewer than 16 bytes, in at most two overlapping moves each way (a memcpy of unknown size is a
// call).
inline void copyShort(char* to, const char* from, size_t count) {
  if (count >= 8) {
    uint64_t head, tail;
    memcpy(&head, from, 8);
    memcpy(&tail, from + count - 8, 8);
    memcpy(to, &head, 8);
    memcpy(to + count - 8, &tail, 8);
  } else if (count >= 4) {
    uint32_t head, tail;
    memcpy(&head, from, 4);
    memcpy(&tail, from + count - 4, 4);
    memcpy(to, &head, 4);
    memcpy(to + count - 4, &tail, 4);
  } else {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

// ---- Powers of two: exactly count low digits, ending at end (leading zeros included), so a
// width needs no length first.

// Two hexadecimal digits per step.
template <typename T>
inline void putHexLow(char* end, T value, unsigned count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    memcpy(end, kPairs.hexadecimal + 2 * static_cast<unsigned>(value & 0xFF), 2);
    value = static_cast<T>(value >> 8);
  }
  if (count != 0) end[-1] = kDigits[static_cast<unsigned>(value & 15)];
}

template <typename T>
inline char* writeHex(char* buffer, T value, unsigned bitLength) {
  const unsigned count = (bitLength + 3) / 4;
  putHexLow(buffer + count, value, count);
  buffer[count] = '\0';
  return buffer + count;
}

// Radix 2, 4, 8 or 32: one digit per shift; the shift is a constant, so is every division by it.
template <unsigned Shift, typename T>
inline void putPowerOfTwoLow(char* end, T value, unsigned count) {
  for (; count != 0; --count) {
    *--end = kDigits[static_cast<unsigned>(value) & ((1u << Shift) - 1u)];
    value = static_cast<T>(value >> Shift);
  }
}

template <unsigned Shift, typename T>
char* writePowerOfTwo(char* buffer, T value, unsigned bitLength) {
  const unsigned count = (bitLength + Shift - 1) / Shift;
  putPowerOfTwoLow<Shift>(buffer + count, value, count);
  buffer[count] = '\0';
  return buffer + count;
}

// At most width low digits of a u32 and zeros in front of them.
template <unsigned Shift>
void padPowerOfTwo(char* buffer, uint32_t value, uint32_t width) {
  const unsigned kMostDigits = (32 + Shift - 1) / Shift;
  const unsigned count = width < kMostDigits ? width : kMostDigits;
  fillZeros(buffer, width - count);
  putPowerOfTwoLow<Shift>(buffer + width, value, count);
}

// ---- Any other radix: least significant digit first, each a division by the constant Radix
// (a multiplication once the compiler has strength-reduced it).

// The digits of value back from end, never before limit; the value 0 writes none. Returns the
// first digit written.
template <unsigned Radix, typename T>
char* putDigitsBack(char* end, const char* limit, T value) {
  while (end != limit && value != 0) {
    *--end = kDigits[static_cast<unsigned>(value % Radix)];
    value /= Radix;
  }
  return end;
}

// The radix-specific writer for a radix that is valid, not 10 and not a power of two.
template <typename T>
char* putOtherDigitsBack(unsigned radix, char* end, const char* limit, T value) {
  // One case per radix, so that each division is by a constant.
  // clang-format off
  switch (radix) {
#define ZORAKU_RADIX_CASE(r) \
  case r: return putDigitsBack<r>(end, limit, value);
    ZORAKU_RADIX_CASE(3) ZORAKU_RADIX_CASE(5) ZORAKU_RADIX_CASE(6) ZORAKU_RADIX_CASE(7)
    ZORAKU_RADIX_CASE(9) ZORAKU_RADIX_CASE(11) ZORAKU_RADIX_CASE(12) ZORAKU_RADIX_CASE(13)
    ZORAKU_RADIX_CASE(14) ZORAKU_RADIX_CASE(15) ZORAKU_RADIX_CASE(17) ZORAKU_RADIX_CASE(18)
    ZORAKU_RADIX_CASE(19) ZORAKU_RADIX_CASE(20) ZORAKU_RADIX_CASE(21) ZORAKU_RADIX_CASE(22)
    ZORAKU_RADIX_CASE(23) ZORAKU_RADIX_CASE(24) ZORAKU_RADIX_CASE(25) ZORAKU_RADIX_CASE(26)
    ZORAKU_RADIX_CASE(27) ZORAKU_RADIX_CASE(28) ZORAKU_RADIX_CASE(29) ZORAKU_RADIX_CASE(30)
    ZORAKU_RADIX_CASE(31) ZORAKU_RADIX_CASE(33) ZORAKU_RADIX_CASE(34) ZORAKU_RADIX_CASE(35)
    ZORAKU_RADIX_CASE(36)
#undef ZORAKU_RADIX_CASE
    default: return end;  // not reached: the callers pass only these radixes
  }
  // clang-format on
}

// The digits come out into a scratch area, as the start is known only at the end.
template <typename T>
char* writeGeneric(char* buffer, T value, unsigned int radix) {
  char scratch[8 * sizeof(T)];
  char* const scratchEnd = scratch + sizeof scratch;
  char* cursor = putOtherDigitsBack(radix, scratchEnd, scratch, value);
  if (cursor == scratchEnd) *--cursor = '0';
  const size_t length = static_cast<size_t>(scratchEnd - cursor);
  memcpy(buffer, cursor, length);
  buffer[length] = '\0';
  return buffer + length;
}

// Every radix but 10 and 16, which the callers handle inline.
template <typename T>
__attribute__((noinline)) char* writeOtherRadix(char* buffer, T value, unsigned int radix) {
  if (!isValidRadix(radix)) return writeEmpty(buffer);
  const unsigned bits = sizeof(T) > 4 ? bitLength64(value) : bitLength32(uint32_t(value));
  switch (radix) {
    case 2:
      return writePowerOfTwo<1>(buffer, value, bits);
    case 4:
      return writePowerOfTwo<2>(buffer, value, bits);
    case 8:
      return writePowerOfTwo<3>(buffer, value, bits);
    case 32:
      return writePowerOfTwo<5>(buffer, value, bits);
    default:
      break;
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

// ---- Fixed width: the writers above, with zeros in front or only the last width digits.

inline void padDecimal(char* buffer, uint32_t value, uint32_t width) {
  const unsigned length = decimalLength32(value);
  if (length <= width) {
    fillZeros(buffer, width - length);
    putDecimal32(buffer + (width - length), value);
  } else {
    char digits[10];
    putDecimal32(digits, value);
    copyShort(buffer, digits + (length - width), width);  // width < length <= 10
  }
}

inline void padHex(char* buffer, uint32_t value, uint32_t width) {
  const unsigned count = width < 8 ? width : 8;
  fillZeros(buffer, width - count);
  putHexLow(buffer + width, value, count);
}

__attribute__((noinline)) void padOtherRadix(char* buffer, uint32_t value, uint32_t width,
                                             unsigned int radix) {
  switch (radix) {
    case 2:
      return padPowerOfTwo<1>(buffer, value, width);
    case 4:
      return padPowerOfTwo<2>(buffer, value, width);
    case 8:
      return padPowerOfTwo<3>(buffer, value, width);
    case 32:
      return padPowerOfTwo<5>(buffer, value, width);
    default:
      break;
  }
  char* const cursor = putOtherDigitsBack(radix, buffer + width, buffer, value);
  fillZeros(buffer, static_cast<size_t>(cursor - buffer));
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
  if (radix == 10) {
    padDecimal(buffer, value, width);
  } else if (radix == 16) {
    padHex(buffer, value, width);
  } else {
    padOtherRadix(buffer, value, width, radix);
  }
  buffer[width] = '\0';
  return buffer + width;
}

}  // namespace nZORAK100
