// The store's text helpers: UTF-8 names widened for the store, which stops at the first
// broken byte (the name then matches nothing), and the folding of names.
#include <gtest/gtest.h>

#include <string>

#include "store/unicode_text.h"

namespace {

using namespace nZORAK100;

typedef std::basic_string<tWChar> tWide;

TEST(UnicodeText, WideningStopsAtTheFirstBrokenByteAndKeepsWhatCameBefore) {
  struct tCase {
    std::string text;
    nUnicode::tConversion result;
    tWide units;  // what the string holds after the call
  };
  const tCase cases[] = {
      {"", nUnicode::kConverted, {}},
      {"SOFTWARE\\Corvane",
       nUnicode::kConverted,
       {'S', 'O', 'F', 'T', 'W', 'A', 'R', 'E', '\\', 'C', 'o', 'r', 'v', 'a', 'n', 'e'}},
      {"Pr\xC3\xBC"
       "f \xE6\xB8\xAC \xF0\x9F\x98\x80",
       nUnicode::kConverted,
       {'P', 'r', 0xFC, 'f', ' ', 0x6E2C, ' ', 0xD83D, 0xDE00}},
      {"a\xC3", nUnicode::kInvalidInput, {'a'}},
      {"ab\xFF"
       "cd",
       nUnicode::kInvalidInput,
       {'a', 'b'}},
      {"x\xED\xA0\x80y", nUnicode::kInvalidInput, {'x'}},
      {"\xC0\xAF", nUnicode::kInvalidInput, {}},
      {"\xF4\x90\x80\x80", nUnicode::kInvalidInput, {}},
      {"\xE2\x82\xAC\x80", nUnicode::kInvalidInput, {0x20AC}},
  };
  for (const tCase& c : cases) {
    tWString out;
    out.push_back('Q');  // appended to, never replaced
    nUnicode::tConversion result = nUnicode::appendUtf8AsUtf16(
        reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), out);
    EXPECT_EQ(c.result, result) << c.text;
    EXPECT_EQ(tWide(1, 'Q') + c.units, tWide(out.c_str(), out.size())) << c.text;
  }
}

TEST(UnicodeText, NamesFoldToTheirCapitals) {
  const tWChar pairs[][2] = {{'a', 'A'},     {'z', 'Z'},     {0xE9, 0xC9},   {0xFF, 0x178},
                             {0x101, 0x100}, {0x17E, 0x17D}, {0x3B1, 0x391}, {0x3C2, 0x3A3},
                             {0x430, 0x410}, {0x451, 0x401}, {0x4CF, 0x4C0}, {'1', '1'}};
  for (const auto& pair : pairs) {
    EXPECT_EQ(pair[1], nUnicode::foldCase(pair[0])) << static_cast<unsigned>(pair[0]);
    EXPECT_EQ(pair[1], nUnicode::foldCase(pair[1])) << static_cast<unsigned>(pair[1]);
  }
  // The dotless i and the long s have capitals I and S, but the registry does not fold them
  // (Wine's import keeps "ORVDıR" apart from "ORVDIR"), and their capitals stay apart too.
  for (tWChar unit : {tWChar(0x131), tWChar(0x17F), tWChar(0x130)}) {
    EXPECT_EQ(unit, nUnicode::foldCase(unit)) << static_cast<unsigned>(unit);
  }
  const tWChar dotless[] = {'O', 'R', 'V', 'D', 0x131, 'R'};
  const tWChar plain[] = {'O', 'R', 'V', 'D', 'I', 'R'};
  const tWChar longS[] = {'O', 'R', 'V', 'D', 'I', 0x17F};
  const tWChar plainS[] = {'o', 'r', 'v', 'd', 'i', 's'};
  EXPECT_FALSE(nUnicode::equalIgnoringCase(dotless, 6, plain, 6));
  EXPECT_FALSE(nUnicode::equalIgnoringCase(longS, 6, plainS, 6));

  const tWChar a[] = {'S', 'o', 'f', 't', 0xE9};
  const tWChar b[] = {'s', 'O', 'F', 'T', 0xC9};
  EXPECT_TRUE(nUnicode::equalIgnoringCase(a, 5, b, 5));
  EXPECT_FALSE(nUnicode::equalIgnoringCase(a, 5, b, 4));
}

}  // namespace
