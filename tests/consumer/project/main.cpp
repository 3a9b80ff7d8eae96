// Uses the library, the platform layer and the trace library through the installed headers;
// prints one line and answers 0 when every answer is the expected one.
#include <stdio.h>
#include <string.h>

#include <brasku/trace.h>
#include <taviru/version.h>
#include <zoraku/zoraku.h>

int main() {
  using namespace nZORAK100;
  int failures = 0;
  auto expect = [&failures](bool ok, const char* what) {
    if (!ok) {
      fprintf(stderr, "consumer: %s\n", what);
      ++failures;
    }
  };

  expect(getModuleLoadStatus() == 0, "the library did not load");
  tStatus status = 0;
  char version[nTAVIRU100::tKWVersion::kTextSize];
  getCurrentVersion(status).toString(version);  // the platform layer's export
  expect(strcmp(version, "2.3.0f0") == 0, "unexpected version");

  char digits[80];
  itoa(digits, u64(18446744073709551615ull), 16);
  expect(strcmp(digits, "FFFFFFFFFFFFFFFF") == 0, "itoa");
  expect(xatoul("2#101") == 5, "xatoul");

  tString text("zoraku");  // memory from the platform layer
  text.append(" consumer");
  expect(text == "zoraku consumer" && !text.isAllocationFailed(), "tString");

  const tCPUCycleCounter* counter = getSaferCPUCycleCounter();
  expect(counter->getFrequency() > 0 && counter->getCalibrationStatus() >= 0,
         "the safer counter is not calibrated");
  expect(counter->convertToCycles(u32(1), kTimerTimeUnitSeconds) ==
             static_cast<u32>(static_cast<uint64_t>(counter->getFrequency())),
         "one second is not the frequency");

  compareVersion(tKWVersion(0x0230C000), tKWVersion(0x01004404), status, "consumer");
  expect(status == 0, "compareVersion");
  nBRASK100::evalCheck("info", "consumer", 0, __LINE__, __FILE__);  // the trace library's export

  if (failures != 0) return 1;
  printf("consumer: zoraku %s works\n", version);
  return 0;
}
