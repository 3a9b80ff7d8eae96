// The platform allocator: malloc and free, with counters and a countdown that fails
// allocations on purpose for tests.
#include <taviru/memory.h>
#include <taviru/status.h>

#include <stdlib.h>
#include <string.h>

#include "support/atomic.h"

namespace nTAVIRU100 {
namespace {

// gCalls counts attempts, failed ones included; gLive counts only blocks handed out and not yet
// deleted.
nSync::tAtomic<uint64_t> gCalls{0};
nSync::tAtomic<size_t> gLive{0};
// Injection: the call number (counted in gCalls) that fails first; 0 when off.
nSync::tAtomic<uint64_t> gFailFrom{0};
nSync::tAtomic<bool> gFailPersistent{false};
nSync::tAtomic<u32> gInjected{0};

bool injectFailure(uint64_t call) {
  // Acquire pairs with the release store in tavMemFailAfter, so a call that sees the new threshold
  // also sees its persistent flag.
  uint64_t from = gFailFrom.load(nSync::kAcquire);
  if (from == 0 || call < from) return false;
  if (call != from && !gFailPersistent.load(nSync::kRelaxed)) return false;
  gInjected.fetch_add(1, nSync::kRelaxed);
  return true;
}

}  // namespace

void* _memNewUsingCRT(size_t size, tMemAllocationFlags flags, tStatus* status) {
  uint64_t call = gCalls.fetch_add(1, nSync::kRelaxed) + 1;
  // A zero size still asks for one byte, so null here means failure and not an empty block.
  void* block = injectFailure(call) ? nullptr : malloc(size != 0 ? size : 1);
  if (block == nullptr) {
    tavStatusSetError(status, kTavStatusOutOfMemory);
    return nullptr;
  }
  if (flags & kMemAllocationZeroFill) memset(block, 0, size);
  gLive.fetch_add(1, nSync::kRelaxed);
  return block;
}

void _memDelete(void* block) {
  if (block == nullptr) return;
  free(block);
  gLive.fetch_sub(1, nSync::kRelaxed);
}

void tavMemFailAfter(u32 n, bool persistent) {
  // Disarmed first, so calls on other threads that read 0 here skip injection while the counter
  // and flag change.
  gFailFrom.store(0, nSync::kRelease);
  gInjected.store(0, nSync::kRelaxed);
  gFailPersistent.store(persistent, nSync::kRelaxed);
  // With 10 calls made and n = 3, call 13 fails; if persistent, so does every later one until the
  // next change.
  if (n != 0) gFailFrom.store(gCalls.load(nSync::kRelaxed) + n, nSync::kRelease);
}

u32 tavMemInjectedFailures() { return gInjected.load(nSync::kRelaxed); }

size_t tavMemLiveBlocks() { return gLive.load(nSync::kRelaxed); }

uint64_t tavMemAllocationCalls() { return gCalls.load(nSync::kRelaxed); }

}  // namespace nTAVIRU100
