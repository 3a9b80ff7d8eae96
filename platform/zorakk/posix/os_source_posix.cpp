// The time-stamp counter's frequency as the Linux kernel converts it: a perf event's mmap page
// publishes time_mult and time_shift with ns = cycles * time_mult >> time_shift when it sets
// cap_user_time. Other POSIX systems have no such source here.
#include "frequency.h"

#if defined(__linux__)
#include <linux/perf_event.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace nZORAK {
namespace nFrequency {

#if defined(__linux__)
namespace {

// A software event that counts nothing: it exists only for its page.
int openDummyEvent() {
  struct perf_event_attr attr;
  memset(&attr, 0, sizeof attr);
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_SOFTWARE;
  attr.config = PERF_COUNT_SW_DUMMY;
  attr.disabled = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

}  // namespace

bool tscFrequencyFromOs(uint64_t& frequency) {
  int event = openDummyEvent();
  if (event < 0) return false;
  long pageSize = sysconf(_SC_PAGESIZE);
  void* mapped = mmap(nullptr, static_cast<size_t>(pageSize), PROT_READ, MAP_SHARED, event, 0);
  close(event);
  if (mapped == MAP_FAILED) return false;
  const volatile perf_event_mmap_page* page = static_cast<const perf_event_mmap_page*>(mapped);

  bool usable = false;
  uint32_t mult = 0;
  uint16_t shift = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t sequence = page->lock;
    __sync_synchronize();
    usable = page->cap_user_time != 0;
    mult = page->time_mult;
    shift = page->time_shift;
    __sync_synchronize();
    if (page->lock == sequence) break;
  }
  munmap(mapped, static_cast<size_t>(pageSize));
  // frequency = 10^9 * 2^shift / mult, kept within 64 bits (10^9 < 2^30).
  if (!usable || mult == 0 || shift > 33) return false;
  uint64_t scaled = uint64_t(1000000000u) << shift;
  frequency = (scaled + mult / 2) / mult;
  return frequency != 0;
}
#else
bool tscFrequencyFromOs(uint64_t&) { return false; }
#endif

}  // namespace nFrequency
}  // namespace nZORAK
