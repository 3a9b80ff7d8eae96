// Inside access to the cycle counters (internal): the calibration that the constructors run,
// the module's two instances, and counters that tests make with a component of their own
// (see calibration_calls.h) or with a frequency of their choice.
#ifndef ZORAKU_SRC_TIMING_CYCLE_COUNTER_ACCESS_H
#define ZORAKU_SRC_TIMING_CYCLE_COUNTER_ACCESS_H

#include <stdint.h>

#include <taviru/language.h>
#include <zoraku/timing.h>

#include "os/clock.h"
#include "timing/cycle_conversion.h"

namespace nZORAK100 {
namespace nTimingDetail {

class tCycleCounterAccess {
 public:
  // The body of both constructors: load the component, ask its socket for the frequency
  // (control code 2 for the safer kind, 1 for the normal kind), release it, fill the table.
  static void calibrate(tCPUCycleCounter& counter, u32 safer);

  static constexpr const tCPUCycleCounter& normal() { return tCPUCycleCounter::sNormal; }
  static constexpr const tCPUCycleCounter& safer() { return tCPUCycleCounter::sSafer; }

  static const u32* factors(const tCPUCycleCounter& counter) { return counter.factors_; }
  static u32 constantWord(const tCPUCycleCounter& counter) { return counter.constantWord_; }
  static tStoredPlan plan(const tCPUCycleCounter& counter) { return tStoredPlan(counter.plan_); }

  // The instance's counter: the time-stamp counter, or the precise timebase (null status).
  static uint64_t readCounter(const tCPUCycleCounter& counter) {
    if (counter.timebaseFlag_ != 0) return counter.timebase_.getCounterValue(nullptr);
    return nOs::readTimeStampCounter();
  }

  // Refills the table and its plan for another frequency, as the calibration's last step does
  // (with the lookup storage the counter has, if any).
  static void retune(tCPUCycleCounter& counter, uint64_t frequency);

  // Gives the counter a lookup (the module's normal counter has one) and fills it.
  static void attachLookup(tCPUCycleCounter& counter, tCounterLookup* storage);

  // A counter made in place by a test: tTestCounter(0) calibrates as the normal kind,
  // tTestCounter(1) as the safer kind, through calibrationCalls() as it stands. The normal
  // kind has a lookup of its own, as the module's normal counter has.
  class tTestCounter {
   public:
    explicit tTestCounter(u32 safer)
        : counter_(::new (nTAVIRU100::nLanguage::tPlace(), storage_) tCPUCycleCounter(safer)) {
      if (safer == 0) attachLookup(*counter_, &lookup_);
    }
    ~tTestCounter() { counter_->~tCPUCycleCounter(); }
    tTestCounter(const tTestCounter&) = delete;
    tTestCounter& operator=(const tTestCounter&) = delete;

    tCPUCycleCounter& get() { return *counter_; }
    const tCPUCycleCounter* operator->() const { return counter_; }
    const tCPUCycleCounter& operator*() const { return *counter_; }

   private:
    alignas(tCPUCycleCounter) unsigned char storage_[sizeof(tCPUCycleCounter)];
    tCPUCycleCounter* counter_;
    tCounterLookup lookup_;
  };

 private:
  static void fill(tCPUCycleCounter& counter, uint64_t frequency, tCounterLookup* storage);
};

}  // namespace nTimingDetail
}  // namespace nZORAK100

#endif
