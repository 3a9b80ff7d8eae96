/*
 * Checks the text-to-number readers xatoul, xatou64 and xatol against fixed tables and against a
 * slow model of the same rules. The model reads one digit at a time and cuts values to 32 or 64
 * bits. Table tests compare a reader with a literal value, then hand the same text to the
 * comparison helper, which runs all three readers beside the model. The digit-run and random tests
 * use the helper alone, so their strength rests on the model being right.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include <zoraku/numeric.h>

namespace {

// The reading rules written out step by step, in a given width (32 or 64 bits).
struct tReferenceReader {
  // 64 leaves values uncut, since uint64_t arithmetic already wraps there; any other value selects
  // the 32-bit mask.
  unsigned bits;

  uint64_t wrap(uint64_t value) const { return bits == 64 ? value : value & 0xFFFFFFFFull; }

  // A fixed set of six characters instead of std::isspace, whose answer depends on the locale and
  // which is undefined for negative char values.
  static bool isSpace(char c) {
    return std::string(" \t\n\v\f\r").find(c) != std::string::npos && c != '\0';
  }

  static int digitValue(char c) {
    const std::string lower = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::string upper = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (c == '\0') return -1;
    // The index in the string is the digit's value: 'z' is found at 35, while 'F' is missing from
    // the first string and found at 15 in the second.
    size_t at = lower.find(c);
    if (at == std::string::npos) at = upper.find(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
  }

  // Reads digits of radix from text at position at; leaves at on the first unread character.
  uint64_t digits(const std::string& text, size_t& at, uint64_t radix) const {
    uint64_t value = 0;
    while (at < text.size()) {
      const int digit = digitValue(text[at]);
      // A digit not below the radix ends the number, as any other character does: "2#1012" stops
      // before the 2 with value 5. Radix 0 therefore accepts nothing, and radix 1 accepts just
      // zeros.
      if (digit < 0 || static_cast<uint64_t>(digit) >= radix) break;
      // Cutting after both steps keeps value inside the width. For "4294967301" in 32 bits,
      // 429496730 * 10 wraps to 4, and adding the last digit gives 5.
      value = wrap(wrap(value * radix) + static_cast<uint64_t>(digit));
      ++at;
    }
    return value;
  }

  uint64_t read(const std::string& text) const {
    size_t at = 0;
    while (at < text.size() && isSpace(text[at])) ++at;
    // at is at most text.size(), so compare cannot throw, and a shorter rest is simply unequal.
    // The prefix is lower case only: "0X1F" falls to the decimal path and stops at the X with 0.
    if (text.compare(at, 2, "0x") == 0) {
      at += 2;
      return digits(text, at, 16);
    }
    const uint64_t value = digits(text, at, 10);
    if (at < text.size() && text[at] == '#') {
      ++at;
      // The number before '#' is the radix, already cut to the width. "4294967306#11" thus has
      // radix 10 in 32 bits and gives 11, but in 64 bits it gives 4294967307.
      return digits(text, at, value);
    }
    return value;
  }

  // Takes at most one minus and leaves the rest to read, which skips white space again. So "- 5"
  // is -5, while the second minus of "--5" is no digit and gives 0.
  int64_t readSigned(const std::string& text) const {
    size_t at = 0;
    while (at < text.size() && isSpace(text[at])) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    const uint64_t magnitude = read(text.substr(at + (negative ? 1 : 0)));
    // The negation is done in uint64_t, where it wraps, and the cast keeps the low 32 bits:
    // "-4294967295" becomes 1.
    const uint32_t bitsOf = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    return bitsOf >= 0x80000000u ? static_cast<int64_t>(bitsOf) - 0x100000000ll : bitsOf;
  }
};

const tReferenceReader kReader32{32};
const tReferenceReader kReader64{64};

// The text must hold no NUL character: the readers get c_str() and would stop there, while the
// model goes on to text.size().
void expectReadsLikeTheReference(const std::string& text) {
  SCOPED_TRACE(::testing::Message() << "text \"" << text << "\"");
  EXPECT_EQ(kReader32.read(text), nZORAK100::xatoul(text.c_str()));
  EXPECT_EQ(kReader64.read(text), static_cast<uint64_t>(nZORAK100::xatou64(text.c_str())));
  EXPECT_EQ(kReader32.readSigned(text), nZORAK100::xatol(text.c_str()));
}

}  // namespace

TEST(XatoulTest, DocumentedTexts) {
  struct tCase {
    const char* text;
    uint32_t value;
  };
  // The row for "\xA0" splits its literal in two because a hex escape would otherwise swallow the
  // 5 as a further digit.
  const tCase cases[] = {
      {"  0x1A", 26},
      {"0x", 0},
      {"12abc", 12},
      {"16#ff", 255},
      {"16#FF", 255},
      {"2#1012", 5},
      {"0x10#5", 16},
      {"0#5", 0},
      {"1#000", 0},
      {"4294967296", 0},
      {"4294967301", 5},
      {"0X1F", 0},
      {"+5", 0},
      {"", 0},
      {"abc", 0},
      {"\t\n\v\f\r 42", 42},
      {"0xffFF", 0xFFFF},
      {"0x 5", 0},
      {"36#zZ", 1295},
      {"8#9", 0},
      {"37#10", 37},
      {"100#ZZ", 3535},
      {"#5", 0},
      {"10#", 0},
      {"2#10#11", 2},
      {"4294967306#5", 5},
      {"0xFFFFFFFF1", 0xFFFFFFF1},
      {"007", 7},
      {"5\xC2\xB5", 5},
      {"\xA0"
       "5",
       0},
      {"12 34", 12},
      {"0x-1", 0},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text \"" << c.text << "\"");
    EXPECT_EQ(c.value, nZORAK100::xatoul(c.text));
    // Running the same text through the model ties the model to the literal values as well.
    expectReadsLikeTheReference(c.text);
  }
}

TEST(XatoulTest, SixtyFourBitsWrapAndTakeAWideRadix) {
  struct tCase {
    const char* text;
    uint64_t value;
  };
  // 18446744073709551621 is 2^64 + 5, hence 5; a seventeenth hex digit pushes the first one out of
  // the width.
  const tCase cases[] = {
      {"18446744073709551615", 0xFFFFFFFFFFFFFFFFull},
      {"18446744073709551616", 0},
      {"18446744073709551621", 5},
      {"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
      {"0x1FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
      {"4294967296", 0x100000000ull},
      {"4294967306#5", 5},  // the radix keeps 64 bits: one digit 5 of a huge radix
      {"4294967306#11", 4294967306ull + 1},
      {"36#3W5E11264SGSF", 0xFFFFFFFFFFFFFFFFull},
      {"2#1111111111111111111111111111111111111111111111111111111111111111", ~0ull},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text \"" << c.text << "\"");
    EXPECT_EQ(c.value, static_cast<uint64_t>(nZORAK100::xatou64(c.text)));
    expectReadsLikeTheReference(c.text);
  }
}

TEST(XatoulTest, DigitRunsOfEveryLengthReadLikeTheReference) {
  // Runs around each length where the readers change step (8 and 9 digits and their
  // multiples), with leading zeros and past the width.
  for (const char* digit : {"9", "1", "0", "7"}) {
    for (size_t length = 1; length <= 42; ++length) {
      std::string run;
      // Runs longer than one digit start with 1, so the runs of "0" are powers of the radix:
      // length 3 gives "100", and "199" for "9".
      for (size_t i = 0; i < length; ++i) run += (i == 0 && length > 1) ? "1" : digit;
      expectReadsLikeTheReference(run);
      expectReadsLikeTheReference("0x" + run);
      expectReadsLikeTheReference("0xF" + run);
      expectReadsLikeTheReference(std::string(length, '0') + "42");
      expectReadsLikeTheReference("36#" + run + "z");
    }
  }
}

TEST(XatoulTest, XatolTakesOneMinus) {
  struct tCase {
    const char* text;
    int32_t value;
  };
  // The minimum is written as a subtraction because 2147483648 does not fit in an int before the
  // minus is applied.
  const tCase cases[] = {
      {"-0x10", -16},
      {"- 5", -5},
      {"--5", 0},
      {"-8#17", -15},
      {"4294967295", -1},
      {"2147483648", -2147483647 - 1},
      {"-2147483648", -2147483647 - 1},
      {"  -\t7", -7},
      {"-", 0},
      {"+5", 0},
      {"-+5", 0},
      {"2147483647", 2147483647},
      {"-4294967295", 1},
      {"5-", 5},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text \"" << c.text << "\"");
    EXPECT_EQ(c.value, nZORAK100::xatol(c.text));
    expectReadsLikeTheReference(c.text);
  }
}

// The comparison helper is left out here, as a std::string cannot be built from a null pointer.
TEST(XatoulTest, NullTextReadsAsZero) {
  EXPECT_EQ(0u, nZORAK100::xatoul(nullptr));
  EXPECT_EQ(0, nZORAK100::xatol(nullptr));
  EXPECT_EQ(0u, static_cast<uint64_t>(nZORAK100::xatou64(nullptr)));
}

TEST(XatoulTest, RandomTextsReadLikeTheReference) {
  // Pieces that exercise every rule: white space, prefixes, radix forms, signs, letters of both
  // cases, bytes above 127, and long digit runs that overflow.
  const std::string pieces[] = {" ",          "\t",
                                "\n",         "\v",
                                "\f",         "\r",
                                "0",          "1",
                                "7",          "9",
                                "a",          "f",
                                "g",          "z",
                                "A",          "F",
                                "Z",          "x",
                                "X",          "0x",
                                "#",          "-",
                                "+",          "16#",
                                "36#",        "2#",
                                "0#",         "1#",
                                "37#",        "\x80",
                                "\xff",       "99999999999",
                                "4294967296", "18446744073709551616",
                                "@",          "[",
                                "`",          "{",
                                "/",          ":"};
  const size_t pieceCount = sizeof pieces / sizeof pieces[0];
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(42);
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    for (size_t n = random() % 8; n > 0; --n) text += pieces[random() % pieceCount];
    expectReadsLikeTheReference(text);
    // Stops at the first text that fails; the expectations alone would let the loop go on and
    // report thousands more.
    if (::testing::Test::HasFailure()) return;
  }
}
