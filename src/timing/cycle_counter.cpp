// The two calibrated cycle counters: calibration through the component zorakk and the module's
// instances. Their conversions are in cycle_conversion.cpp.
#include <zoraku/timing.h>
#include <taviru/language.h>


#include <taviru/loader.h>
#include <zorakk/socket.h>

#include "frame/load_order.h"
#include "timing/calibration_calls.h"
#include "timing/cycle_conversion.h"
#include "timing/cycle_counter_access.h"

namespace nZORAK100 {
namespace nTimingDetail {
namespace {

// The normal counter's lookup, filled by its calibration (zeroed static storage before).
tCounterLookup sNormalLookup;

}  // namespace

tCalibrationCalls& calibrationCalls() {
  static tCalibrationCalls calls = {&nTAVIRU100::libLoad, &nTAVIRU100::libUnload};
  return calls;
}

void tCycleCounterAccess::calibrate(tCPUCycleCounter& counter, u32 safer) {
  static_assert(sizeof(tConversionPlan) <= sizeof(counter.plan_),
                "the plan must fit the counter's plan storage");
  counter.constantWord_ = 1;
  counter.calibrationStatus_ = 0;
  counter.frequency_ = 0;
  counter.timebaseFlag_ = safer != 0 ? 1 : 0;
  u32 code =
      safer != 0 ? nZORAK::kSocketControlTimebaseFrequency : nZORAK::kSocketControlTscFrequency;

  tStatus* status = &counter.calibrationStatus_;
  nTAVIRU100::iLib::tParamLoad record = {1, ZORAKK_COMPONENT_URL, 0};
  nTAVIRU100::iLib* lib = calibrationCalls().libLoad(record, status);
  if (lib != nullptr) {
    void* object = lib->createObject(ZORAKK_SOCKET_CLASS_NAME, 0, 0, status);
    if (object != nullptr) {
      // Zeroed, so that a control call that reports an error without answering leaves a
      // frequency of 0 rather than whatever the stack held.
      unsigned char answer[8] = {};
      u32 count = 0;
      static_cast<nZORAK::iSocket*>(object)->control(nullptr, 0, answer, sizeof answer, &count,
                                                     code, 0, status);
      uint64_t frequency = 0;
      for (int i = 7; i >= 0; --i) frequency = (frequency << 8) | answer[i];
      counter.frequency_ = frequency;
      lib->destroyObject(&object, nullptr);
    }
    calibrationCalls().libUnload(lib, nullptr);
  }
  // Only the module's normal counter reads through the lookup; a counter made in place by a
  // test gets its own afterwards (tTestCounter).
  fill(counter, counter.frequency_, &counter == &tCPUCycleCounter::sNormal ? &sNormalLookup : nullptr);
}

void tCycleCounterAccess::retune(tCPUCycleCounter& counter, uint64_t frequency) {
  fill(counter, frequency, plan(counter).lookupStorage);
}

void tCycleCounterAccess::attachLookup(tCPUCycleCounter& counter, tCounterLookup* storage) {
  fill(counter, counter.frequency_, storage);
}

void tCycleCounterAccess::fill(tCPUCycleCounter& counter, uint64_t frequency,
                               tCounterLookup* storage) {
  counter.frequency_ = frequency;
  fillFactors(frequency, counter.factors_);
  tConversionPlan& fresh =
      *::new (nTAVIRU100::nLanguage::tPlace(), counter.plan_) tConversionPlan();
  preparePlan(counter.factors_, fresh);
  fresh.lookupStorage = storage;
  fresh.lookup = storage != nullptr && prepareLookup(counter.factors_, *storage) ? storage : nullptr;
}

}  // namespace nTimingDetail

using nTimingDetail::tCycleCounterAccess;

// Static initialisation: the normal instance, then the safer one, ahead of the module's load
// hook (frame/load_order.h).
tCPUCycleCounter tCPUCycleCounter::sNormal ZORAKU_COUNTER_INIT_ORDER;
tCPUCycleCounter tCPUCycleCounter::sSafer ZORAKU_COUNTER_INIT_ORDER(1);

tCPUCycleCounter::tCPUCycleCounter() { tCycleCounterAccess::calibrate(*this, 0); }

tCPUCycleCounter::tCPUCycleCounter(u32 safer) { tCycleCounterAccess::calibrate(*this, safer); }

tCPUCycleCounter::~tCPUCycleCounter() {}

const tCPUCycleCounter* getCPUCycleCounter() { return &tCycleCounterAccess::normal(); }

const tCPUCycleCounter* getSaferCPUCycleCounter() { return &tCycleCounterAccess::safer(); }

const tCPUCycleCounter* const gCPUCycleCounter = &tCycleCounterAccess::normal();

}  // namespace nZORAK100
