// Radix conversions against the standard library, each pair in the same run:
//   itoa / xitoa            vs std::to_chars
//   paditoa                 vs std::to_chars and the same zero padding or cut
//   xatoul / xatou64        vs strtoul / strtoull and std::from_chars
// for a short and the longest text of each width, in radix 10 and 16. Each ".../ours" row is
// followed by its baselines so that the figures read side by side. "to_chars" is inlined into
// the loop as a caller would write it; "to_chars_call" is the same behind a function call,
// which is the cost model of any exported function.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <zoraku/numeric.h>

namespace {

// ---- Integer to text ------------------------------------------------------------------------

struct tWriteCase {
  uint64_t value;
  unsigned radix;
  bool wide;      // the u64 form
  bool prefixed;  // xitoa rather than itoa
};

constexpr tWriteCase kWriteCases[] = {
    {42, 10, false, false},                    // 0  u32 decimal, short
    {0xFFFFFFFFu, 10, false, false},           // 1  u32 decimal, longest
    {42, 16, false, false},                    // 2  u32 hexadecimal, short
    {0xFFFFFFFFu, 16, false, false},           // 3  u32 hexadecimal, longest
    {0xFFFFFFFFu, 16, false, true},            // 4  u32 xitoa hexadecimal, longest
    {42, 10, true, false},                     // 5  u64 decimal, short
    {0xFFFFFFFFFFFFFFFFull, 10, true, false},  // 6  u64 decimal, longest
    {42, 16, true, false},                     // 7  u64 hexadecimal, short
    {0xFFFFFFFFFFFFFFFFull, 16, true, false},  // 8  u64 hexadecimal, longest
    {0xFFFFFFFFFFFFFFFFull, 16, true, true},   // 9  u64 xitoa hexadecimal, longest
};

// The loop every writer row shares: value hidden from the optimiser, the text kept.
template <typename Write>
void runWrite(benchmark::State& state, uint64_t value, Write write) {
  char text[80];
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    char* end = write(text, value);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
}

template <int N>
void writeOurs(benchmark::State& state) {
  runWrite(state, kWriteCases[N].value, [](char* text, uint64_t value) {
    constexpr tWriteCase c = kWriteCases[N];  // the radix is a constant, as callers write it
    if (c.wide) {
      return c.prefixed ? nZORAK100::xitoa(text, nZORAK100::u64(value), c.radix)
                        : nZORAK100::itoa(text, nZORAK100::u64(value), c.radix);
    }
    const nZORAK100::u32 narrow = static_cast<nZORAK100::u32>(value);
    return c.prefixed ? nZORAK100::xitoa(text, narrow, c.radix)
                      : nZORAK100::itoa(text, narrow, c.radix);
  });
}

// The same digits (lower-case letters) with a terminator, as the writers leave them.
template <typename T>
inline char* toCharsInline(char* text, T value, unsigned radix) {
  std::to_chars_result result = std::to_chars(text, text + 80, value, int(radix));
  *result.ptr = '\0';
  return result.ptr;
}

// Neither inlined nor specialised for the constant radix: the callee knows no more than an
// exported function does.
#if defined(__clang__)
#define ZORAKU_BENCH_OUT_OF_LINE __attribute__((noinline))
#else
#define ZORAKU_BENCH_OUT_OF_LINE __attribute__((noipa))
#endif

template <typename T>
ZORAKU_BENCH_OUT_OF_LINE char* toCharsCall(char* text, T value, unsigned radix) {
  return toCharsInline(text, value, radix);
}

template <int N, bool Call>
void writeToChars(benchmark::State& state) {
  runWrite(state, kWriteCases[N].value, [](char* text, uint64_t value) {
    constexpr tWriteCase c = kWriteCases[N];
    if (c.wide)
      return Call ? toCharsCall(text, value, c.radix) : toCharsInline(text, value, c.radix);
    const uint32_t narrow = static_cast<uint32_t>(value);
    return Call ? toCharsCall(text, narrow, c.radix) : toCharsInline(text, narrow, c.radix);
  });
}

template <int N>
void writeToCharsInline(benchmark::State& state) {
  writeToChars<N, false>(state);
}
template <int N>
void writeToCharsCall(benchmark::State& state) {
  writeToChars<N, true>(state);
}

// ---- Fixed-width digits ---------------------------------------------------------------------

struct tPadCase {
  uint32_t value;
  uint32_t width;
  unsigned radix;
};

// Every radix path at a padded, an exact and a cut width; the longest and a short value.
constexpr tPadCase kPadCases[] = {
    {0xFFFFFFFFu, 10, 10},  // 0  decimal, exact
    {42, 10, 10},           // 1  decimal, short value padded
    {0xFFFFFFFFu, 4, 10},   // 2  decimal, cut
    {0xFFFFFFFFu, 20, 10},  // 3  decimal, long padding
    {7, 1, 10},             // 4  one digit
    {0xFFFFFFFFu, 8, 16},   // 5  hexadecimal, exact
    {42, 8, 16},            // 6  hexadecimal, short value padded
    {0x12345u, 4, 16},      // 7  hexadecimal, cut
    {0xFFFFFFFFu, 16, 16},  // 8  hexadecimal, long padding
    {0xFFFFFFFFu, 32, 2},   // 9  binary, exact
    {0xFFFFFFFFu, 11, 8},   // 10 octal, exact
    {0xFFFFFFFFu, 21, 3},   // 11 radix 3, exact
    {0xFFFFFFFFu, 12, 7},   // 12 radix 7, exact
    {0xFFFFFFFFu, 7, 36},   // 13 radix 36, exact
    {1000, 10, 36},         // 14 radix 36, short value padded
};

template <int N>
void padOurs(benchmark::State& state) {
  runWrite(state, kPadCases[N].value, [](char* text, uint64_t value) {
    constexpr tPadCase c = kPadCases[N];
    return nZORAK100::paditoa(text, static_cast<nZORAK100::u32>(value), c.width, c.radix);
  });
}

// to_chars into a scratch area, then the zeros in front or only the last width digits.
inline char* toCharsPadInline(char* text, uint32_t value, uint32_t width, unsigned radix) {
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

ZORAKU_BENCH_OUT_OF_LINE char* toCharsPadCall(char* text, uint32_t value, uint32_t width,
                                              unsigned radix) {
  return toCharsPadInline(text, value, width, radix);
}

template <int N, bool Call>
void padToChars(benchmark::State& state) {
  runWrite(state, kPadCases[N].value, [](char* text, uint64_t value) {
    constexpr tPadCase c = kPadCases[N];
    const uint32_t narrow = static_cast<uint32_t>(value);
    return Call ? toCharsPadCall(text, narrow, c.width, c.radix)
                : toCharsPadInline(text, narrow, c.width, c.radix);
  });
}

template <int N>
void padToCharsInline(benchmark::State& state) {
  padToChars<N, false>(state);
}
template <int N>
void padToCharsCall(benchmark::State& state) {
  padToChars<N, true>(state);
}

// ---- Text to integer ------------------------------------------------------------------------

const char* const kReadTexts[] = {
    "42",                    // 0  decimal, short
    "4294967295",            // 1  u32 decimal, longest
    "0x2A",                  // 2  hexadecimal, short
    "0xFFFFFFFF",            // 3  u32 hexadecimal, longest
    "18446744073709551615",  // 4  u64 decimal, longest
    "0xFFFFFFFFFFFFFFFF",    // 5  u64 hexadecimal, longest
};

// One reader per row: ours, or the C library's with base 0, which reads the same "0x" texts.
uint64_t readWithXatoul(const char* text) { return nZORAK100::xatoul(text); }
uint64_t readWithXatou64(const char* text) { return nZORAK100::xatou64(text); }
uint64_t readWithStrtoul(const char* text) { return std::strtoul(text, nullptr, 0); }
uint64_t readWithStrtoull(const char* text) { return std::strtoull(text, nullptr, 0); }

template <uint64_t (*Read)(const char*), int N>
void readText(benchmark::State& state) {
  const char* text = kReadTexts[N];
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    uint64_t value = Read(text);
    benchmark::DoNotOptimize(value);
  }
}

template <int N>
void readXatoul(benchmark::State& state) {
  readText<readWithXatoul, N>(state);
}
template <int N>
void readXatou64(benchmark::State& state) {
  readText<readWithXatou64, N>(state);
}
template <int N>
void readStrtoul(benchmark::State& state) {
  readText<readWithStrtoul, N>(state);
}
template <int N>
void readStrtoull(benchmark::State& state) {
  readText<readWithStrtoull, N>(state);
}

// from_chars takes no prefix: it is handed the digits after "0x" and the radix.
template <typename T, int N>
void readFromChars(benchmark::State& state) {
  const char* text = kReadTexts[N];
  int radix = 10;
  if (text[0] == '0' && text[1] == 'x') {
    text += 2;
    radix = 16;
  }
  const char* end = text;
  while (*end != '\0') ++end;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    T value = 0;
    std::from_chars(text, end, value, radix);
    benchmark::DoNotOptimize(value);
  }
}

template <int N>
void readFromChars32(benchmark::State& state) {
  readFromChars<uint32_t, N>(state);
}
template <int N>
void readFromChars64(benchmark::State& state) {
  readFromChars<uint64_t, N>(state);
}

}  // namespace

#define ZORAKU_WRITE_BENCH(n, name)                         \
  BENCHMARK(writeOurs<n>)->Name(name "/ours");              \
  BENCHMARK(writeToCharsInline<n>)->Name(name "/to_chars"); \
  BENCHMARK(writeToCharsCall<n>)->Name(name "/to_chars_call")

ZORAKU_WRITE_BENCH(0, "itoa/u32_dec_short");
ZORAKU_WRITE_BENCH(1, "itoa/u32_dec_long");
ZORAKU_WRITE_BENCH(2, "itoa/u32_hex_short");
ZORAKU_WRITE_BENCH(3, "itoa/u32_hex_long");
ZORAKU_WRITE_BENCH(4, "xitoa/u32_hex_long");
ZORAKU_WRITE_BENCH(5, "itoa/u64_dec_short");
ZORAKU_WRITE_BENCH(6, "itoa/u64_dec_long");
ZORAKU_WRITE_BENCH(7, "itoa/u64_hex_short");
ZORAKU_WRITE_BENCH(8, "itoa/u64_hex_long");
ZORAKU_WRITE_BENCH(9, "xitoa/u64_hex_long");

#define ZORAKU_PAD_BENCH(n, name)                             \
  BENCHMARK(padOurs<n>)->Name(name "/ours");                  \
  BENCHMARK(padToCharsInline<n>)->Name(name "/to_chars_pad"); \
  BENCHMARK(padToCharsCall<n>)->Name(name "/to_chars_pad_call")

ZORAKU_PAD_BENCH(0, "paditoa/r10_w10_long");
ZORAKU_PAD_BENCH(1, "paditoa/r10_w10_short");
ZORAKU_PAD_BENCH(2, "paditoa/r10_w4_cut");
ZORAKU_PAD_BENCH(3, "paditoa/r10_w20_long");
ZORAKU_PAD_BENCH(4, "paditoa/r10_w1_short");
ZORAKU_PAD_BENCH(5, "paditoa/r16_w8_long");
ZORAKU_PAD_BENCH(6, "paditoa/r16_w8_short");
ZORAKU_PAD_BENCH(7, "paditoa/r16_w4_cut");
ZORAKU_PAD_BENCH(8, "paditoa/r16_w16_long");
ZORAKU_PAD_BENCH(9, "paditoa/r2_w32_long");
ZORAKU_PAD_BENCH(10, "paditoa/r8_w11_long");
ZORAKU_PAD_BENCH(11, "paditoa/r3_w21_long");
ZORAKU_PAD_BENCH(12, "paditoa/r7_w12_long");
ZORAKU_PAD_BENCH(13, "paditoa/r36_w7_long");
ZORAKU_PAD_BENCH(14, "paditoa/r36_w10_short");

#define ZORAKU_READ32_BENCH(n, name)                \
  BENCHMARK(readXatoul<n>)->Name(name "/ours");     \
  BENCHMARK(readStrtoul<n>)->Name(name "/strtoul"); \
  BENCHMARK(readFromChars32<n>)->Name(name "/from_chars")

#define ZORAKU_READ64_BENCH(n, name)                  \
  BENCHMARK(readXatou64<n>)->Name(name "/ours");      \
  BENCHMARK(readStrtoull<n>)->Name(name "/strtoull"); \
  BENCHMARK(readFromChars64<n>)->Name(name "/from_chars")

ZORAKU_READ32_BENCH(0, "xatoul/dec_short");
ZORAKU_READ32_BENCH(1, "xatoul/dec_long");
ZORAKU_READ32_BENCH(2, "xatoul/hex_short");
ZORAKU_READ32_BENCH(3, "xatoul/hex_long");
ZORAKU_READ64_BENCH(0, "xatou64/dec_short");
ZORAKU_READ64_BENCH(4, "xatou64/dec_long");
ZORAKU_READ64_BENCH(2, "xatou64/hex_short");
ZORAKU_READ64_BENCH(5, "xatou64/hex_long");

BENCHMARK_MAIN();
