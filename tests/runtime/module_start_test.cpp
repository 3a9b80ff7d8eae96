// The library's start-up as a caller sees it, through the umbrella header alone: the module
// loaded (its initialisers calibrated both counters, its entry sent the attach events), and
// one call of each kind answers: a free function, a member, a value class returned by value.
// Needs no C++ standard library, so it runs in every flavour.
#include <stdio.h>

#include <zoraku/zoraku.h>

namespace {

int gFailures = 0;

void expect(bool ok, const char* what) {
  printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++gFailures;
}

}  // namespace

int main() {
  using namespace nZORAK100;
  tStatus status = 0;
  expect(static_cast<u32>(getCurrentVersion(status)) == 0x0230C000u && status == 0,
         "getCurrentVersion answers 0x0230C000");
  expect(xatoul("36#Z") == 35, "xatoul reads the radix form");
  char buffer[40];
  expect(xitoa(buffer, u64(0xFFFFFFFFFFFFFFFFull), 16) == buffer + 18, "xitoa (u64) length");
  expect(xatou64(buffer) == 0xFFFFFFFFFFFFFFFFull, "xatou64 reads xitoa's text back");
  const tCPUCycleCounter* counter = getCPUCycleCounter();
  expect(counter != nullptr && counter->convertToCycles(u32(0), kTimerTimeUnitSeconds) == 0,
         "the normal counter is there");
  const tCPUCycleCounter* safer = getSaferCPUCycleCounter();
  expect(safer != nullptr && safer->convertToCycles(u32(1), kTimerTimeUnitSeconds) > 0,
         "the safer counter was calibrated at load");
  expect(xpow(2, 31) == static_cast<i32>(0x80000000u), "xpow wraps");
  printf("module start: %d failed\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}
