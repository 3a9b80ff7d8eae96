/*
 * Checks the integer-to-text conversions against fixed texts and against digits built
 * independently by std::to_chars. The fixed tables and the edge cases go mostly through
 * expectText, which runs a conversion into a guarded buffer and checks the text, its terminator,
 * the returned end pointer and the bytes behind it. The broad sweeps over radixes and decimal
 * lengths compare strings directly, and the radix sweep also reads the prefixed texts back into
 * numbers. A last group checks which width of conversion an argument's type selects.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <zoraku/numeric.h>

namespace {

// The values index the name table in formName, so a new form needs its name at the same position
// there, as well as a case in convert.
enum tForm { kItoa32, kItoa64, kXitoa32, kXitoa64 };

const char* formName(tForm form) {
  static const char* const kNames[] = {"itoa u32", "itoa u64", "xitoa u32", "xitoa u64"};
  return kNames[form];
}

// Gives the four calls one signature, so that a table row can name its form. The 32-bit forms keep
// only the low 32 bits of value, so a row for them must hold a value that fits if its text is to
// match the whole number.
char* convert(tForm form, char* buffer, uint64_t value, unsigned radix) {
  switch (form) {
    case kItoa32: return nZORAK100::itoa(buffer, nZORAK100::u32(value), radix);
    case kItoa64: return nZORAK100::itoa(buffer, nZORAK100::u64(value), radix);
    case kXitoa32: return nZORAK100::xitoa(buffer, nZORAK100::u32(value), radix);
    case kXitoa64: return nZORAK100::xitoa(buffer, nZORAK100::u64(value), radix);
  }
  return nullptr;
}

// The digits by the standard library, in upper case.
std::string referenceDigits(uint64_t value, unsigned radix) {
  // 64 binary digits are the longest text a 64-bit value can need. std::to_chars writes no
  // terminator, so the string has to be built from result.ptr and not from text alone.
  char text[65];
  std::to_chars_result result = std::to_chars(text, text + sizeof text, value, int(radix));
  std::string digits(text, result.ptr);
  // std::to_chars gives lower-case letters for digits above 9, while the conversions under test
  // write upper case: 255 in radix 16 arrives as "ff" and leaves as "FF".
  for (char& c : digits) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return digits;
}

// The prefix expected from xitoa. Radix 16 has its own form, radix 10 has none, and the others are
// written in decimal before a '#', so 5 in radix 2 becomes "2#101".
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
  // The whole storage starts as guard bytes, the usable part included, and 8 more follow it. A
  // write shortly past size therefore lands in the vector's own memory and is reported by the loop
  // below.
  std::vector<char> storage(size + 8, kGuard);
  char* buffer = storage.data();
  char* end = convert(buffer);
  // Stops here when the expected text and its NUL do not fit in size, which would mean a wrong
  // table row. This also keeps the reads below inside storage.
  ASSERT_LE(expected.size() + 1, size);
  EXPECT_EQ(expected, std::string(buffer, buffer + expected.size()));
  EXPECT_EQ('\0', buffer[expected.size()]);
  EXPECT_EQ(buffer + expected.size(), end);
  // Starts right behind the terminator, not at size, so unused room inside the buffer must stay
  // untouched too. For "FF" in a buffer of 68, bytes 3 to 75 must still hold the guard.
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
  // The rows cover zero, the largest values and both sides of a change in length. 1295 is 35 * 36
  // + 35, the largest two-digit number in radix 36, hence "ZZ".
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
    SCOPED_TRACE(::testing::Message() << formName(c.form) << " of " << c.value << " radix "
                                      << c.radix);
    // 68 bytes hold any row here: the longest possible text, a 64-bit value in radix 2 with its
    // prefix, takes 2 + 64 + 1 = 67.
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
  // Each size counts the prefix, the digits and the NUL. The largest 64-bit value has 41 digits in
  // radix 3, so its prefixed text takes 2 + 41 + 1 = 44 bytes.
  const tCase cases[] = {
      {kItoa32, k32, 2, 33},  {kItoa32, k32, 10, 11},   {kXitoa32, k32, 2, 35},
      {kXitoa32, k32, 16, 11}, {kItoa64, k64, 2, 65},   {kItoa64, k64, 10, 21},
      {kXitoa64, k64, 2, 67}, {kXitoa64, k64, 16, 19},  {kXitoa64, k64, 3, 44},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << formName(c.form) << " radix " << c.radix);
    // Passing 10 for the forms without a prefix makes referencePrefix answer the empty text.
    const std::string text = referencePrefix(c.form == kXitoa32 || c.form == kXitoa64 ? c.radix : 10) +
                             referenceDigits(c.value, c.radix);
    const std::string expected =
        (c.form == kItoa32 || c.form == kItoa64) ? referenceDigits(c.value, c.radix) : text;
    // Ties the size in the table to the reference text, so the conversion below runs with no spare
    // byte and a single byte too many hits a guard.
    ASSERT_EQ(c.size, expected.size() + 1);
    expectText(expected, c.size, [&](char* buffer) { return convert(c.form, buffer, c.value, c.radix); });
  }
}

TEST(ItoaTest, EveryRadixMatchesTheReferenceAndReadsBack) {
  // The fixed seed makes each run test the same values, so a reported failure can be repeated.
  std::mt19937_64 random(20240601);
  for (unsigned radix = 2; radix <= 36; ++radix) {
    for (int i = 0; i < 2000; ++i) {
      // Every length of value is as likely as every other.
      const uint64_t wide = random() >> (random() % 64);
      // Keeps the low 32 bits, so narrow equals wide only when wide is below 2^32. The 32-bit
      // calls must be compared with narrow.
      const uint32_t narrow = static_cast<uint32_t>(wide);
      SCOPED_TRACE(::testing::Message() << "radix " << radix << " value " << wide);
      char text[80];

      // The returned pointer serves as the end of the string, so one comparison checks both the
      // digits and the pointer.
      ASSERT_EQ(referenceDigits(narrow, radix), std::string(text, nZORAK100::itoa(text, narrow, radix)));
      ASSERT_EQ(referenceDigits(wide, radix),
                std::string(text, nZORAK100::itoa(text, nZORAK100::u64(wide), radix)));

      char* end = nZORAK100::xitoa(text, narrow, radix);
      ASSERT_EQ(referencePrefix(radix) + referenceDigits(narrow, radix), std::string(text, end));
      // The readers get no length and depend on the NUL that xitoa wrote, since the buffer still
      // holds digits from the calls above. They take the radix from the prefix.
      ASSERT_EQ(narrow, nZORAK100::xatoul(text));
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
  // In each round power is 10^(digits - 1), from 1 up to 10^19, the largest power of ten that fits
  // in 64 bits.
  for (int digits = 1; digits <= 20; ++digits) {
    // In the last round power * 2 - 1 exceeds 64 bits and wraps, which is defined for unsigned
    // types, to 1553255926290448383. That is still a valid value to compare.
    for (uint64_t value : {power - 1, power, power + 1, power * 2 - 1}) {
      char text[80];
      SCOPED_TRACE(::testing::Message() << value);
      ASSERT_EQ(referenceDigits(value, 10),
                std::string(text, nZORAK100::itoa(text, nZORAK100::u64(value), 10)));
      const uint32_t narrow = static_cast<uint32_t>(value);
      ASSERT_EQ(referenceDigits(narrow, 10), std::string(text, nZORAK100::itoa(text, narrow, 10)));
    }
    // One more multiplication after the last round would overflow, as 10^20 does not fit.
    if (digits < 20) power *= 10;
  }
}

// paditoa writes the lowest width digits without a prefix: zeros fill a short number and the
// leading digits of a long one are dropped. 0x12345 at width 4 gives "2345", and width 0 gives the
// empty text.
TEST(ItoaTest, PaditoaKeepsExactlyWidthDigits) {
  struct tCase {
    uint32_t value;
    uint32_t width;
    unsigned radix;
    const char* text;
  };
  const tCase cases[] = {
      {255, 4, 16, "00FF"},   {0x12345, 4, 16, "2345"}, {0, 3, 10, "000"},
      {7, 1, 10, "7"},        {12, 1, 10, "2"},          {5, 0, 10, ""},
      {0, 0, 2, ""},          {0xFFFFFFFF, 32, 2, "11111111111111111111111111111111"},
      {0xFFFFFFFF, 12, 10, "004294967295"}, {35, 3, 36, "00Z"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " width " << c.width << " radix " << c.radix);
    expectText(c.text, c.width + 1,
               [&](char* buffer) { return nZORAK100::paditoa(buffer, c.value, c.width, c.radix); });
  }

  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t value = static_cast<uint32_t>(random()) >> (random() % 32);
    const unsigned radix = 2 + random() % 35;
    // Widths run from 0 to 39. A 32-bit value has at most 32 digits, so both cutting and padding
    // can occur in every radix.
    const uint32_t width = random() % 40;
    std::string digits = referenceDigits(value, radix);
    // Builds the expected text from the full digits: "12345" at width 3 drops two characters and
    // leaves "345", while "FF" at width 4 gains two zeros.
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
      // A buffer of one byte leaves room for the NUL alone, so a digit or a prefix written before
      // the radix is rejected would show up in a guard byte.
      expectText("", 1, [&](char* buffer) { return convert(form, buffer, 12345, radix); });
    }
    // The requested width does not count here: no zeros are written for a bad radix, and the end
    // pointer is the buffer itself.
    expectText("", 1, [&](char* buffer) { return nZORAK100::paditoa(buffer, 12345, 8, radix); });
  }
}

TEST(ItoaTest, ArgumentsReachTheFormOfTheirWidth) {
  char text[80];
  const uint64_t wide = 0x100000005ull;  // 4294967301: the 32-bit form would write 5
  // The comma operator finishes the conversion before text is handed to the comparison.
  EXPECT_STREQ("4294967301", (nZORAK100::itoa(text, wide, 10), text));
  EXPECT_STREQ("0x100000005", (nZORAK100::xitoa(text, wide, 16), text));
  EXPECT_STREQ("4294967301", (nZORAK100::itoa(text, 4294967301ull, 10), text));
  EXPECT_STREQ("4294967301", (nZORAK100::itoa(text, static_cast<long long>(wide), 10), text));
  EXPECT_STREQ("0x100000005", (nZORAK100::xitoa(text, nZORAK100::u64(wide), 16), text));
  EXPECT_STREQ("0xFFFFFFFFFFFFFFFF", (nZORAK100::xitoa(text, ~0ull, 16), text));
  // Narrow built-in types stay with the 32-bit form; an int literal is not ambiguous.
  EXPECT_STREQ("FF", (nZORAK100::itoa(text, 255, 16), text));
  // -1 becomes 4294967295 in the 32-bit form. The 64-bit form would give 18446744073709551615, so
  // the text shows which one was chosen.
  EXPECT_STREQ("4294967295", (nZORAK100::itoa(text, -1, 10), text));
  EXPECT_STREQ("0xFFFFFFFF", (nZORAK100::xitoa(text, -1, 16), text));
  EXPECT_STREQ("2#101", (nZORAK100::xitoa(text, static_cast<unsigned short>(5), 2), text));
  EXPECT_STREQ("7", (nZORAK100::itoa(text, nZORAK100::u32(7), 10), text));
  // unsigned long has 32 bits on Windows and 64 on 64-bit Linux, so the value is small enough to
  // give the same text through either form.
  const unsigned long native = 300;
  EXPECT_STREQ("300", (nZORAK100::itoa(text, native, 10), text));
}
