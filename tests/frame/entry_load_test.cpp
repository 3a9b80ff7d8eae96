// Loading and unloading the shared library in a running program: what the platform layer is
// told, in which order, and how a refused load shows. Each case needs its own process and
// environment; CTest runs this program once per case (tests/frame/entry.cmake).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <taviru/status.h>
#include <zoraku/timing.h>

#include "harness/library.h"
#include "support/log_capture.h"

namespace {

using nTAVIRU100::tStatus;
using zcheck::kLibraryFileName;
using zcheck::kLibraryPath;
using zcheck::tLibrary;

// The file the loader mapped, as a failure message names it.
std::string loadedFileName() {
  std::string path = kLibraryPath;
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The module's load status; a library without the query fails the expectation.
tStatus loadStatus(const tLibrary& library) {
  tStatus status = 12345;
  EXPECT_TRUE(library.loadStatus(status)) << "getModuleLoadStatus is not exported";
  return status;
}

// Keeps the order of arrival and drops other record kinds, so a failure message does not disturb
// the sequence being compared.
std::vector<unsigned long> announcedEvents(const ztest::tLogCapture& log) {
  std::vector<unsigned long> events;
  for (const auto& record : log.records) {
    if (record.kind == nTAVIRU100::kLogRecordPackageEvent) events.push_back(record.event);
  }
  return events;
}

bool endsWith(const std::string& text, const std::string& end) {
  // The length is tested first because the unsigned subtraction would wrap for a text shorter than
  // the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every announcement names the module the same way.
void expectDescriptors(const ztest::tLogCapture& log) {
  const void* main = nullptr;
  for (const auto& record : log.records) {
    if (record.kind != nTAVIRU100::kLogRecordPackageEvent) continue;
    EXPECT_EQ(kLibraryFileName, record.moduleFileName);
    EXPECT_EQ("kwMain", record.mainName);
    EXPECT_EQ(0u, record.buildIdentity.find("2.3.0f0 ")) << record.buildIdentity;
    EXPECT_NE(nullptr, record.mainAddress);
    if (main == nullptr) main = record.mainAddress;
    EXPECT_EQ(main, record.mainAddress);
  }
}

// The one failure message of a refused load, naming the module's file and the status.
void expectRefusal(const ztest::tLogCapture& log, tStatus status) {
  // Fatal, because the records are indexed below. Event 0 is announced before the failure, and
  // event 2 must not follow it.
  ASSERT_EQ(2u, log.records.size());
  EXPECT_EQ(nTAVIRU100::kLogRecordPackageEvent, log.records[0].kind);
  EXPECT_EQ(0u, log.records[0].event);
  const ztest::tCapturedLog& failure = log.records[1];
  ASSERT_EQ(nTAVIRU100::kLogRecordEvent, failure.kind);
  EXPECT_EQ("kwpkg32u", failure.component);
  EXPECT_EQ(".\\source\\package\\windows\\tmplW32:80 - ", failure.location);
  EXPECT_EQ(10, failure.level);
  EXPECT_EQ("", failure.context);
  EXPECT_EQ("DllMain(DLL_PROCESS_ATTACH) of %s failed with status %d\n", failure.format);
  const std::string prefix = "DllMain(DLL_PROCESS_ATTACH) of ";
  // The suffix has no line break although the format ends in one, so the captured message is
  // expected without it.
  const std::string suffix = " failed with status " + std::to_string(status);
  ASSERT_EQ(0u, failure.message.find(prefix)) << failure.message;
  ASSERT_TRUE(endsWith(failure.message, suffix)) << failure.message;
  // What remains between prefix and suffix is the module's name. Only its ending is compared,
  // which lets the message carry a full path.
  std::string module =
      failure.message.substr(prefix.size(), failure.message.size() - prefix.size() - suffix.size());
  EXPECT_TRUE(endsWith(module, loadedFileName())) << "the module's own file: " << module;
}

// A load that cannot be refused (elsewhere than Windows) is undone and marked; Windows'
// loader refuses it outright.
void expectRefusedLoad(tLibrary& library, tStatus status) {
#if defined(_WIN32)
  EXPECT_FALSE(library.loaded());
  EXPECT_EQ(static_cast<unsigned long>(ERROR_DLL_INIT_FAILED), library.error());
#else
  ASSERT_TRUE(library.loaded());
  EXPECT_EQ(status, loadStatus(library));
#endif
}

TEST(ModuleLoad, AnnouncesAttachAndDetach) {
  ztest::tLogCapture log;
  tLibrary library;
  ASSERT_TRUE(library.loaded()) << "error " << library.error();
  EXPECT_EQ((std::vector<unsigned long>{0, 2}), announcedEvents(log));
  EXPECT_EQ(0, loadStatus(library));
  ASSERT_NE(nullptr, library.counter());
  EXPECT_EQ(0, library.counter()->getCalibrationStatus());

  // Threads that start and end say nothing.
  std::thread worker([] {});
  worker.join();
  EXPECT_EQ((std::vector<unsigned long>{0, 2}), announcedEvents(log));

  library.unload();
  EXPECT_EQ((std::vector<unsigned long>{0, 2, 3, 1}), announcedEvents(log));
  EXPECT_EQ(4u, log.records.size()) << "no failure message";
  expectDescriptors(log);
}

TEST(ModuleLoad, RefusedWhenCalibrationFails) {
  // Checks the environment first, so that a run without the setting stops here and is not mistaken
  // for a wrong load result.
  ASSERT_STREQ("-1234", std::getenv("ZORAKK_CONTROL_STATUS"));
  ztest::tLogCapture log;
  tLibrary library;
  expectRefusedLoad(library, -1234);
  expectRefusal(log, -1234);
  // Elsewhere than on Windows the library is still mapped at this point and really unloads now; on
  // Windows the handle is null and the call does nothing.
  library.unload();
  EXPECT_EQ(2u, log.records.size()) << "nothing is sent after a refused load";
  expectDescriptors(log);
}

TEST(ModuleLoad, RefusedWithoutTheComponent) {
  ztest::tLogCapture log;
  tLibrary library;
  expectRefusedLoad(library, nTAVIRU100::kTavStatusComponentNotFound);
  expectRefusal(log, nTAVIRU100::kTavStatusComponentNotFound);
  // The count stays at event 0 and the failure message, so the unload adds neither event 3 nor
  // event 1.
  library.unload();
  EXPECT_EQ(2u, log.records.size());
}

TEST(ModuleLoad, WarningLetsTheLoadGoOn) {
  ASSERT_STREQ("1:7", std::getenv("ZORAKK_CONTROL_STATUS"));
  ztest::tLogCapture log;
  tLibrary library;
  ASSERT_TRUE(library.loaded());
  EXPECT_EQ((std::vector<unsigned long>{0, 2}), announcedEvents(log));
  EXPECT_EQ(7, loadStatus(library)) << "event 0's result is the warning";
  ASSERT_NE(nullptr, library.counter());
  EXPECT_EQ(7, library.counter()->getCalibrationStatus());
  library.unload();
  EXPECT_EQ((std::vector<unsigned long>{0, 2, 3, 1}), announcedEvents(log));
}

}  // namespace
