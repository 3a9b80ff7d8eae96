#include <taviru/timebase.h>

#include <atomic>

#include "os.h"

namespace nTAVIRU100 {
namespace {

// A test's replacement counter. The pair is published source-last, so a reader that sees the
// source also sees its context.
std::atomic<tTimebaseSource> gSource{nullptr};
std::atomic<void*> gSourceContext{nullptr};

}  // namespace

u64 tTimerTimebasePrecise::getCounterValue(tStatus*) const {
  tTimebaseSource source = gSource.load(std::memory_order_acquire);
  if (source != nullptr) return source(gSourceContext.load(std::memory_order_relaxed));
  return nOs::readTimebase();
}

u64 tTimerTimebasePrecise::getFrequency() { return nOs::timebaseFrequency(); }

void tavTimebaseSetSource(tTimebaseSource source, void* context) {
  gSource.store(nullptr, std::memory_order_release);
  gSourceContext.store(context, std::memory_order_relaxed);
  gSource.store(source, std::memory_order_release);
}

}  // namespace nTAVIRU100
