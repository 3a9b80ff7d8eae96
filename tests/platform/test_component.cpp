// A small component for the loader tests.
#include <taviru/component.h>
#include <taviru/status.h>

#include <string.h>

#include "test_component.h"

namespace {

class tCountingCounter final : public ztest::tCounter {
 public:
  int next() override { return ++value_; }

 private:
  int value_ = 0;
};

// Raised on creation and lowered on destruction; testComponentLiveObjects reports it.
int gLive = 0;

}  // namespace

TAVIRU_COMPONENT_EXPORT void* tavComponentCreateObject(const char* className, nTAVIRU100::u32,
                                                       nTAVIRU100::u32,
                                                       nTAVIRU100::tStatus* status) {
  // Null is tested first because strcmp may not be given a null pointer.
  if (className == nullptr || strcmp(className, "test::Counter") != 0) {
    nTAVIRU100::tavStatusSetError(status, nTAVIRU100::kTavStatusClassNotFound);
    return nullptr;
  }
  ++gLive;
  // Converted to tCounter* before it becomes void*, because tavComponentDestroyObject casts back
  // to that type and deletes through its virtual destructor.
  return static_cast<ztest::tCounter*>(new tCountingCounter);
}

TAVIRU_COMPONENT_EXPORT void tavComponentDestroyObject(void* object) {
  --gLive;
  delete static_cast<ztest::tCounter*>(object);
}

TAVIRU_COMPONENT_EXPORT int testComponentLiveObjects() { return gLive; }
