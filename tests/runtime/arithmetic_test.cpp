// The 64-bit arithmetic of 32-bit x86 code: on the Microsoft ABI the compiler calls the
// module's own helper routines (src/runtime/helpers_i386.cpp) for it. Every operation is
// checked against a reference that uses 32-bit arithmetic only, over a table of edge values in
// all pairs and many operands of every bit length; where the helpers exist they are also called
// directly, since the compiler inlines multiplication and shifts. Elsewhere the same checks
// hold the reference against the native operators (x86-64 needs no helpers: its 64-bit
// division is an instruction). Also a frame of many pages, which the stack probe must grow
// page by page, and on x86-64 the Microsoft-ABI probe called directly, which must keep RSP and
// every register but R10 and R11. Needs no C++ standard library.
#include <stdint.h>
#include <stdio.h>

namespace {

struct tWide {
  uint32_t lo, hi;
};

tWide split(uint64_t v) { return {static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}; }
uint64_t join(tWide w) { return static_cast<uint64_t>(w.hi) << 32 | w.lo; }

// ---- Reference: 32-bit words and 16-bit partial products ---------------------------------

tWide refMul(tWide a, tWide b) {
  // Product of the low words from four 16 x 16 products, then the cross terms' low words.
  uint32_t a0 = a.lo & 0xFFFF, a1 = a.lo >> 16, b0 = b.lo & 0xFFFF, b1 = b.lo >> 16;
  uint32_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  uint32_t middle = (p00 >> 16) + (p01 & 0xFFFF) + (p10 & 0xFFFF);
  tWide r;
  r.lo = (p00 & 0xFFFF) | (middle << 16);
  r.hi = p11 + (p01 >> 16) + (p10 >> 16) + (middle >> 16);
  r.hi += a.hi * b.lo + a.lo * b.hi;
  return r;
}

bool refLess(tWide a, tWide b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
tWide refSub(tWide a, tWide b) {
  tWide r = {a.lo - b.lo, a.hi - b.hi - (a.lo < b.lo ? 1u : 0u)};
  return r;
}
tWide refNeg(tWide a) { return refSub(tWide{0, 0}, a); }
bool refNegative(tWide a) { return (a.hi >> 31) != 0; }

// Restoring division, one bit at a time.
void refDivMod(tWide n, tWide d, tWide* q, tWide* r) {
  tWide quotient = {0, 0}, rest = {0, 0};
  for (int bit = 63; bit >= 0; --bit) {
    rest.hi = rest.hi << 1 | rest.lo >> 31;
    rest.lo = rest.lo << 1 | ((bit >= 32 ? n.hi >> (bit - 32) : n.lo >> bit) & 1);
    if (!refLess(rest, d)) {
      rest = refSub(rest, d);
      if (bit >= 32)
        quotient.hi |= 1u << (bit - 32);
      else
        quotient.lo |= 1u << bit;
    }
  }
  *q = quotient;
  *r = rest;
}

void refSignedDivMod(tWide n, tWide d, tWide* q, tWide* r) {
  bool nNeg = refNegative(n), dNeg = refNegative(d);
  refDivMod(nNeg ? refNeg(n) : n, dNeg ? refNeg(d) : d, q, r);
  if (nNeg != dNeg) *q = refNeg(*q);
  if (nNeg) *r = refNeg(*r);
}

tWide refShl(tWide a, unsigned n) {
  if (n == 0) return a;
  if (n >= 32) return tWide{0, a.lo << (n - 32)};
  return tWide{a.lo << n, a.hi << n | a.lo >> (32 - n)};
}
tWide refShr(tWide a, unsigned n, bool arithmetic) {
  uint32_t fill = arithmetic && refNegative(a) ? 0xFFFFFFFFu : 0;
  if (n == 0) return a;
  if (n >= 32) {
    uint32_t lo = n == 32 ? a.hi : (a.hi >> (n - 32)) | (fill << (64 - n));
    return tWide{lo, fill};
  }
  return tWide{a.lo >> n | a.hi << (32 - n), a.hi >> n | (fill << (32 - n))};
}

// ---- The helpers themselves, where the build has them -----------------------------------

#if defined(_MSC_VER) && defined(_M_IX86)
#define ZORAKU_TEST_HELPERS 1
extern "C" {
uint64_t __stdcall helperAulldiv(uint64_t, uint64_t) __asm__("__aulldiv");
uint64_t __stdcall helperAullrem(uint64_t, uint64_t) __asm__("__aullrem");
int64_t __stdcall helperAlldiv(int64_t, int64_t) __asm__("__alldiv");
int64_t __stdcall helperAllrem(int64_t, int64_t) __asm__("__allrem");
int64_t __stdcall helperAllmul(int64_t, int64_t) __asm__("__allmul");
void helperAllshl() __asm__("__allshl");
void helperAllshr() __asm__("__allshr");
void helperAullshr() __asm__("__aullshr");
}
uint64_t callShift(void (*helper)(), uint64_t value, unsigned count) {
  uint64_t result;
  __asm__ volatile("call *%3"
                   : "=A"(result)
                   : "A"(value), "c"(count), "r"(helper)
                   : "cc", "memory");
  return result;
}
#endif

#if defined(_MSC_VER) && defined(_M_X64)
// x86-64's probe keeps RSP and every register but R10 and R11 (RAX, the size, included).
extern "C" void helperChkstk() __asm__("__chkstk");
bool probeKeepsRegisters(uint64_t size) {
  uint64_t rax = size, rcx = 0x1111111111111111ull, rdx = 0x2222222222222222ull, before, after;
  register uint64_t r8 __asm__("r8") = 0x3333333333333333ull;
  register uint64_t r9 __asm__("r9") = 0x4444444444444444ull;
  __asm__ volatile("movq %%rsp, %[before]\n\tcallq *%[probe]\n\tmovq %%rsp, %[after]"
                   : [before] "=&r"(before), [after] "=&r"(after), "+a"(rax), "+c"(rcx), "+d"(rdx),
                     "+r"(r8), "+r"(r9)
                   : [probe] "r"(&helperChkstk)
                   : "r10", "r11", "cc", "memory");
  return before == after && rax == size && rcx == 0x1111111111111111ull &&
         rdx == 0x2222222222222222ull && r8 == 0x3333333333333333ull && r9 == 0x4444444444444444ull;
}
#endif

int gChecks = 0;
int gFailures = 0;

void check(bool ok, const char* what, uint64_t a, uint64_t b, uint64_t got, uint64_t want) {
  ++gChecks;
  if (ok) return;
  if (++gFailures <= 20) {
    printf("FAIL %s a=0x%08x%08x b=0x%08x%08x got=0x%08x%08x want=0x%08x%08x\n", what, split(a).hi,
           split(a).lo, split(b).hi, split(b).lo, split(got).hi, split(got).lo, split(want).hi,
           split(want).lo);
  }
}
#define CHECK_EQ(what, a, b, got, want) \
  check((got) == (want), what, a, b, static_cast<uint64_t>(got), static_cast<uint64_t>(want))

// volatile: the operators must be computed at run time, by the helpers on the Microsoft ABI.
void checkPair(uint64_t a, uint64_t b) {
  volatile uint64_t va = a, vb = b;
  tWide wa = split(a), wb = split(b);
  uint64_t product = join(refMul(wa, wb));
  CHECK_EQ("a*b", a, b, va * vb, product);
  if (b != 0) {
    tWide q, r;
    refDivMod(wa, wb, &q, &r);
    CHECK_EQ("a/b", a, b, va / vb, join(q));
    CHECK_EQ("a%b", a, b, va % vb, join(r));
    volatile int64_t sa = static_cast<int64_t>(a), sb = static_cast<int64_t>(b);
    bool overflow = a == 0x8000000000000000ull && b == ~0ull;  // undefined in C++
    tWide sq, sr;
    refSignedDivMod(wa, wb, &sq, &sr);
    if (!overflow) {
      CHECK_EQ("signed a/b", a, b, sa / sb, static_cast<int64_t>(join(sq)));
      CHECK_EQ("signed a%b", a, b, sa % sb, static_cast<int64_t>(join(sr)));
    }
#if ZORAKU_TEST_HELPERS
    CHECK_EQ("__aulldiv", a, b, helperAulldiv(a, b), join(q));
    CHECK_EQ("__aullrem", a, b, helperAullrem(a, b), join(r));
    if (!overflow) {
      CHECK_EQ("__alldiv", a, b, helperAlldiv(sa, sb), static_cast<int64_t>(join(sq)));
      CHECK_EQ("__allrem", a, b, helperAllrem(sa, sb), static_cast<int64_t>(join(sr)));
    }
#endif
  }
#if ZORAKU_TEST_HELPERS
  CHECK_EQ("__allmul", a, b, helperAllmul(static_cast<int64_t>(a), static_cast<int64_t>(b)),
           static_cast<int64_t>(product));
#endif
}

void checkShifts(uint64_t a) {
  volatile uint64_t va = a;
  volatile int64_t sa = static_cast<int64_t>(a);
  for (unsigned n = 0; n < 64; ++n) {
    volatile unsigned vn = n;
    tWide w = split(a);
    CHECK_EQ("a<<n", a, n, va << vn, join(refShl(w, n)));
    CHECK_EQ("a>>n", a, n, va >> vn, join(refShr(w, n, false)));
    CHECK_EQ("signed a>>n", a, n, sa >> vn, static_cast<int64_t>(join(refShr(w, n, true))));
#if ZORAKU_TEST_HELPERS
    CHECK_EQ("__allshl", a, n, callShift(helperAllshl, a, n), join(refShl(w, n)));
    CHECK_EQ("__aullshr", a, n, callShift(helperAullshr, a, n), join(refShr(w, n, false)));
    CHECK_EQ("__allshr", a, n, callShift(helperAllshr, a, n), join(refShr(w, n, true)));
#endif
  }
#if ZORAKU_TEST_HELPERS
  // Counts of 64 and more, which only the helpers define: all bits shifted out.
  uint64_t sign = (a >> 63) != 0 ? ~0ull : 0;
  for (unsigned n = 64; n < 256; n += 37) {
    CHECK_EQ("__allshl >= 64", a, n, callShift(helperAllshl, a, n), 0ull);
    CHECK_EQ("__aullshr >= 64", a, n, callShift(helperAullshr, a, n), 0ull);
    CHECK_EQ("__allshr >= 64", a, n, callShift(helperAllshr, a, n), sign);
  }
#endif
}

// A 32-bit generator, so the operands do not depend on the arithmetic under test.
uint32_t gState = 12345;
uint32_t next32() {
  gState ^= gState << 13;
  gState ^= gState >> 17;
  gState ^= gState << 5;
  return gState;
}
// An operand of a random bit length (1..64), so every size of divisor high half appears.
uint64_t nextOperand() {
  unsigned bits = next32() % 64 + 1;
  tWide w = {next32(), next32()};
  tWide kept = refShr(w, 64 - bits, false);
  kept.hi |= bits > 32 ? 1u << (bits - 33) : 0;
  if (bits <= 32) kept.lo |= 1u << (bits - 1);
  return join(kept);
}

// A frame of many pages, first touched at its far end: on Windows the stack grows one guard
// page at a time, so this works only if the probe (__chkstk) touched every page on the way.
__attribute__((noinline)) uint32_t deepFrame(uint32_t seed) {
  unsigned char block[256 * 1024];
  __asm__ volatile("" : : "r"(block) : "memory");  // the whole block is the frame's
  block[0] = static_cast<unsigned char>(seed);
  for (uint32_t i = sizeof block - 1; i >= 4093; i -= 4093)
    block[i] = static_cast<unsigned char>(i);
  __asm__ volatile("" : : "r"(block) : "memory");
  return block[0] + block[sizeof block - 1];
}

}  // namespace

int main() {
  // The probe returns with the stack lowered by the frame and every register the caller keeps.
  volatile uint32_t before = 0x5A5A5A5A;
  ++gChecks;
  if (deepFrame(7) != 7u + static_cast<unsigned char>(256 * 1024 - 1) || before != 0x5A5A5A5A) {
    ++gFailures;
    printf("FAIL a frame of 256 KiB\n");
  }
#if defined(_MSC_VER) && defined(_M_X64)
  const uint64_t probeSizes[] = {4096, 4097, 8192, 12345, 64 * 1024, 200 * 1024};
  for (uint64_t size : probeSizes) {
    ++gChecks;
    if (!probeKeepsRegisters(size)) {
      ++gFailures;
      printf("FAIL __chkstk for %u bytes changed a register it must keep\n", unsigned(size));
    }
  }
#endif
  const uint64_t edges[] = {0,
                            1,
                            2,
                            3,
                            7,
                            10,
                            0x7FFFFFFF,
                            0x80000000,
                            0xFFFFFFFF,
                            0x100000000ull,
                            0x100000001ull,
                            0x1FFFFFFFFull,
                            0xFFFFFFFF00000000ull,
                            0x123456789ABCDEF0ull,
                            0x8000000000000000ull,
                            0x7FFFFFFFFFFFFFFFull,
                            0xFFFFFFFFFFFFFFFEull,
                            0xFFFFFFFFFFFFFFFFull,
                            0x00000001FFFFFFFFull,
                            0x80000000FFFFFFFFull,
                            0xFFFFFFFF80000000ull,
                            1000000007ull,
                            3000000000ull * 7};
  const int count = sizeof edges / sizeof edges[0];
  for (int i = 0; i < count; ++i) {
    checkShifts(edges[i]);
    for (int j = 0; j < count; ++j) checkPair(edges[i], edges[j]);
  }
  for (int i = 0; i < 40000; ++i) {
    uint64_t a = nextOperand(), b = nextOperand();
    checkPair(a, b);
    // Near multiples: the quotient estimate is off by one most often here.
    uint64_t m = a * (b | 1);
    checkPair(m, b | 1);
    checkPair(m - 1, b | 1);
    if (i % 64 == 0) checkShifts(a);
  }
  printf("64-bit arithmetic: %d checks, %d failed%s\n", gChecks, gFailures,
#if ZORAKU_TEST_HELPERS
         " (helper routines called directly too)"
#else
         " (native operators against the reference)"
#endif
  );
  return gFailures == 0 ? 0 : 1;
}
