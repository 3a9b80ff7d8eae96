// String helpers beside the C library's: the right-hand end of a text, and a substring search.
#include <zoraku/numeric.h>

#include <string.h>

namespace nZORAK100 {

char* xstrrncpy(char* destination, const char* source, unsigned int count) {
  if (count == 0) {
    *destination = '\0';
    return destination;
  }
  const size_t length = source != nullptr ? ::strlen(source) : 0;
  const size_t taken = length >= count ? count : length;
  // memmove: the caller may keep the end of a text in place.
  if (taken != 0) ::memmove(destination, source + (length - taken), taken);
  ::memset(destination + taken, 0, count - taken + 1);
  return destination + count;
}

char* strstr(const char* text, const char* pattern) {
  if (pattern == nullptr || *pattern == '\0') return const_cast<char*>(text);
  if (text == nullptr) return nullptr;
  // The C library's search finds the same first position, and fast.
  return const_cast<char*>(::strstr(text, pattern));
}

}  // namespace nZORAK100
