// The wildcard matcher of the POSIX search, against a table and against a plain recursive
// reference on every short pattern and name over a small alphabet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wildcard.h"

using nZORAK100::tWChar;
using nZORAK100::nFs::matchesWildcard;

namespace {

// Both lengths are passed explicitly, so an empty pattern or name is a zero size and no terminator
// is relied on.
bool match(const std::string& pattern, const std::string& name) {
  return matchesWildcard(pattern.data(), pattern.size(), name.data(), name.size());
}
// The sizes count 16-bit units, and the cast relies on tWChar being as wide as char16_t.
bool match(const std::u16string& pattern, const std::u16string& name) {
  return matchesWildcard(reinterpret_cast<const tWChar*>(pattern.data()), pattern.size(),
                         reinterpret_cast<const tWChar*>(name.data()), name.size());
}

// Letter case counts, so "*.txt" refuses "a.TXT". "*.*" alone also takes names without a dot,
// while "*." still needs one. The literal written in two pieces keeps its "a" out of the hex
// escape, which would otherwise read on.
TEST(WildcardTest, Table) {
  struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "", true},
      {"*", "anything.at.all", true},
      {"*.*", "no-dot", true},
      {"*.*", "a.b", true},
      {"*.*", ".", true},
      {"*.txt", "a.txt", true},
      {"*.txt", ".txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.TXT", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcbc", true},
      {"a*b*c", "acb", false},
      {"**a", "bba", true},
      {"*a*", "bab", true},
      {"*a", "b", false},
      {"exact.name", "exact.name", true},
      {"exact.name", "exact.names", false},
      {"Exact", "exact", false},
      {"", "", true},
      {"", "a", false},
      {"*.", "a.", true},
      {"*.", "a", false},   // no DOS forms
      {"a??", "a", false},  // a '?' never matches nothing
      {".*", "..", true},
      // One character is one UTF-8 sequence.
      {"?", "\xC3\xA9", true},
      {"??", "\xC3\xA9", false},
      {"?.txt", "\xE2\x82\xAC.txt", true},
      {"*?", "\xE2\x82\xAC", true},
      {"*??", "\xE2\x82\xAC", false},
      {"?", "\xF0\x9F\x98\x80", true},
      {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
      // A byte that starts no complete sequence is a character of its own.
      {"?", "\xFF", true},
      {"??", "\xC3", false},
      {"?", "\xC3", true},
      {"??",
       "\xC3"
       "a",
       true},
      {"?", "\x80\x80", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match(std::string(c.pattern), std::string(c.name)), c.matches)
        << "pattern '" << c.pattern << "' name '" << c.name << "'";
  }
}

TEST(WildcardTest, WideTextCountsUnits) {
  EXPECT_TRUE(match(u"?", u"\u00E9"));
  EXPECT_TRUE(match(u"?.txt", u"\u20AC.txt"));
  EXPECT_FALSE(match(u"?", u"\U0001F600"));  // two units, as the Windows search counts
  EXPECT_TRUE(match(u"??", u"\U0001F600"));
  EXPECT_TRUE(match(u"*.*", u"x"));
  EXPECT_FALSE(match(u"a*", u"A"));
}

// Reference: the rules written as recursion over characters.
size_t unitsOf(const std::string& s, size_t at) {
  // The caller must keep the position below the size, because the byte is read before any check.
  unsigned char lead = static_cast<unsigned char>(s[at]);
  // Bytes 0x80 to 0xC1 and 0xF5 upward cannot lead a sequence, so each counts as one character.
  size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
             : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                            : 1;
  // A sequence cut off by the end of the text falls back to one byte: a final C3 asks for 2 with 1
  // left.
  if (n > s.size() - at) return 1;
  // Every later byte must have the form 10xxxxxx. In C3 61 the second byte masks to 0x40, so C3
  // stands alone and the text has two characters.
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Answers whether the pattern from i matches the whole name from j. Both positions must lie on
// character starts, which each step keeps by advancing a full sequence.
bool reference(const std::string& p, size_t i, const std::string& s, size_t j) {
  if (i == p.size()) return j == s.size();
  if (p[i] == '*') {
    // The star takes no character first, then one more each round. The end test follows the
    // recursion, so a star may also swallow the entire rest: "a*" against "ab" succeeds at k = 2.
    for (size_t k = j;; k += unitsOf(s, k)) {
      if (reference(p, i + 1, s, k)) return true;
      if (k == s.size()) return false;
    }
  }
  // Stars are dealt with above, so whatever pattern is left needs a character here.
  if (j == s.size()) return false;
  size_t sn = unitsOf(s, j);
  if (p[i] == '?') return reference(p, i + 1, s, j + sn);
  size_t pn = unitsOf(p, i);
  // Comparing lengths first keeps a lone C3 in the name from matching the start of C3 A9 in the
  // pattern.
  return pn == sn && p.compare(i, pn, s, j, sn) == 0 && reference(p, i + pn, s, j + sn);
}

// Adds the prefix before going deeper, so the result holds the empty text and all shorter lengths
// too. Six pieces up to length 4 give 1 + 6 + 36 + 216 + 1296 = 1555 texts.
void every(const std::vector<std::string>& alphabet, size_t length, std::string prefix,
           std::vector<std::string>& out) {
  out.push_back(prefix);
  if (length == 0) return;
  for (const std::string& a : alphabet) every(alphabet, length - 1, prefix + a, out);
}

TEST(WildcardTest, AgreesWithTheReferenceOnEveryShortText) {
  std::vector<std::string> patterns, names;
  every({"a", "b", "*", "?", ".", "\xC3\xA9"}, 4, "", patterns);
  every({"a", "b", ".", "\xC3\xA9", "\xC3"}, 4, "", names);
  size_t checked = 0;
  for (const std::string& p : patterns) {
    for (const std::string& n : names) {
      // The recursion would demand a dot for "*.*", so that one pattern is granted here.
      bool expected = p == "*.*" || reference(p, 0, n, 0);
      ASSERT_EQ(match(p, n), expected) << "pattern '" << p << "' name '" << n << "'";
      ++checked;
    }
  }
  // Guards against lists that came out too short: 1555 patterns times 781 names make 1214455
  // pairs.
  EXPECT_GT(checked, 1000000u);
}

TEST(WildcardTest, ManyStarsStayFast) {
  // Backtracking that is not bounded would take ages here.
  std::string pattern(200, '*');
  pattern += "b";
  // No name character is a "b", so each way of sharing the letters among the 200 stars fails.
  std::string name(5000, 'a');
  EXPECT_FALSE(match(pattern, name));
  EXPECT_TRUE(match(pattern, name + "b"));
}

}  // namespace
