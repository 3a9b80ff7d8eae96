// A precise short wait: spin until 5 ms have passed on the safer counter, then check the
// elapsed time against the other clock the library offers.
#include <stdio.h>

#include <zoraku/status.h>
#include <zoraku/timing.h>

int main() {
  using namespace nZORAK100;
  tStatus status = 0;
  const tCPUCycleCounter* counter = getSaferCPUCycleCounter();
  const uint64_t before = readCPUCounterValue_u64_us();

  tTimerTimeoutSpinPrecise timer(5, kTimerTimeUnitMilliseconds, 1, &status);
  if (status < 0) {
    printf("timer refused: %s\n", getStatusName(status));
    return 1;
  }
  while (timer.isTimeoutElapsed() == 0) {
  }
  timer.stop(&status);

  const u32 elapsedCounts = timer.getElapsedTime(&status);
  const u32 elapsedUs = counter->convertFromCycles(elapsedCounts, kTimerTimeUnitMicroseconds);
  const uint64_t wallUs = readCPUCounterValue_u64_us() - before;
  printf("waited at least 5 ms: %s\n", elapsedUs >= 5000 ? "yes" : "no");
  printf("the other counter agrees: %s\n", wallUs >= 5000 ? "yes" : "no");
  return elapsedUs >= 5000 && wallUs >= 5000 ? 0 : 1;
}
