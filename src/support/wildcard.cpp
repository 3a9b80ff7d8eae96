#include "support/wildcard.h"

#include <string.h>

namespace nZORAK100 {
namespace nFs {
namespace {

// Units of the character that starts at text[at] (at < end).
size_t characterLength(const char* text, size_t at, size_t end) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 1;
  if (length == 1 || length > end - at) return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

size_t characterLength(const tWChar*, size_t, size_t) { return 1; }

template <class C>
bool matchText(const C* pattern, size_t patternLength, const C* name, size_t nameLength) {
  // The patterns that match every name, the common case of a listing.
  if ((patternLength == 1 && pattern[0] == C('*')) ||
      (patternLength == 3 && pattern[0] == C('*') && pattern[1] == C('.') && pattern[2] == C('*')))
    return true;
  // Greedy scan that returns to the last '*' on a mismatch: with '*' and '?' as the only
  // wildcards, the last star alone decides, so this is linear in practice and never
  // exponential.
  const size_t kNoStar = static_cast<size_t>(-1);
  size_t p = 0, n = 0;
  size_t starPattern = kNoStar, starName = 0;
  while (n < nameLength) {
    if (p < patternLength && pattern[p] == C('*')) {
      starPattern = ++p;
      starName = n;
      continue;
    }
    size_t nameStep = characterLength(name, n, nameLength);
    if (p < patternLength) {
      if (pattern[p] == C('?')) {
        ++p;
        n += nameStep;
        continue;
      }
      size_t patternStep = characterLength(pattern, p, patternLength);
      if (patternStep == nameStep && memcmp(pattern + p, name + n, nameStep * sizeof(C)) == 0) {
        p += patternStep;
        n += nameStep;
        continue;
      }
    }
    if (starPattern == kNoStar) return false;
    starName += characterLength(name, starName, nameLength);
    n = starName;
    p = starPattern;
  }
  while (p < patternLength && pattern[p] == C('*')) ++p;
  return p == patternLength;
}

}  // namespace

bool matchesWildcard(const char* pattern, size_t patternLength, const char* name,
                     size_t nameLength) noexcept {
  return matchText(pattern, patternLength, name, nameLength);
}

bool matchesWildcard(const tWChar* pattern, size_t patternLength, const tWChar* name,
                     size_t nameLength) noexcept {
  return matchText(pattern, patternLength, name, nameLength);
}

}  // namespace nFs
}  // namespace nZORAK100
