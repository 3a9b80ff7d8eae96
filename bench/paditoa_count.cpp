// A fixed number of paditoa calls, or of std::to_chars with the same padding behind a call, for
// valgrind's callgrind to count: the instructions per call are the difference between two
// counts over the difference of their call counts, so start-up and the loop's set-up cancel.
// Instruction counts do not depend on the machine's load, where times do.
//   paditoa_count ours|to_chars_pad VALUE WIDTH RADIX CALLS
// bench/paditoa-figures.sh runs it.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zoraku/numeric.h>

namespace {

#if defined(__clang__)
__attribute__((noinline))
#else
__attribute__((noipa))
#endif
char* toCharsPad(char* text, uint32_t value, uint32_t width, unsigned radix) {
  char digits[33];
  const char* end = std::to_chars(digits, digits + sizeof digits, value, int(radix)).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  if (length >= width) {
    std::memcpy(text, end - width, width);
  } else {
    std::memset(text, '0', width - length);
    std::memcpy(text + (width - length), digits, length);
  }
  text[width] = '\0';
  return text + width;
}

volatile uint32_t gValue;
volatile uintptr_t gSink;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 ||
      (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "to_chars_pad") != 0)) {
    std::fprintf(stderr, "usage: paditoa_count ours|to_chars_pad VALUE WIDTH RADIX CALLS\n");
    return 2;
  }
  const bool ours = std::strcmp(argv[1], "ours") == 0;
  gValue = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
  const uint32_t width = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
  const unsigned radix = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 0));
  const unsigned long calls = std::strtoul(argv[5], nullptr, 0);
  if (width > 64 || radix < 2 || radix > 36) {
    std::fprintf(stderr, "paditoa_count: WIDTH is at most 64 and RADIX 2..36\n");
    return 2;
  }
  char text[80];
  for (unsigned long i = 0; i < calls; ++i) {
    const char* end = ours ? nZORAK100::paditoa(text, gValue, width, radix)
                           : toCharsPad(text, gValue, width, radix);
    gSink = reinterpret_cast<uintptr_t>(end);
  }
  return 0;
}
