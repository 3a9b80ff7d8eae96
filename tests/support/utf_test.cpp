// The text codec: what each rule for broken input makes of every kind of broken UTF-8 and
// UTF-16, the round trips the two keeping rules promise, and output cut to the room given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/utf.h"

namespace {

using namespace nZORAK100::nUtf;

typedef std::vector<uint16_t> tUnits;
typedef std::vector<uint8_t> tBytes;

tBytes bytesOf(const std::string& text) { return tBytes(text.begin(), text.end()); }

const tBrokenInput kRules[] = {kStopAtBroken, kReplaceBroken, kKeepSurrogates, kEscapeBrokenBytes};
const char* const kRuleNames[] = {"stop", "replace", "keep", "escape"};

tUnits toUtf16(const tBytes& text, tBrokenInput broken, size_t* read = nullptr) {
  tConverted counted =
      utf16FromUtf8(text.data(), text.size(), static_cast<uint16_t*>(nullptr), 0, broken);
  tUnits out(counted.written, 0xEEEE);
  tConverted converted = utf16FromUtf8(text.data(), text.size(), out.data(), out.size(), broken);
  EXPECT_EQ(counted.read, converted.read);
  EXPECT_EQ(counted.written, converted.written);
  EXPECT_LE(converted.written, text.size());  // never more units than bytes
  if (read != nullptr) *read = converted.read;
  return out;
}

tBytes toUtf8(const tUnits& units, tBrokenInput broken, size_t* read = nullptr) {
  tConverted counted = utf8FromUtf16(units.data(), units.size(), nullptr, 0, broken);
  tBytes out(counted.written, 0xEE);
  tConverted converted = utf8FromUtf16(units.data(), units.size(), out.data(), out.size(), broken);
  EXPECT_EQ(counted.read, converted.read);
  EXPECT_EQ(counted.written, converted.written);
  if (read != nullptr) *read = converted.read;
  return out;
}

const uint16_t kFFFD = 0xFFFD;

TEST(Utf8ToUtf16, EachRuleForEachKindOfBrokenInput) {
  struct tCase {
    const char* what;
    std::string text;
    size_t stopsAt;  // kStopAtBroken: what it converts is the well-formed prefix
    tUnits replaced, kept, escaped;
  };
  const tCase cases[] = {
      {"well-formed",
       "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
       10,
       {'a', 0xE9, 0x65E5, 0xD83D, 0xDE00},
       {'a', 0xE9, 0x65E5, 0xD83D, 0xDE00},
       {'a', 0xE9, 0x65E5, 0xD83D, 0xDE00}},
      {"stray continuation byte", "\x80", 0, {kFFFD}, {kFFFD}, {0xDC80}},
      {"byte that is never UTF-8", "x\xFF", 1, {'x', kFFFD}, {'x', kFFFD}, {'x', 0xDCFF}},
      {"cut short at the end", "a\xC3", 1, {'a', kFFFD}, {'a', kFFFD}, {'a', 0xDCC3}},
      {"cut short by ASCII",
       "\xE6\x97x",
       0,
       {kFFFD, kFFFD, 'x'},
       {kFFFD, kFFFD, 'x'},
       {0xDCE6, 0xDC97, 'x'}},
      {"bad continuation", "\xC3\x28", 0, {kFFFD, '('}, {kFFFD, '('}, {0xDCC3, '('}},
      {"overlong '/'", "\xC0\xAF", 0, {kFFFD, kFFFD}, {kFFFD, kFFFD}, {0xDCC0, 0xDCAF}},
      {"overlong three bytes",
       "\xE0\x80\xAF",
       0,
       {kFFFD, kFFFD, kFFFD},
       {kFFFD, kFFFD, kFFFD},
       {0xDCE0, 0xDC80, 0xDCAF}},
      {"encoded high surrogate",
       "\xED\xA0\x80",
       0,
       {kFFFD, kFFFD, kFFFD},
       {0xD800},
       {0xDCED, 0xDCA0, 0xDC80}},
      {"encoded low surrogate",
       "z\xED\xB3\xBF",
       1,
       {'z', kFFFD, kFFFD, kFFFD},
       {'z', 0xDCFF},
       {'z', 0xDCED, 0xDCB3, 0xDCBF}},
      {"encoded pair stays two units",
       "\xED\xA0\xBD\xED\xB8\x80",
       0,
       {kFFFD, kFFFD, kFFFD, kFFFD, kFFFD, kFFFD},
       {0xD83D, 0xDE00},
       {0xDCED, 0xDCA0, 0xDCBD, 0xDCED, 0xDCB8, 0xDC80}},
      {"above U+10FFFF",
       "\xF4\x90\x80\x80",
       0,
       {kFFFD, kFFFD, kFFFD, kFFFD},
       {kFFFD, kFFFD, kFFFD, kFFFD},
       {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
      {"lead byte past F4",
       "\xF5\x80\x80\x80",
       0,
       {kFFFD, kFFFD, kFFFD, kFFFD},
       {kFFFD, kFFFD, kFFFD, kFFFD},
       {0xDCF5, 0xDC80, 0xDC80, 0xDC80}},
      {"zero byte is a character",
       std::string("a\0b", 3),
       3,
       {'a', 0, 'b'},
       {'a', 0, 'b'},
       {'a', 0, 'b'}},
  };
  for (const tCase& c : cases) {
    const tBytes text = bytesOf(c.text);
    size_t read = 0;
    tUnits stopped = toUtf16(text, kStopAtBroken, &read);
    EXPECT_EQ(c.stopsAt, read) << c.what;
    tUnits prefix = toUtf16(tBytes(text.begin(), text.begin() + c.stopsAt), kReplaceBroken);
    EXPECT_EQ(prefix, stopped) << c.what;
    EXPECT_EQ(c.replaced, toUtf16(text, kReplaceBroken)) << c.what;
    EXPECT_EQ(c.kept, toUtf16(text, kKeepSurrogates)) << c.what;
    EXPECT_EQ(c.escaped, toUtf16(text, kEscapeBrokenBytes)) << c.what;
    for (int rule = 1; rule < 4; ++rule) {
      toUtf16(text, kRules[rule], &read);
      EXPECT_EQ(text.size(), read) << c.what << ", " << kRuleNames[rule] << " reads it all";
    }
  }
}

TEST(Utf16ToUtf8, EachRuleForEachKindOfBrokenInput) {
  struct tCase {
    const char* what;
    tUnits units;
    size_t stopsAt;
    std::string replaced, kept, escaped;
  };
  const tCase cases[] = {
      {"well-formed",
       {'a', 0xE9, 0x65E5, 0xD83D, 0xDE00},
       5,
       "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
       "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
       "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
      {"lone high surrogate", {0xD800}, 0, "\xEF\xBF\xBD", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"high surrogate at the end",
       {'a', 0xD83D},
       1,
       "a\xEF\xBF\xBD",
       "a\xED\xA0\xBD",
       "a\xED\xA0\xBD"},
      {"lone low surrogate", {0xDC00}, 0, "\xEF\xBF\xBD", "\xED\xB0\x80", "\xED\xB0\x80"},
      {"an escaped byte", {'b', 0xDCFF}, 1, "b\xEF\xBF\xBD", "b\xED\xB3\xBF", "b\xFF"},
      {"the lowest escaped byte", {0xDC80}, 0, "\xEF\xBF\xBD", "\xED\xB2\x80", "\x80"},
      {"below the escaped bytes", {0xDC7F}, 0, "\xEF\xBF\xBD", "\xED\xB1\xBF", "\xED\xB1\xBF"},
      {"above the escaped bytes", {0xDD00}, 0, "\xEF\xBF\xBD", "\xED\xB4\x80", "\xED\xB4\x80"},
      {"pair in the wrong order",
       {0xDE00, 0xD83D},
       0,
       "\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xED\xB8\x80\xED\xA0\xBD",
       "\xED\xB8\x80\xED\xA0\xBD"},
      {"two high surrogates",
       {0xD800, 0xD800, 0xDC00},
       0,
       "\xEF\xBF\xBD\xF0\x90\x80\x80",
       "\xED\xA0\x80\xF0\x90\x80\x80",
       "\xED\xA0\x80\xF0\x90\x80\x80"},
      {"a pair is never an escaped byte",
       {0xD800, 0xDCFF},
       2,
       "\xF0\x90\x83\xBF",
       "\xF0\x90\x83\xBF",
       "\xF0\x90\x83\xBF"},
      {"zero unit is a character",
       {'a', 0, 0xD800},
       2,
       std::string("a\0\xEF\xBF\xBD", 5),
       std::string("a\0\xED\xA0\x80", 5),
       std::string("a\0\xED\xA0\x80", 5)},
  };
  for (const tCase& c : cases) {
    size_t read = 0;
    tBytes stopped = toUtf8(c.units, kStopAtBroken, &read);
    EXPECT_EQ(c.stopsAt, read) << c.what;
    EXPECT_EQ(toUtf8(tUnits(c.units.begin(), c.units.begin() + c.stopsAt), kReplaceBroken), stopped)
        << c.what;
    EXPECT_EQ(bytesOf(c.replaced), toUtf8(c.units, kReplaceBroken)) << c.what;
    EXPECT_EQ(bytesOf(c.kept), toUtf8(c.units, kKeepSurrogates)) << c.what;
    EXPECT_EQ(bytesOf(c.escaped), toUtf8(c.units, kEscapeBrokenBytes)) << c.what;
  }
}

// Every text of up to three units drawn from the edges of each range.
TEST(Utf16ToUtf8, KeepingSurrogatesEveryUtf16TextComesBack) {
  const uint16_t edges[] = {0,      'a',    0x7F,   0x80,   0x7FF,  0x800,  0xD7FF, 0xD800,
                            0xDBFF, 0xDC00, 0xDC80, 0xDCFF, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  size_t checked = 0;
  for (size_t length = 0; length <= 3; ++length) {
    size_t combinations = 1;
    for (size_t k = 0; k < length; ++k) combinations *= 16;
    for (size_t n = 0; n < combinations; ++n) {
      tUnits units;
      for (size_t k = 0, rest = n; k < length; ++k, rest /= 16) units.push_back(edges[rest % 16]);
      ASSERT_EQ(units, toUtf16(toUtf8(units, kKeepSurrogates), kKeepSurrogates));
      ++checked;
    }
  }
  EXPECT_EQ(1u + 16u + 256u + 4096u, checked);
}

// Every byte string of up to four bytes drawn from the edges of each kind of byte.
TEST(Utf8ToUtf16, EscapingBrokenBytesEveryByteStringComesBack) {
  const uint8_t edges[] = {0x00, 'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                           0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  const size_t kinds = sizeof edges;
  for (size_t length = 0; length <= 4; ++length) {
    size_t combinations = 1;
    for (size_t k = 0; k < length; ++k) combinations *= kinds;
    for (size_t n = 0; n < combinations; ++n) {
      tBytes text;
      for (size_t k = 0, rest = n; k < length; ++k, rest /= kinds) {
        text.push_back(edges[rest % kinds]);
      }
      ASSERT_EQ(text, toUtf8(toUtf16(text, kEscapeBrokenBytes), kEscapeBrokenBytes));
    }
  }
}

TEST(Utf16ToUtf8, WritesOnlyTheRoomGivenAndCountsTheWhole) {
  const uint16_t units[] = {'a', 0x65E5, 0xD83D, 0xDE00};  // 1 + 3 + 4 bytes
  for (size_t room = 0; room <= 9; ++room) {
    uint8_t out[10];
    for (uint8_t& b : out) b = 0xEE;
    tConverted converted = utf8FromUtf16(units, 4, out, room, kReplaceBroken);
    EXPECT_EQ(4u, converted.read);
    EXPECT_EQ(8u, converted.written);
    const uint8_t whole[] = {'a', 0xE6, 0x97, 0xA5, 0xF0, 0x9F, 0x98, 0x80};
    for (size_t i = 0; i < 10; ++i) {
      EXPECT_EQ(i < room && i < 8 ? whole[i] : 0xEE, out[i]) << "room " << room << " byte " << i;
    }
  }
}

TEST(Utf8ToUtf16, WritesOnlyTheRoomGivenAndCountsTheWhole) {
  const uint8_t text[] = {'a', 0xF0, 0x9F, 0x98, 0x80, 'b'};
  for (size_t room = 0; room <= 5; ++room) {
    uint16_t out[5] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    tConverted converted = utf16FromUtf8(text, sizeof text, out, room, kStopAtBroken);
    EXPECT_EQ(sizeof text, converted.read);
    EXPECT_EQ(4u, converted.written);
    const uint16_t whole[] = {'a', 0xD83D, 0xDE00, 'b'};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(i < room && i < 4 ? whole[i] : 0xEEEE, out[i]) << "room " << room << " unit " << i;
    }
  }
}

// The one-sequence readers say broken with 0 and leave the rules to the callers.
TEST(ReadUtf8, WellFormedSequencesOnlyAndSurrogatesWhenAsked) {
  struct tCase {
    std::string text;
    size_t length, withSurrogates;
    uint32_t point;
  };
  const tCase cases[] = {
      {"A", 1, 1, 'A'},
      {"\xC2\x80", 2, 2, 0x80},
      {"\xDF\xBF", 2, 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 3, 0x800},
      {"\xED\x9F\xBF", 3, 3, 0xD7FF},
      {"\xED\xA0\x80", 0, 3, 0xD800},
      {"\xED\xBF\xBF", 0, 3, 0xDFFF},
      {"\xEE\x80\x80", 3, 3, 0xE000},
      {"\xF0\x90\x80\x80", 4, 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 4, 0x10FFFF},
      {"\xC1\xBF", 0, 0, 0},
      {"\xE0\x9F\xBF", 0, 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0, 0},
      {"\xF4\x90\x80\x80", 0, 0, 0},
      {"\xE0\xA0", 0, 0, 0},
  };
  for (const tCase& c : cases) {
    const tBytes text = bytesOf(c.text);
    uint32_t point = 0xBAD;
    EXPECT_EQ(c.length, readUtf8(text.data(), text.size(), &point)) << c.text;
    if (c.length != 0) {
      EXPECT_EQ(c.point, point) << c.text;
    }
    point = 0xBAD;
    EXPECT_EQ(c.withSurrogates, readUtf8(text.data(), text.size(), &point, true)) << c.text;
    if (c.withSurrogates != 0) {
      EXPECT_EQ(c.point, point) << c.text;
    }
  }
}

}  // namespace
