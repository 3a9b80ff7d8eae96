/*
 * Tests integer-to-text conversion against hand-written texts, std::to_chars and plain repeated
 * division. The table-driven tests call through convert, which picks one of four forms, and pass
 * the call to expectText, which runs it in a guarded buffer and checks the text, the NUL, the
 * returned end and the untouched tail. The bulk comparisons near the end use padMatches and
 * itoaMatches instead, which report a mismatch as an AssertionResult that the caller must assert
 * on. The tests share no state, and the random ones use fixed seeds, so a failing case comes back
 * on the next run.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <zoraku/numeric.h>

namespace {

// The values index kNames in formName, so a new form or a new order has to be made in both places,
// and in the switch of convert.
enum tForm { kItoa32, kItoa64, kXitoa32, kXitoa64 };

const char* formName(tForm form) {
  static const char* const kNames[] = {"itoa u32", "itoa u64", "xitoa u32", "xitoa u64"};
  return kNames[form];
}

// Puts the four conversions behind one signature so that a table row can name its form. The caller
// supplies a buffer large enough for the text and its NUL.
char* convert(tForm form, char* buffer, uint64_t value, unsigned radix) {
  switch (form) {
    case kItoa32:
      // The cast chooses the overload and keeps only the low 32 bits: 0x100000005 would be written
      // as 5.
      return nZORAK100::itoa(buffer, nZORAK100::u32(value), radix);
    case kItoa64:
      return nZORAK100::itoa(buffer, nZORAK100::u64(value), radix);
    case kXitoa32:
      return nZORAK100::xitoa(buffer, nZORAK100::u32(value), radix);
    case kXitoa64:
      return nZORAK100::xitoa(buffer, nZORAK100::u64(value), radix);
  }
  // Reached only with a value outside the enum, since each enumerator returns above.
  return nullptr;
}

// The digits by the standard library, in upper case.
std::string referenceDigits(uint64_t value, unsigned radix) {
  // Radix 2 gives the longest text, 64 digits for a 64-bit value, so to_chars has room at every
  // radix from 2 to 36.
  char text[65];
  // to_chars writes no NUL, so the string below must be bounded by result.ptr.
  std::to_chars_result result = std::to_chars(text, text + sizeof text, value, int(radix));
  std::string digits(text, result.ptr);
  // to_chars writes digits above 9 as lower-case letters, while the expected texts use capitals:
  // "ff" becomes "FF".
  for (char& c : digits) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return digits;
}

// The text expected of xitoa in front of the digits: 16 has its own "0x", 10 has none, and any
// other radix is spelled in decimal before a '#', as in "2#" or "36#".
std::string referencePrefix(unsigned radix) {
  if (radix == 16) return "0x";
  if (radix == 10) return "";
  return std::to_string(radix) + "#";
}

const char kGuard = '\x5A';

// Runs a conversion into a buffer of exactly size bytes followed by guard bytes, and checks
// the text, the returned pointer and that nothing past the text was written.
template <typename Convert>
void expectText(const std::string& expected, size_t size, Convert convert) {
  // The 8 bytes beyond size belong to the vector, so a short overrun changes a guard byte and is
  // reported instead of damaging other memory.
  std::vector<char> storage(size + 8, kGuard);
  char* buffer = storage.data();
  char* end = convert(buffer);
  // Must come before the reads below, which index by expected.size() and could leave the storage
  // if the expected text were too long. A failure returns from this helper only, not from the test
  // that called it.
  ASSERT_LE(expected.size() + 1, size);
  EXPECT_EQ(expected, std::string(buffer, buffer + expected.size()));
  EXPECT_EQ('\0', buffer[expected.size()]);
  EXPECT_EQ(buffer + expected.size(), end);
  // Starts right after the NUL, so the unused part of the buffer counts as well: for "0" in 68
  // bytes, bytes 2 to 75 must all still hold the guard.
  for (size_t i = expected.size() + 1; i < storage.size(); ++i) {
    ASSERT_EQ(kGuard, storage[i]) << "byte " << i << " written past the text";
  }
}

}  // namespace

TEST(ItoaTest, DocumentedTexts) {
  struct tCase {
    tForm form;
    uint64_t value;
    unsigned radix;
    const char* text;
  };
  // Beside zero and the extremes, rows sit on both sides of a change in length, such as 999999999
  // and 1000000000, or 0xFFFFFFFF and 0x100000000. 1295 is 35 * 36 + 35, the largest two-digit
  // value in radix 36, hence "ZZ".
  const tCase cases[] = {
      {kItoa32, 0, 10, "0"},
      {kItoa32, 255, 16, "FF"},
      {kXitoa32, 255, 16, "0xFF"},
      {kXitoa32, 0, 16, "0x0"},
      {kXitoa32, 100, 10, "100"},
      {kXitoa32, 5, 2, "2#101"},
      {kXitoa32, 8, 8, "8#10"},
      {kXitoa32, 35, 36, "36#Z"},
      {kXitoa32, 0, 2, "2#0"},
      {kXitoa32, 10, 11, "11#A"},
      {kItoa32, 35, 36, "Z"},
      {kItoa32, 1295, 36, "ZZ"},
      {kItoa32, 0xFFFFFFFF, 10, "4294967295"},
      {kItoa32, 0xFFFFFFFF, 36, "1Z141Z3"},
      {kItoa32, 1000000000, 10, "1000000000"},
      {kItoa32, 999999999, 10, "999999999"},
      {kItoa64, 0xFFFFFFFFFFFFFFFF, 10, "18446744073709551615"},
      {kItoa64, 0x100000000, 10, "4294967296"},
      {kItoa64, 5000000000, 10, "5000000000"},
      {kItoa64, 1000000000000000000, 10, "1000000000000000000"},
      {kItoa64, 0, 10, "0"},
      {kXitoa64, 0xFFFFFFFFFFFFFFFF, 16, "0xFFFFFFFFFFFFFFFF"},
      {kXitoa64, 0xFFFFFFFFFFFFFFFF, 36, "36#3W5E11264SGSF"},
      {kXitoa64, 0, 36, "36#0"},
      {kXitoa64, 1, 10, "1"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << formName(c.form) << " of " << c.value << " radix " << c.radix);
    // 68 bytes hold any result: the longest is "2#", 64 binary digits and the NUL, 67 bytes.
    expectText(c.text, 68, [&](char* buffer) { return convert(c.form, buffer, c.value, c.radix); });
  }
}

TEST(ItoaTest, LongestTextsFitTheirDocumentedBuffers) {
  struct tCase {
    tForm form;
    uint64_t value;
    unsigned radix;
    size_t size;
  };
  const uint64_t k32 = 0xFFFFFFFF, k64 = 0xFFFFFFFFFFFFFFFF;
  // Each size is prefix plus digits plus NUL. The largest 64-bit value has 41 digits in radix 3,
  // so with "3#" and the NUL it takes 44 bytes.
  const tCase cases[] = {
      {kItoa32, k32, 2, 33},   {kItoa32, k32, 10, 11},  {kXitoa32, k32, 2, 35},
      {kXitoa32, k32, 16, 11}, {kItoa64, k64, 2, 65},   {kItoa64, k64, 10, 21},
      {kXitoa64, k64, 2, 67},  {kXitoa64, k64, 16, 19}, {kXitoa64, k64, 3, 44},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << formName(c.form) << " radix " << c.radix);
    // Radix 10 has an empty prefix, so passing 10 for the plain forms adds nothing to the digits.
    const std::string text =
        referencePrefix(c.form == kXitoa32 || c.form == kXitoa64 ? c.radix : 10) +
        referenceDigits(c.value, c.radix);
    const std::string expected =
        (c.form == kItoa32 || c.form == kItoa64) ? referenceDigits(c.value, c.radix) : text;
    // Proves the size in the table first. The buffer is then exactly as long as the text with its
    // NUL, and one byte too many lands on a guard byte.
    ASSERT_EQ(c.size, expected.size() + 1);
    expectText(expected, c.size,
               [&](char* buffer) { return convert(c.form, buffer, c.value, c.radix); });
  }
}

TEST(ItoaTest, EveryRadixMatchesTheReferenceAndReadsBack) {
  std::mt19937_64 random(20240601);
  for (unsigned radix = 2; radix <= 36; ++radix) {
    for (int i = 0; i < 2000; ++i) {
      // Every length of value is as likely as every other.
      const uint64_t wide = random() >> (random() % 64);
      // Keeps the low 32 bits, so one draw serves both widths; when wide fits in 32 bits, the two
      // are equal.
      const uint32_t narrow = static_cast<uint32_t>(wide);
      SCOPED_TRACE(::testing::Message() << "radix " << radix << " value " << wide);
      char text[80];

      // The string is cut at the returned pointer, so a wrong end fails here even when the digits
      // are right.
      ASSERT_EQ(referenceDigits(narrow, radix),
                std::string(text, nZORAK100::itoa(text, narrow, radix)));
      ASSERT_EQ(referenceDigits(wide, radix),
                std::string(text, nZORAK100::itoa(text, nZORAK100::u64(wide), radix)));

      // The prefix makes the text carry its own radix, which is why the readers below are called
      // without one. Radix 10 is read back from bare digits.
      char* end = nZORAK100::xitoa(text, narrow, radix);
      ASSERT_EQ(referencePrefix(radix) + referenceDigits(narrow, radix), std::string(text, end));
      ASSERT_EQ(narrow, nZORAK100::xatoul(text));
      // The 64-bit reader must give the same number for a text written by the 32-bit form.
      ASSERT_EQ(narrow, static_cast<uint64_t>(nZORAK100::xatou64(text)));

      end = nZORAK100::xitoa(text, nZORAK100::u64(wide), radix);
      ASSERT_EQ(referencePrefix(radix) + referenceDigits(wide, radix), std::string(text, end));
      ASSERT_EQ(wide, static_cast<uint64_t>(nZORAK100::xatou64(text)));
    }
  }
}

TEST(ItoaTest, DecimalLengthBoundaries) {
  // Every power of ten and the value below it, where the decimal writer changes its groups.
  uint64_t power = 1;
  // 20 digits is the limit because 10^19 is the largest power of ten below 2^64.
  for (int digits = 1; digits <= 20; ++digits) {
    // In the last round power * 2 - 1 passes 2^64 and wraps to 1553255926290448383. That is well
    // defined for unsigned values, and both sides convert the same wrapped number.
    for (uint64_t value : {power - 1, power, power + 1, power * 2 - 1}) {
      char text[80];
      SCOPED_TRACE(::testing::Message() << value);
      ASSERT_EQ(referenceDigits(value, 10),
                std::string(text, nZORAK100::itoa(text, nZORAK100::u64(value), 10)));
      // Above 32 bits this is an unrelated smaller number: 10^10 becomes 1410065408.
      const uint32_t narrow = static_cast<uint32_t>(value);
      ASSERT_EQ(referenceDigits(narrow, 10), std::string(text, nZORAK100::itoa(text, narrow, 10)));
    }
    // Another multiplication after the twentieth round would wrap, as 10^20 does not fit.
    if (digits < 20) power *= 10;
  }
}

TEST(ItoaTest, PaditoaKeepsExactlyWidthDigits) {
  struct tCase {
    uint32_t value;
    uint32_t width;
    unsigned radix;
    const char* text;
  };
  // The length of the text equals width in every row: short values get zeros in front, long ones
  // lose their leading digits (0x12345 at width 4 gives "2345"), and width 0 leaves just the NUL.
  const tCase cases[] = {
      {255, 4, 16, "00FF"},
      {0x12345, 4, 16, "2345"},
      {0, 3, 10, "000"},
      {7, 1, 10, "7"},
      {12, 1, 10, "2"},
      {5, 0, 10, ""},
      {0, 0, 2, ""},
      {0xFFFFFFFF, 32, 2, "11111111111111111111111111111111"},
      {0xFFFFFFFF, 12, 10, "004294967295"},
      {35, 3, 36, "00Z"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " width " << c.width << " radix " << c.radix);
    expectText(c.text, c.width + 1,
               [&](char* buffer) { return nZORAK100::paditoa(buffer, c.value, c.width, c.radix); });
  }

  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    // The shift of 0 to 31 bits spreads the values over all bit lengths; unshifted draws would
    // nearly all be close to 32 bits long.
    const uint32_t value = static_cast<uint32_t>(random()) >> (random() % 32);
    const unsigned radix = 2 + random() % 35;
    const uint32_t width = random() % 40;
    std::string digits = referenceDigits(value, radix);
    // Both branches yield exactly width characters. For 300 in radix 10, width 2 keeps "00" and
    // width 5 gives "00300".
    digits = digits.size() >= width ? digits.substr(digits.size() - width)
                                    : std::string(width - digits.size(), '0') + digits;
    SCOPED_TRACE(::testing::Message() << value << " width " << width << " radix " << radix);
    expectText(digits, width + 1,
               [&](char* buffer) { return nZORAK100::paditoa(buffer, value, width, radix); });
  }
}

TEST(ItoaTest, RadixOutsideTheAlphabetWritesTheEmptyText) {
  for (unsigned radix : {0u, 1u, 37u, 64u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(::testing::Message() << "radix " << radix);
    for (tForm form : {kItoa32, kItoa64, kXitoa32, kXitoa64}) {
      SCOPED_TRACE(formName(form));
      // With size 1 only the NUL may be written, and the returned end must be the start of the
      // buffer.
      expectText("", 1, [&](char* buffer) { return convert(form, buffer, 12345, radix); });
    }
    // An unusable radix wins over the width: no zeros are written although 8 digits are asked for.
    expectText("", 1, [&](char* buffer) { return nZORAK100::paditoa(buffer, 12345, 8, radix); });
  }
}

TEST(ItoaTest, ArgumentsReachTheFormOfTheirWidth) {
  char text[80];
  const uint64_t wide = 0x100000005ull;  // 4294967301: the 32-bit form would write 5
  // itoa returns the end of the text, so the comma expression hands the start of the buffer to the
  // comparison instead.
  EXPECT_STREQ("4294967301", (nZORAK100::itoa(text, wide, 10), text));
  EXPECT_STREQ("0x100000005", (nZORAK100::xitoa(text, wide, 16), text));
  EXPECT_STREQ("4294967301", (nZORAK100::itoa(text, 4294967301ull, 10), text));
  EXPECT_STREQ("4294967301", (nZORAK100::itoa(text, static_cast<long long>(wide), 10), text));
  EXPECT_STREQ("0x100000005", (nZORAK100::xitoa(text, nZORAK100::u64(wide), 16), text));
  EXPECT_STREQ("0xFFFFFFFFFFFFFFFF", (nZORAK100::xitoa(text, ~0ull, 16), text));
  // Narrow built-in types stay with the 32-bit form; an int literal is not ambiguous.
  EXPECT_STREQ("FF", (nZORAK100::itoa(text, 255, 16), text));
  // -1 must arrive as the 32-bit 0xFFFFFFFF; widened to 64 bits it would print
  // 18446744073709551615.
  EXPECT_STREQ("4294967295", (nZORAK100::itoa(text, -1, 10), text));
  EXPECT_STREQ("0xFFFFFFFF", (nZORAK100::xitoa(text, -1, 16), text));
  EXPECT_STREQ("2#101", (nZORAK100::xitoa(text, static_cast<unsigned short>(5), 2), text));
  EXPECT_STREQ("7", (nZORAK100::itoa(text, nZORAK100::u32(7), 10), text));
  // unsigned long has 32 or 64 bits depending on the platform. 300 fits both, so the check is that
  // the call resolves at all and writes the right text.
  const unsigned long native = 300;
  EXPECT_STREQ("300", (nZORAK100::itoa(text, native, 10), text));
}

namespace {

// The plain definition: repeated division, most significant digit last, into text of size
// width + 1; the low width digits, zeros in front.
void referencePad(char* text, uint32_t value, uint32_t width, unsigned radix) {
  // Fills from the right, so stopping at width drops the high digits. Once value reaches 0 the
  // remainders are 0 and produce the padding. The radix must lie between 2 and 36, as the
  // remainder indexes the digit string.
  for (uint32_t i = width; i != 0; --i) {
    text[i - 1] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % radix];
    value /= radix;
  }
  text[width] = '\0';
}

// The same for itoa: every digit, at least one.
size_t referenceItoa(char* text, uint64_t value, unsigned radix) {
  char reversed[65];
  size_t length = 0;
  // The body runs before the test, so that 0 still yields the single digit "0".
  do {
    reversed[length++] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % radix];
    value /= radix;
  } while (value != 0);
  for (size_t i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];
  text[length] = '\0';
  return length;
}

// paditoa against the reference for one value, radix and width; also checks the end and that
// the byte after the NUL is untouched.
::testing::AssertionResult padMatches(uint32_t value, uint32_t width, unsigned radix) {
  // Enough for widths up to 46: the digits, the NUL and the one guard byte that is examined.
  char expected[48], actual[48];
  referencePad(expected, value, width, radix);
  memset(actual, kGuard, sizeof actual);
  char* end = nZORAK100::paditoa(actual, value, width, radix);
  // The comparison takes width + 1 bytes to include the NUL. The end pointer is compared first, so
  // a wrong end fails even if the text is right.
  if (end != actual + width || memcmp(expected, actual, width + 1) != 0 ||
      actual[width + 1] != kGuard) {
    return ::testing::AssertionFailure()
           << "paditoa(" << value << ", " << width << ", " << radix << ") wrote '"
           << std::string(actual, width) << "', not '" << expected << "'";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult itoaMatches(uint64_t value, unsigned radix) {
  char expected[80], actual[80];
  const size_t length = referenceItoa(expected, value, radix);
  char* end = nZORAK100::itoa(actual, nZORAK100::u64(value), radix);
  if (end != actual + length || memcmp(expected, actual, length + 1) != 0) {
    return ::testing::AssertionFailure() << "itoa u64(" << value << ", " << radix << ") wrote '"
                                         << actual << "', not '" << expected << "'";
  }
  // The same value then goes through the 32-bit form, cut to its low half. Both buffers are
  // reused, which is fine because the 64-bit result has already been judged.
  const uint32_t narrow = static_cast<uint32_t>(value);
  const size_t narrowLength = referenceItoa(expected, narrow, radix);
  end = nZORAK100::itoa(actual, narrow, radix);
  if (end != actual + narrowLength || memcmp(expected, actual, narrowLength + 1) != 0) {
    return ::testing::AssertionFailure() << "itoa u32(" << narrow << ", " << radix << ") wrote '"
                                         << actual << "', not '" << expected << "'";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Every radix and width 0..40 over the values where a writer changes path: digit-count and
// bit-length boundaries, powers of the radix and their neighbours, the extremes.
TEST(ItoaTest, PaditoaMatchesRepeatedDivisionAtEveryRadixAndWidth) {
  std::vector<uint32_t> values = {
      0,         1,         7,          9,          10,         42,         99,
      100,       255,       256,        0x12345,    9999,       10000,      99999999,
      100000000, 999999999, 1000000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  // Adds 2^bit and the value of all ones below it, the two sides of each change in bit length; bit
  // 0 gives 1 and 0.
  for (unsigned bit = 0; bit < 32; ++bit) {
    values.push_back(uint32_t(1) << bit);
    values.push_back((uint32_t(1) << bit) - 1);
  }
  for (unsigned radix = 2; radix <= 36; ++radix) {
    // A fresh copy for each radix keeps the powers of one radix from piling up in the next.
    std::vector<uint32_t> all = values;
    // power is 64 bits wide so that it can exceed 0xFFFFFFFF and end the loop; in 32 bits it would
    // wrap and the condition would hold forever.
    for (uint64_t power = radix; power <= 0xFFFFFFFFu; power *= radix) {
      all.push_back(uint32_t(power));
      all.push_back(uint32_t(power - 1));
      all.push_back(uint32_t(power + 1));
    }
    for (uint32_t value : all) {
      for (uint32_t width = 0; width <= 40; ++width) {
        ASSERT_TRUE(padMatches(value, width, radix));
      }
      ASSERT_TRUE(itoaMatches(value, radix));
    }
  }
}

TEST(ItoaTest, RandomValuesMatchRepeatedDivision) {
  std::mt19937_64 random(20270102);
  for (int i = 0; i < 3000000; ++i) {
    const uint64_t bits = random();
    // The top five bits give a shift of 0 to 31. Radix and width come from other parts of the same
    // draw, which yields a whole case from one call.
    const uint32_t value = static_cast<uint32_t>(bits) >> (bits >> 59);  // every length
    const unsigned radix = 2 + static_cast<unsigned>((bits >> 32) % 35);
    const uint32_t width = static_cast<uint32_t>((bits >> 40) % 41);
    ASSERT_TRUE(padMatches(value, width, radix));
    // One round in eight also checks itoa, with a new draw shifted by 0 to 63 bits so that long
    // 64-bit values and short ones both occur.
    if (i % 8 == 0) {
      ASSERT_TRUE(itoaMatches(random() >> (bits >> 58), radix));
    }
  }
}

// Widths past any digit count: the zeros go through the fill for long runs too.
TEST(ItoaTest, PaditoaLongWidthsAreZerosThenDigits) {
  for (unsigned radix : {2u, 3u, 10u, 16u, 36u}) {
    // Even the smallest width exceeds the 32 binary digits of 0xFFFFFFFF, so the subtraction in
    // the expected text below cannot wrap.
    for (uint32_t width : {41u, 64u, 100u, 1000u}) {
      // Room for width digits, the NUL and one guard byte.
      std::vector<char> text(width + 2, kGuard);
      char* end = nZORAK100::paditoa(text.data(), 0xFFFFFFFFu, width, radix);
      const std::string digits = referenceDigits(0xFFFFFFFFu, radix);
      ASSERT_EQ(text.data() + width, end);
      ASSERT_EQ(std::string(width - digits.size(), '0') + digits, std::string(text.data(), width));
      ASSERT_EQ('\0', text[width]);
      ASSERT_EQ(kGuard, text[width + 1]);
    }
  }
}
