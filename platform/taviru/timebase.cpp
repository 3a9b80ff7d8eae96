#include <taviru/timebase.h>

#include "os.h"
#include "support/atomic.h"

namespace nTAVIRU100 {
namespace {

// A test's replacement counter. The pair is published source-last, so a reader that sees the
// source also sees its context.
nSync::tAtomic<tTimebaseSource> gSource{nullptr};
nSync::tAtomic<void*> gSourceContext{nullptr};

}  // namespace

u64 tTimerTimebasePrecise::getCounterValue(tStatus*) const {
  tTimebaseSource source = gSource.load(nSync::kAcquire);
  if (source != nullptr) return source(gSourceContext.load(nSync::kRelaxed));
  return nOs::readTimebase();
}

u64 tTimerTimebasePrecise::getFrequency() { return nOs::timebaseFrequency(); }

void tavTimebaseSetSource(tTimebaseSource source, void* context) {
  gSource.store(nullptr, nSync::kRelease);
  gSourceContext.store(context, nSync::kRelaxed);
  gSource.store(source, nSync::kRelease);
}

}  // namespace nTAVIRU100
