// A first program on zoraku: checks that the installed library serves this program's range of
// versions, then asks it a few things, handling every status the way the library reports them.
#include <stdio.h>

#include <zoraku/zoraku.h>

using namespace nZORAK100;

namespace {

// The name and meaning of a status, for messages: "kStatusNotFound (-50204): ...".
void report(const char* what, tStatus status) {
  const char* name = getStatusName(status);
  const char* meaning = getStatusMeaning(status);
  printf("%s: %s (%ld): %s\n", what, name != nullptr ? name : "status", static_cast<long>(status),
         meaning != nullptr ? meaning : "not a status of zoraku");
}

}  // namespace

int main() {
  // Off Windows a refused load leaves the library mapped but unusable: ask first.
  const tStatus loaded = getModuleLoadStatus();
  if (loaded < 0) {
    report("the library refused to load", loaded);
    return 1;
  }

  // This program was written for zoraku 2.0.0 up to 2.15.15: say so, and stop if unserved.
  tStatus status = 0;
  compareVersion(tKWVersion(0x02FFFFFF), tKWVersion(0x0200C000), status, "starter");
  if (status < 0) {
    report("version check", status);
    return 1;
  }
  char version[tKWVersion::kTextSize];
  printf("zoraku %s\n", getCurrentVersion(status).toString(version));

  // A value that may be missing: a status, not a failure of the program.
  tString directory;
  getOrvDirectoryName(directory, status);
  if (status < 0) {
    report("ORVDIR", status);
    status = 0;  // handled; the next call starts afresh
  } else {
    printf("ORVDIR: %s\n", directory.c_str());
  }

  // Conversions never fail and take no status.
  char text[67];
  xitoa(text, 255u, 16);
  printf("255 is %s, and \"2#101\" reads as %lu\n", text,
         static_cast<unsigned long>(xatoul("2#101")));

  const tCPUCycleCounter* counter = getSaferCPUCycleCounter();
  const uint64_t perSecond = counter->convertToCycles(uint64_t(1), kTimerTimeUnitSeconds);
  printf("safer counter: %s\n", perSecond != 0 ? "calibrated" : "not calibrated");
  return perSecond != 0 ? 0 : 1;
}
