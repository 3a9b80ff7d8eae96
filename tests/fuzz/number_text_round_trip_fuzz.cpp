// itoa, xitoa and paditoa against a model of their digit text, each writing into a block of
// exactly the size its text needs (so a byte too many is an AddressSanitizer report), and the
// round trip back: the readers give every value that xitoa wrote, in every radix. Radixes
// outside 2..36 must write the empty text and answer the buffer itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zoraku/numeric.h>

namespace {

using nZORAK100::u32;
using nZORAK100::u64;

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string digitsModel(uint64_t value, unsigned radix) {
  if (radix < 2 || radix > 36) return std::string();
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value % radix]);
    value /= radix;
  } while (value != 0);
  return out;
}

std::string prefixModel(unsigned radix) {
  if (radix < 2 || radix > 36) return std::string();
  if (radix == 16) return "0x";
  if (radix == 10) return std::string();
  return std::to_string(radix) + "#";
}

std::string padModel(uint32_t value, uint32_t width, unsigned radix) {
  if (radix < 2 || radix > 36) return std::string();
  std::string out(width, '0');
  for (uint32_t i = width; i > 0 && value != 0; --i) {
    out[i - 1] = kDigits[value % radix];
    value /= radix;
  }
  return out;
}

// Runs a writer on a block of exactly expected.size() + 1 bytes and checks text and result.
template <class Writer>
void expectWrites(const std::string& expected, Writer writer) {
  char* buffer = static_cast<char*>(malloc(expected.size() + 1));
  if (buffer == nullptr) abort();
  char* end = writer(buffer);
  if (end != buffer + expected.size()) abort();
  if (memcmp(buffer, expected.c_str(), expected.size() + 1) != 0) abort();
  free(buffer);
}

uint64_t load(const uint8_t* data, size_t size, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) {
    value = (value << 8) | (at + i < size ? data[at + i] : 0);
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t value32 = static_cast<uint32_t>(load(data, size, 0, 4));
  const uint64_t value64 = load(data, size, 4, 8);
  const unsigned radix = static_cast<unsigned>(load(data, size, 12, 1) % 40);  // 2..36 and beyond
  const uint32_t width = static_cast<uint32_t>(load(data, size, 13, 1) % 48);

  expectWrites(digitsModel(value32, radix),
               [&](char* b) { return nZORAK100::itoa(b, u32(value32), radix); });
  expectWrites(digitsModel(value64, radix),
               [&](char* b) { return nZORAK100::itoa(b, u64(value64), radix); });
  expectWrites(padModel(value32, width, radix),
               [&](char* b) { return nZORAK100::paditoa(b, u32(value32), width, radix); });

  const bool inRange = radix >= 2 && radix <= 36;
  const std::string text32 = inRange ? prefixModel(radix) + digitsModel(value32, radix) : "";
  const std::string text64 = inRange ? prefixModel(radix) + digitsModel(value64, radix) : "";
  expectWrites(text32, [&](char* b) { return nZORAK100::xitoa(b, u32(value32), radix); });
  expectWrites(text64, [&](char* b) { return nZORAK100::xitoa(b, u64(value64), radix); });

  if (inRange) {
    // Read back what xitoa wrote. The 32-bit reader of a 64-bit text keeps its low half,
    // since the digits are accumulated modulo 2^32.
    if (nZORAK100::xatoul(text32.c_str()) != value32) abort();
    if (static_cast<uint64_t>(nZORAK100::xatou64(text32.c_str())) != value32) abort();
    if (static_cast<uint32_t>(nZORAK100::xatol(text32.c_str())) != value32) abort();
    if (static_cast<uint64_t>(nZORAK100::xatou64(text64.c_str())) != value64) abort();
    if (nZORAK100::xatoul(text64.c_str()) != static_cast<uint32_t>(value64)) abort();
    // The "R#digits" form reads in every radix, 10 and 16 included.
    std::string prefixed = std::to_string(radix) + "#" + digitsModel(value64, radix);
    if (static_cast<uint64_t>(nZORAK100::xatou64(prefixed.c_str())) != value64) abort();
  }
  return 0;
}
