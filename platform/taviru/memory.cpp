// The platform allocator: malloc and free, with counters and a countdown that fails
// allocations on purpose for tests.
#include <taviru/memory.h>
#include <taviru/status.h>

#include <atomic>
#include <stdlib.h>
#include <string.h>

namespace nTAVIRU100 {
namespace {

std::atomic<uint64_t> gCalls{0};
std::atomic<size_t> gLive{0};
// Injection: the call number (counted in gCalls) that fails first; 0 when off.
std::atomic<uint64_t> gFailFrom{0};
std::atomic<bool> gFailPersistent{false};
std::atomic<u32> gInjected{0};

bool injectFailure(uint64_t call) {
  uint64_t from = gFailFrom.load(std::memory_order_acquire);
  if (from == 0 || call < from) return false;
  if (call != from && !gFailPersistent.load(std::memory_order_relaxed)) return false;
  gInjected.fetch_add(1, std::memory_order_relaxed);
  return true;
}

}  // namespace

void* _memNewUsingCRT(size_t size, tMemAllocationFlags flags, tStatus* status) {
  uint64_t call = gCalls.fetch_add(1, std::memory_order_relaxed) + 1;
  void* block = injectFailure(call) ? nullptr : malloc(size != 0 ? size : 1);
  if (block == nullptr) {
    tavStatusSetError(status, kTavStatusOutOfMemory);
    return nullptr;
  }
  if (flags & kMemAllocationZeroFill) memset(block, 0, size);
  gLive.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void _memDelete(void* block) {
  if (block == nullptr) return;
  free(block);
  gLive.fetch_sub(1, std::memory_order_relaxed);
}

void tavMemFailAfter(u32 n, bool persistent) {
  gFailFrom.store(0, std::memory_order_release);
  gInjected.store(0, std::memory_order_relaxed);
  gFailPersistent.store(persistent, std::memory_order_relaxed);
  if (n != 0) gFailFrom.store(gCalls.load(std::memory_order_relaxed) + n, std::memory_order_release);
}

u32 tavMemInjectedFailures() { return gInjected.load(std::memory_order_relaxed); }

size_t tavMemLiveBlocks() { return gLive.load(std::memory_order_relaxed); }

uint64_t tavMemAllocationCalls() { return gCalls.load(std::memory_order_relaxed); }

}  // namespace nTAVIRU100
