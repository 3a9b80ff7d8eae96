// The directory search's wildcard matcher against a plain dynamic-programming matcher of the
// same rules: '*' any run of characters, '?' exactly one, "*.*" as the whole pattern every
// name, anything else itself. A narrow character is one UTF-8 sequence (a valid lead byte
// with its continuation bytes) or else a single byte; a wide character is one unit.
// Input: byte 0 picks the width, byte 1 the pattern's share of the rest.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/wildcard.h"

namespace {

using nZORAK100::tWChar;

// Splits narrow text into its characters.
std::vector<std::string> charactersOf(const char* text, size_t length) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < length) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t n = (lead >= 0xC2 && lead <= 0xDF)   ? 2
               : (lead >= 0xE0 && lead <= 0xEF) ? 3
               : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                : 1;
    if (n > length - at) n = 1;
    for (size_t i = 1; i < n; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        n = 1;
        break;
      }
    }
    out.emplace_back(text + at, n);
    at += n;
  }
  return out;
}

std::vector<std::u16string> charactersOf(const tWChar* text, size_t length) {
  std::vector<std::u16string> out;
  for (size_t i = 0; i < length; ++i) out.emplace_back(1, static_cast<char16_t>(text[i]));
  return out;
}

template <class tCharacter>
bool matchModel(const std::vector<tCharacter>& pattern, const std::vector<tCharacter>& name) {
  static const tCharacter star(1, '*'), question(1, '?'), dot(1, '.');
  if (pattern.size() == 3 && pattern[0] == star && pattern[1] == dot && pattern[2] == star) {
    return true;
  }
  // row[j]: the pattern so far matches the first j characters of the name.
  std::vector<char> row(name.size() + 1, 0), next(name.size() + 1, 0);
  row[0] = 1;
  for (const tCharacter& p : pattern) {
    if (p == star) {
      next[0] = row[0];
      for (size_t j = 1; j <= name.size(); ++j) next[j] = row[j] || next[j - 1];
    } else {
      next[0] = 0;
      for (size_t j = 1; j <= name.size(); ++j) {
        next[j] = row[j - 1] && (p == question || p == name[j - 1]);
      }
    }
    row.swap(next);
  }
  return row[name.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool wide = (data[0] & 1) != 0;
  const uint8_t share = data[1];
  data += 2;
  size -= 2;

  if (!wide) {
    size_t patternLength = size == 0 ? 0 : share % (size + 1);
    // Exact-size copies: the matcher must stay inside the lengths it is given.
    char* pattern = static_cast<char*>(malloc(patternLength + 1));
    char* name = static_cast<char*>(malloc(size - patternLength + 1));
    if (pattern == nullptr || name == nullptr) abort();
    memcpy(pattern, data, patternLength);
    memcpy(name, data + patternLength, size - patternLength);
    bool ours = nZORAK100::nFs::matchesWildcard(pattern, patternLength, name, size - patternLength);
    bool model =
        matchModel(charactersOf(pattern, patternLength), charactersOf(name, size - patternLength));
    if (ours != model) abort();
    free(pattern);
    free(name);
  } else {
    size_t units = size / 2;
    size_t patternLength = units == 0 ? 0 : share % (units + 1);
    tWChar* pattern = static_cast<tWChar*>(malloc((patternLength + 1) * sizeof(tWChar)));
    tWChar* name = static_cast<tWChar*>(malloc((units - patternLength + 1) * sizeof(tWChar)));
    if (pattern == nullptr || name == nullptr) abort();
    for (size_t i = 0; i < units; ++i) {
      tWChar unit = static_cast<tWChar>(data[2 * i] | (data[2 * i + 1] << 8));
      if (i < patternLength)
        pattern[i] = unit;
      else
        name[i - patternLength] = unit;
    }
    bool ours =
        nZORAK100::nFs::matchesWildcard(pattern, patternLength, name, units - patternLength);
    bool model =
        matchModel(charactersOf(pattern, patternLength), charactersOf(name, units - patternLength));
    if (ours != model) abort();
    free(pattern);
    free(name);
  }
  return 0;
}
