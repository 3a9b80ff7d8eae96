// Out-of-memory sweeps: run one call again and again, failing its first allocation, then its
// second, and so on, until a run completes without any injected failure.
//
//   ztest::sweepAllocations("getOrvDirectoryName", [](ztest::tAllocationFault& fault) {
//     tString directory("kept");            // fixtures are built before arming
//     tStatus status = 0;
//     fault.arm();
//     getOrvDirectoryName(directory, status);
//     fault.disarm();
//     ... check the outcome; fault.injected() tells whether this run saw a failure ...
//   });
//
// Each N runs in two passes: the N-th allocation fails once (the call may recover), and the
// N-th and every later one fail (it cannot). Around every run the sweep checks that the
// platform allocator's live blocks are back where they were, so a leak on any failure path
// shows at the N that causes it. A pass that never injects a failure (the call does not
// allocate, or the case forgot to arm) and a pass that reaches the cap both fail the test.
#ifndef ZORAKU_TESTS_RELIABILITY_OOM_SWEEP_H
#define ZORAKU_TESTS_RELIABILITY_OOM_SWEEP_H

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <taviru/memory.h>

namespace ztest {

class tAllocationFault {
 public:
  tAllocationFault(unsigned n, bool persistent) : n_(n), persistent_(persistent) {}
  ~tAllocationFault() { disarm(); }
  tAllocationFault(const tAllocationFault&) = delete;
  tAllocationFault& operator=(const tAllocationFault&) = delete;

  // From here the n-th allocation fails (and, persistent, every later one).
  void arm() {
    armed_ = true;
    everArmed_ = true;
    callsAtArm_ = nTAVIRU100::tavMemAllocationCalls();
    nTAVIRU100::tavMemFailAfter(n_, persistent_);
  }
  // Ends injection; the failures of this run stay readable through injected().
  void disarm() {
    if (!armed_) return;
    injected_ = nTAVIRU100::tavMemInjectedFailures();
    calls_ = nTAVIRU100::tavMemAllocationCalls() - callsAtArm_;
    nTAVIRU100::tavMemFailAfter(0, false);
    armed_ = false;
  }

  bool injected() const { return injected_ != 0; }
  unsigned failures() const { return injected_; }
  // Allocation calls made between arm and disarm.
  uint64_t calls() const { return calls_; }
  unsigned n() const { return n_; }
  bool persistent() const { return persistent_; }
  bool everArmed() const { return everArmed_; }

 private:
  unsigned n_;
  bool persistent_;
  bool armed_ = false;
  bool everArmed_ = false;
  unsigned injected_ = 0;
  uint64_t callsAtArm_ = 0;
  uint64_t calls_ = 0;
};

// The allocation points each swept call has (by its name; a call swept in several settings
// keeps the largest), for the summary at the end of the program.
inline std::map<std::string, unsigned>& sweepTotals() {
  static std::map<std::string, unsigned> totals;
  return totals;
}

// Runs attempt for N = 1, 2, ... in both passes; answers the number of allocations the call
// makes when nothing fails (the N of the first clean run of the single-failure pass, less 1).
template <class Attempt>
unsigned sweepAllocations(const std::string& what, Attempt attempt, unsigned cap = 4000) {
  unsigned points = 0;
  for (bool persistent : {false, true}) {
    bool completed = false;
    unsigned n = 1;
    for (; n <= cap; ++n) {
      SCOPED_TRACE(what + ": allocation " + std::to_string(n) +
                   (persistent ? " and every later one" : " once") + " failing");
      bool failedBefore = ::testing::Test::HasFailure();
      size_t live = nTAVIRU100::tavMemLiveBlocks();
      bool injected;
      {
        tAllocationFault fault(n, persistent);
        attempt(fault);
        fault.disarm();
        if (!fault.everArmed()) {
          ADD_FAILURE() << "the case never armed the fault";
          return points;
        }
        injected = fault.injected();
      }
      EXPECT_EQ(live, nTAVIRU100::tavMemLiveBlocks()) << "blocks leaked";
      // One failing N is enough to read; the rest would repeat it.
      if (!failedBefore && ::testing::Test::HasFailure()) return points;
      if (!injected) {
        completed = true;
        break;
      }
    }
    EXPECT_TRUE(completed) << what << ": still failing after " << cap << " allocations";
    EXPECT_GT(n, 1u) << what << ": the call made no allocation to fail";
    if (!persistent) points = n - 1;
  }
  unsigned& recorded = sweepTotals()[what];
  if (points > recorded) recorded = points;
  return points;
}

}  // namespace ztest

#endif
