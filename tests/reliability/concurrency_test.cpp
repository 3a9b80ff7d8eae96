// Many threads at once on everything that callers share: conversions on both counters, counter
// reads, the timer's maximum computed for the first time (this program touches it nowhere
// before the threads start), listings and path queries of one directory, tree removals of
// their own trees, registry reads, number text and the per-thread random generator. Every
// thread checks its answers against the ones the main thread worked out alone; under
// ThreadSanitizer (scripts/tsan.sh) the same run shows any data race.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zoraku/environment.h>
#include <zoraku/filesystem.h>
#include <zoraku/numeric.h>
#include <zoraku/status.h>
#include <zoraku/timing.h>

#include "support/env.h"
#include "support/scratch_dir.h"

using namespace nZORAK100;

namespace {

const int kThreads = 8;
const int kRounds = 40;

std::string narrow(const tString& s) { return std::string(s.c_str(), s.size()); }

struct tConversion {
  u64 value;
  tTimerTimeUnit unit;
};
const tConversion kConversions[] = {
    {30, kTimerTimeUnitMilliseconds},    {1500, kTimerTimeUnitPicoseconds},
    {7, kTimerTimeUnitNanoseconds},      {9999, kTimerTimeUnitMilliseconds},
    {12345, kTimerTimeUnitMicroseconds}, {2, kTimerTimeUnitSeconds},
    {3, kTimerTimeUnitMinutes},          {uint64_t(7500000000u), kTimerTimeUnitNanoseconds},
};

struct tCounterAnswers {
  std::vector<u32> to32, from32;
  std::vector<uint64_t> to64, from64;
};

// What every thread must see, worked out before any thread starts.
struct tExpected {
  tCounterAnswers counters[2];  // normal, safer
  u32 maximumTimeout = 0;
  std::vector<std::string> listing;
  std::vector<u32> randomSequence;
  std::string directory;
};

std::vector<u32> conversions32(const tCPUCycleCounter* c, bool to) {
  std::vector<u32> out;
  for (const tConversion& k : kConversions) {
    u32 v = static_cast<u32>(static_cast<uint64_t>(k.value));
    out.push_back(to ? c->convertToCycles(v, k.unit) : c->convertFromCycles(v, k.unit));
  }
  return out;
}
std::vector<uint64_t> conversions64(const tCPUCycleCounter* c, bool to) {
  std::vector<uint64_t> out;
  for (const tConversion& k : kConversions) {
    out.push_back(to ? static_cast<uint64_t>(c->convertToCycles(k.value, k.unit))
                     : static_cast<uint64_t>(c->convertFromCycles(k.value, k.unit)));
  }
  return out;
}

std::vector<std::string> sortedListing(const std::string& directory) {
  tVector<tString> names;
  tStatus status = 0;
  getFilenamesInDirectory(tString(directory.c_str()), tString("*"), names, status, 1);
  std::vector<std::string> out;
  for (const tString& n : names) out.push_back(narrow(n));
  std::sort(out.begin(), out.end());
  if (status != 0) out.push_back("status " + std::to_string(status));
  return out;
}

// One thread's work; false with a message at the first wrong answer.
bool work(int id, const tExpected& expected, const ztest::tScratchDir& scratch,
          const std::atomic<bool>& go, std::string& failure) {
  while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
  auto fail = [&](const std::string& what) {
    failure = "thread " + std::to_string(id) + ": " + what;
    return false;
  };

  // The maximum, computed here for the first time by whichever thread comes first.
  {
    tTimerTimeoutSpinPrecise timer;
    tStatus status = 0;
    timer.setTimeout(expected.maximumTimeout, &status);
    if (status != 0) return fail("the largest timeout count was refused");
    timer.setTimeout(expected.maximumTimeout + 1, &status);
    if (status != kStatusInvalidParameter) return fail("a count beyond the maximum was taken");
  }

  const std::string own = scratch / ("own" + std::to_string(id));
  for (int round = 0; round < kRounds; ++round) {
    for (int which = 0; which < 2; ++which) {
      const tCPUCycleCounter* c = which == 0 ? getCPUCycleCounter() : getSaferCPUCycleCounter();
      const tCounterAnswers& answers = expected.counters[which];
      if (conversions32(c, true) != answers.to32 || conversions32(c, false) != answers.from32 ||
          conversions64(c, true) != answers.to64 || conversions64(c, false) != answers.from64)
        return fail(std::string("a conversion on the ") + (which ? "safer" : "normal") +
                    " counter differs");
    }
    volatile uint64_t sink =
        readCPUCounterValue_u64_ms() + readCPUCounterValue_u64_us() + readCPUCounterValue_u64_ns();
    (void)sink;

    tTimerTimeoutSpinPrecise timer(expected.maximumTimeout, 1, nullptr);
    timer.stop(nullptr);
    (void)timer.getElapsedTime(nullptr);

    if (sortedListing(expected.directory) != expected.listing) return fail("a listing differs");
    tWString wideDirectory;
    for (char ch : expected.directory) wideDirectory.push_back(static_cast<tWChar>(ch));
    tWString star;
    star.push_back('*');
    tVector<tWString> wideNames;
    tStatus status = 0;
    getFilenamesInDirectory(wideDirectory, star, wideNames, status, 1);
    if (status != 0 || wideNames.size() != expected.listing.size())
      return fail("a wide listing differs");
    if (pathExists(tString((expected.directory + "/file3").c_str())) != 1 ||
        isDirectory(tString(expected.directory.c_str()), status) != 1 || status != 0)
      return fail("a path query differs");

    // A tree of its own, made and removed.
    tString top(own.c_str());
    if (createDirectory(top, status) != 1) return fail("createDirectory of its own tree");
    createDirectory(tString((own + "/sub").c_str()), status);
    createDirectory(tString((own + "/sub/deeper").c_str()), status);
    if (removeDirectoryTree(top, status) != 1 || status != 0)
      return fail("removeDirectoryTree of its own tree");

#if !defined(_WIN32)
    tString orv;
    getOrvDirectoryName(orv, status);
    if (status != 0 || narrow(orv) != "C:\\Concurrent") return fail("a registry read differs");
#endif

    char digits[70];
    xitoa(digits, u64(0x123456789ABCDEFull + static_cast<uint64_t>(round)), 36);
    if (static_cast<uint64_t>(xatou64(digits)) !=
        0x123456789ABCDEFull + static_cast<uint64_t>(round))
      return fail("a number text round trip differs");

    // Each thread has its own generator: a seed gives the same sequence on every thread.
    tRandom random(12345);
    for (u32 r : expected.randomSequence) {
      if (random() != r) return fail("the random sequence of a seed differs");
    }
  }
  return true;
}

TEST(Concurrency, ThreadsShareNothingButReadOnlyState) {
  ztest::tScratchDir scratch;
  scratch.makeDir("shared");
  for (int i = 0; i < 10; ++i) scratch.makeFile("shared/file" + std::to_string(i));
  scratch.makeDir("shared/dir");
  scratch.makeFile("registry.reg",
                   "Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer]\n"
                   "\"ORVDIR\"=\"C:\\\\Concurrent\"\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Corvane\\Common\\Installer]\n"
                   "\"ORVDIR\"=\"C:\\\\Concurrent\"\n");
  // Off Windows the registry reads go to this store; on Windows they are left out.
  ztest::tScopedEnvironment store("ZORAKU_REGISTRY", (scratch / "registry.reg").c_str());

  // Uncalibrated counters would make every conversion trivial: the run needs real ones.
  ASSERT_EQ(0, getCPUCycleCounter()->getCalibrationStatus());
  ASSERT_EQ(0, getSaferCPUCycleCounter()->getCalibrationStatus());
  ASSERT_NE(0u, static_cast<uint64_t>(getCPUCycleCounter()->getFrequency()));
  ASSERT_NE(0u, static_cast<uint64_t>(getSaferCPUCycleCounter()->getFrequency()));

  tExpected expected;
  expected.directory = scratch / "shared";
  for (int which = 0; which < 2; ++which) {
    const tCPUCycleCounter* c = which == 0 ? getCPUCycleCounter() : getSaferCPUCycleCounter();
    tCounterAnswers& answers = expected.counters[which];
    answers.to32 = conversions32(c, true);
    answers.from32 = conversions32(c, false);
    answers.to64 = conversions64(c, true);
    answers.from64 = conversions64(c, false);
  }
  // The maximum worked out without the timer, which must not compute it before the threads.
  expected.maximumTimeout =
      getSaferCPUCycleCounter()->convertToCycles(u32(30), kTimerTimeUnitMilliseconds);
  ASSERT_NE(0u, expected.maximumTimeout);
  expected.listing = sortedListing(expected.directory);
  ASSERT_EQ(13u, expected.listing.size());  // ten files, a directory, '.' and '..'
  {
    tRandom random(12345);
    for (int i = 0; i < 16; ++i) expected.randomSequence.push_back(random());
  }

  std::atomic<bool> go{false};
  std::vector<std::string> failures(kThreads);
  std::vector<char> passed(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { passed[i] = work(i, expected, scratch, go, failures[i]); });
  }
  go.store(true, std::memory_order_release);
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(passed[i]) << failures[i];
}

}  // namespace
