// xatoul, xatol and xatou64 against a model of the documented reading rules: white space,
// an optional "0x", digits up to the radix with wrapping arithmetic, and the "R#digits" form
// after a decimal number. The text sits in a block of exactly its size, so a read past its
// terminator is an AddressSanitizer report.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <zoraku/numeric.h>

namespace {

int digitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class T>
T readModel(const unsigned char* s) {
  while (isSpace(*s)) ++s;
  T radix = 10;
  if (s[0] == '0' && s[1] == 'x') {
    radix = 16;
    s += 2;
  }
  T value = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (;;) {
      int d = digitValue(*s);
      if (d < 0 || static_cast<T>(d) >= radix) break;
      value = static_cast<T>(value * radix + static_cast<T>(d));
      ++s;
    }
    if (pass == 1 || radix != 10 || *s != '#') break;
    radix = value;
    value = 0;
    ++s;
  }
  return value;
}

int32_t readSignedModel(const unsigned char* s) {
  while (isSpace(*s)) ++s;
  bool negative = *s == '-';
  if (negative) ++s;
  uint32_t magnitude = readModel<uint32_t>(s);
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = static_cast<char*>(malloc(size + 1));
  if (text == nullptr) return 0;
  if (size != 0) memcpy(text, data, size);
  text[size] = '\0';
  const unsigned char* model = reinterpret_cast<const unsigned char*>(text);

  if (nZORAK100::xatoul(text) != readModel<uint32_t>(model)) abort();
  if (static_cast<uint64_t>(nZORAK100::xatou64(text)) != readModel<uint64_t>(model)) abort();
  if (static_cast<int32_t>(nZORAK100::xatol(text)) != readSignedModel(model)) abort();
  free(text);
  return 0;
}
