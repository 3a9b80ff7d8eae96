// Where is the platform's software installed? Reads the installation directories from the
// registry (off Windows: the .reg store named by ZORAKU_REGISTRY) and the network timeout.
#include <stdio.h>

#include <zoraku/environment.h>
#include <zoraku/status.h>

int main() {
  using namespace nZORAK100;
  tStatus status = 0;
  tString orv;
  getOrvDirectoryName(orv, status);
  if (status < 0) {
    // Not configured is an answer, not a crash: say which status, and go on.
    printf("ORVDIR: not configured (%s)\n", getStatusName(status));
  } else {
    printf("ORVDIR: %s\n", orv.c_str());
  }
  printf("network timeout: %lu ms\n",
         static_cast<unsigned long>(getNetworkConfigTimeoutMilliseconds()));
  return 0;
}
