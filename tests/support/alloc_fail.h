// Allocation-failure injection for a scope: the n-th platform allocation from now fails
// (and, persistent, every later one). Injection is off again when the scope ends.
#ifndef ZORAKU_TESTS_SUPPORT_ALLOC_FAIL_H
#define ZORAKU_TESTS_SUPPORT_ALLOC_FAIL_H

#include <taviru/memory.h>

namespace ztest {

class tFailAllocation {
 public:
  explicit tFailAllocation(unsigned n, bool persistent = false) {
    nTAVIRU100::tavMemFailAfter(n, persistent);
  }
  ~tFailAllocation() { nTAVIRU100::tavMemFailAfter(0, false); }
  unsigned injected() const { return nTAVIRU100::tavMemInjectedFailures(); }
  tFailAllocation(const tFailAllocation&) = delete;
  tFailAllocation& operator=(const tFailAllocation&) = delete;
};

inline size_t liveBlocks() { return nTAVIRU100::tavMemLiveBlocks(); }

}  // namespace ztest

#endif
