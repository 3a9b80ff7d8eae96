/*
 * Tests a copy that keeps the right-hand end of a text and a substring search that accepts null
 * pointers. The copy is checked byte by byte in a buffer with guard bytes, the search by the
 * position of the returned pointer, from tables and against std::string::find on random texts. The
 * C library's strstr is included under both of its names, so the qualified calls also show that
 * the three can live side by side.
 */
#include <gtest/gtest.h>

// The C library's strstr in every spelling, next to the library's own.
#include <string.h>
#include <cstring>

#include <random>
#include <string>
#include <vector>

#include <zoraku/numeric.h>

TEST(XstrrncpyTest, KeepsTheRightHandEndAndPadsToCount) {
  struct tCase {
    const char* source;
    unsigned count;
    // A std::string because the padding NULs are part of the expectation; the s suffix keeps them,
    // so "ab\0\0\0"s has 5 bytes.
    std::string bytes;  // count + 1 bytes, the last NUL included
  };
  using namespace std::string_literals;
  // Count 3 keeps "def" of "abcdef", while count 4 turns "ab" into two letters and three NULs. A
  // null source behaves like an empty one.
  const tCase cases[] = {
      {"abcdef", 3, "def\0"s},    {"ab", 4, "ab\0\0\0"s}, {"abc", 3, "abc\0"s},
      {"abcdef", 6, "abcdef\0"s}, {"abcdef", 1, "f\0"s},  {"", 2, "\0\0\0"s},
      {nullptr, 2, "\0\0\0"s},    {"abc", 0, "\0"s},      {nullptr, 0, "\0"s},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.source != nullptr ? c.source : "(null)") << " count " << c.count);
    // The call may write count + 1 bytes; the other 8 must keep their 'Q'.
    std::vector<char> destination(c.count + 9, 'Q');
    char* end = nZORAK100::xstrrncpy(destination.data(), c.source, c.count);
    // The end is always count bytes in, even when the text is shorter and the rest is padding.
    EXPECT_EQ(destination.data() + c.count, end);
    EXPECT_EQ(c.bytes, std::string(destination.data(), c.count + 1));
    for (size_t i = c.count + 1; i < destination.size(); ++i) ASSERT_EQ('Q', destination[i]) << i;
  }
}

TEST(XstrrncpyTest, KeepsTheEndOfATextInPlace) {
  char text[] = "abcdef";
  // Source and destination overlap: bytes 2 to 5 move to 0 to 3, so bytes 2 and 3 are both read
  // and overwritten. Copying in the wrong direction would spoil them.
  char* end = nZORAK100::xstrrncpy(text, text, 4);
  EXPECT_STREQ("cdef", text);
  EXPECT_EQ(text + 4, end);
}

TEST(StrstrTest, FindsTheFirstFullMatch) {
  struct tCase {
    const char* text;
    const char* pattern;
    int at;  // -1: null
  };
  // "aab" with "ab" needs a restart after a partial match: the try at 0 fails on its second
  // letter, and the search must go on at 1. A null pattern matches at 0, as an empty one does.
  const tCase cases[] = {
      {"aab", "ab", 1},        {"hello", "", 0},      {"", "", 0},
      {"", "a", -1},           {"hello", "lo", 3},    {"hello", "hello", 0},
      {"hello", "helloo", -1}, {"abcabc", "c", 2},    {"abc", "d", -1},
      {"aaa", "aa", 0},        {"ab\xff", "\xff", 2}, {"hello", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "\"" << c.text << "\" / " << (c.pattern != nullptr ? c.pattern : "(null)"));
    char* found = nZORAK100::strstr(c.text, c.pattern);
    if (c.at < 0) {
      EXPECT_EQ(nullptr, found);
    } else {
      // Compares addresses, so the result must point into the text that was passed in.
      EXPECT_EQ(c.text + c.at, found);
    }
  }
}

TEST(StrstrTest, NullTextFindsNothingUnlessThePatternIsEmpty) {
  // A null text gives null for each pattern here, including the empty and null ones that match at
  // offset 0 in a real text.
  EXPECT_EQ(nullptr, nZORAK100::strstr(nullptr, "a"));
  EXPECT_EQ(nullptr, nZORAK100::strstr(nullptr, ""));
  EXPECT_EQ(nullptr, nZORAK100::strstr(nullptr, nullptr));
}

TEST(StrstrTest, RandomTextsMatchAPlainSearch) {
  std::mt19937 random(3);
  for (int i = 0; i < 20000; ++i) {
    std::string text, pattern;
    // Three letters and short lengths make matches, repeats and partial matches frequent. Either
    // string can be empty, and then find returns 0 for the empty pattern.
    for (size_t n = random() % 12; n > 0; --n) text += static_cast<char>('a' + random() % 3);
    for (size_t n = random() % 4; n > 0; --n) pattern += static_cast<char>('a' + random() % 3);
    const size_t at = text.find(pattern);
    char* found = nZORAK100::strstr(text.c_str(), pattern.c_str());
    ASSERT_EQ(at == std::string::npos ? nullptr : text.c_str() + at, found)
        << "\"" << text << "\" / \"" << pattern << "\"";
  }
}

TEST(StrstrTest, QualifiedCallsReachEachLibrary) {
  const char text[] = "find me";
  // Each call below resolves to one function; the library's answers a null pattern, which the
  // C library must never be given.
  const char* fromC = ::strstr(text, "me");
  const char* fromStd = std::strstr(text, "me");
  char* fromLibrary = nZORAK100::strstr(text, "me");
  EXPECT_EQ(fromC, fromLibrary);
  EXPECT_EQ(fromStd, fromLibrary);
  EXPECT_EQ(text, nZORAK100::strstr(text, nullptr));
  // The exact pointer type selects the library's function with two const char* parameters and a
  // char* result, and the call through it must find "me" at offset 5.
  char* (*library)(const char*, const char*) = &nZORAK100::strstr;
  EXPECT_EQ(text + 5, library(text, "me"));
}
