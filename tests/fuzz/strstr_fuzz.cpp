// The library's strstr against the documented search (every position of the text in order,
// the first where the whole pattern stands) and against the C library's: the same position or
// the same null for any text and pattern. The input is split at its first 0xFF byte (no 0xFF:
// the pattern is empty); each part is cut at its first NUL and kept in a block of exactly its
// size.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <zoraku/numeric.h>

namespace {

char* exactCopy(const uint8_t* bytes, size_t length) {
  const void* nul = memchr(bytes, 0, length);
  if (nul != nullptr) length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy == nullptr) abort();
  if (length != 0) memcpy(copy, bytes, length);
  copy[length] = '\0';
  return copy;
}

const char* searchModel(const char* text, const char* pattern) {
  size_t textLength = strlen(text), patternLength = strlen(pattern);
  if (patternLength == 0) return text;
  for (size_t at = 0; at + patternLength <= textLength; ++at) {
    size_t i = 0;
    while (i < patternLength && text[at + i] == pattern[i]) ++i;
    if (i == patternLength) return text + at;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0xFF, size));
  size_t textLength = split != nullptr ? static_cast<size_t>(split - data) : size;
  char* text = exactCopy(data, textLength);
  char* pattern =
      split != nullptr ? exactCopy(split + 1, size - textLength - 1) : exactCopy(data, 0);

  const char* found = nZORAK100::strstr(text, pattern);
  if (found != searchModel(text, pattern)) abort();
  if (found != ::strstr(text, pattern)) abort();
  // A null pattern answers the text itself; a null text answers null.
  if (nZORAK100::strstr(text, nullptr) != text) abort();
  if (nZORAK100::strstr(nullptr, pattern) != nullptr) abort();
  free(text);
  free(pattern);
  return 0;
}
