// xstrrncpy against its contract: the last count characters of the source (all of it when it
// is shorter), NUL bytes up to count, one more NUL, and destination + count as the result.
// The destination is a block of exactly count + 1 bytes, so any write beyond it is an
// AddressSanitizer report. The first two input bytes give the count, bit 7 of the first a
// null source.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <zoraku/numeric.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool nullSource = (data[0] & 0x80) != 0;
  const unsigned count = (static_cast<unsigned>(data[0] & 0x03) << 8) | data[1];  // 0..1023
  data += 2;
  size -= 2;

  const void* nul = memchr(data, 0, size);
  size_t length =
      nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
  char* source = nullptr;
  if (!nullSource) {
    source = static_cast<char*>(malloc(length + 1));
    if (source == nullptr) abort();
    if (length != 0) memcpy(source, data, length);
    source[length] = '\0';
  } else {
    length = 0;
  }

  char* destination = static_cast<char*>(malloc(count + 1));
  if (destination == nullptr) abort();
  memset(destination, 0x5A, count + 1);
  char* end = nZORAK100::xstrrncpy(destination, source, count);

  if (end != destination + count) abort();
  if (destination[count] != '\0') abort();
  size_t taken = length >= count ? count : length;
  const char* from = source != nullptr ? source + (length - taken) : "";
  if (taken != 0 && memcmp(destination, from, taken) != 0) abort();
  for (size_t i = taken; i < count; ++i) {
    if (destination[i] != '\0') abort();
  }
  free(destination);
  free(source);
  return 0;
}
