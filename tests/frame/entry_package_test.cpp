// The module entry's package sequence, white-box: the order of announcements, package main
// calls and failure messages for every loader notification, with a package main function of
// the test's own; and the load hooks that stand in for the Windows entry elsewhere.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <taviru/log.h>
#include <zoraku/timing.h>

#include "frame/package.h"
#include "os/entry.h"
#include "os/seam.h"

namespace {

using namespace nZORAK100::nFrame;
using nTAVIRU100::i32;
using nTAVIRU100::tStatus;
using nTAVIRU100::u32;

// One ordered trace of everything the sequence did.
std::vector<std::string> gTrace;
std::vector<nTAVIRU100::tLogRecord> gEvents;
std::vector<std::string> gEventTexts;  // component|location|level|context|format|message
// What fakeMain answers, indexed by event 0 to 5. The fixture resets them to zero, and a test sets
// those it wants to fail or warn.
tStatus gAnswers[6];

// Writes to the same trace as the log capture, so the order between calls and announcements can be
// compared. The entry is made before the answer is given, so a failing call shows too.
i32 fakeMain(u32 event) {
  gTrace.push_back("main " + std::to_string(event));
  return event < 6 ? gAnswers[event] : 0;
}

// Building a std::string from a null pointer is undefined, so null becomes empty text; the
// comparisons therefore do not tell the two apart.
std::string orEmpty(const char* s) { return s != nullptr ? s : ""; }

// Turns each record into text at once, so nothing kept here points into the record. Package events
// become "announce N" and other kinds "log" plus the finished message, whose separate fields go to
// gEventTexts.
void capture(const nTAVIRU100::tLogRecord& record, void*) {
  if (record.kind == nTAVIRU100::kLogRecordPackageEvent) {
    gTrace.push_back("announce " + std::to_string(record.event));
    EXPECT_EQ("zoraku.dll", orEmpty(record.moduleFileName));
    EXPECT_EQ("the identity", orEmpty(record.buildIdentity));
    EXPECT_EQ("kwMain", orEmpty(record.mainName));
    EXPECT_EQ(&fakeMain, record.mainAddress);
  } else {
    gTrace.push_back("log " + orEmpty(record.message));
    gEventTexts.push_back(orEmpty(record.component) + "|" + orEmpty(record.location) + "|" +
                          std::to_string(record.level) + "|" + orEmpty(record.context) + "|" +
                          orEmpty(record.format));
  }
}

const char kName[] = "C:\\Program Files\\Corvane\\zoraku.dll";

// Answers the length without the terminator, here 35, while copying 36 bytes when they fit. A
// smaller buffer is filled to its end and left unterminated.
u32 fakeModuleName(void* module, char* buffer, u32 size) {
  EXPECT_EQ(reinterpret_cast<void*>(0x1234), module);
  size_t length = std::strlen(kName);
  std::memcpy(buffer, kName, length + 1 <= size ? length + 1 : size);
  return static_cast<u32>(length);
}

class PackageSequence : public ::testing::Test {
 protected:
  // The override is built before the body replaces the function, so it sees the table as it stood.
  PackageSequence() : names_(nZORAK100::nOs::entryCalls()) {
    nZORAK100::nOs::entryCalls().getModuleFileName = fakeModuleName;
    gTrace.clear();
    gEventTexts.clear();
    for (tStatus& answer : gAnswers) answer = 0;
    // A module starts from all-zero state; the struct has no initialiser here, so without this the
    // flags would be indeterminate.
    std::memset(&state, 0, sizeof state);
    nTAVIRU100::tavLogSetCapture(capture, nullptr);
  }
  // The capture is a plain function writing to globals, so it is taken off before later tests
  // cause records of their own.
  ~PackageSequence() override { nTAVIRU100::tavLogSetCapture(nullptr, nullptr); }

  // Every call works on the same state, so a detach sees what the preceding attach left behind.
  u32 notify(u32 reason) { return runModuleEntry(state, descriptor, module, reason); }
  // Hands over the trace and empties it, so each expectation covers only what happened since the
  // last take. gEventTexts is not emptied and grows through the test.
  std::vector<std::string> takeTrace() {
    std::vector<std::string> trace;
    trace.swap(gTrace);
    return trace;
  }

  tModuleEntryState state;
  const tModuleDescriptor descriptor = {"zoraku.dll", "the identity", "kwMain", fakeMain};
  // An arbitrary handle that fakeModuleName checks, showing that the module reaches the name
  // lookup unchanged.
  void* module = reinterpret_cast<void*>(0x1234);

 private:
  nZORAK100::nOs::tOsOverride<nZORAK100::nOs::tEntryCalls> names_;
};

typedef std::vector<std::string> tTrace;

// The trace holds the finished message, which has no line break at its end, although the format
// does.
const std::string kAttachFailure =
    std::string("log DllMain(DLL_PROCESS_ATTACH) of ") + kName + " failed with status ";
// The empty field between the two bars after 10 is the context.
const std::string kAttachFailureFields =
    "kwpkg32u|.\\source\\package\\windows\\tmplW32:80 - |10||"
    "DllMain(DLL_PROCESS_ATTACH) of %s failed with status %d\n";

// A positive status is a warning and lets the load go on. Going up, the announcement comes before
// the main call; going down, it comes after, with event 3 ahead of event 1. The second round
// starts with the flags still set from the first, so an attach must work from there as well.
TEST_F(PackageSequence, UpThenDownForCalibrationZeroAndAWarning) {
  for (tStatus calibration : {0, 5}) {
    gAnswers[0] = calibration;
    EXPECT_EQ(1u, notify(kReasonProcessAttach));
    EXPECT_EQ((tTrace{"announce 0", "main 0", "announce 2", "main 2"}), takeTrace());
    EXPECT_EQ(1u, state.initialised);
    EXPECT_EQ(1u, state.attached);
    EXPECT_EQ(calibration, state.loadStatus);
    EXPECT_EQ(1u, notify(kReasonProcessDetach));
    EXPECT_EQ((tTrace{"main 3", "announce 3", "main 1", "announce 1"}), takeTrace());
    EXPECT_EQ(1u, state.attached) << "the flags are left as they are";
  }
}

// Any negative answer to event 0 stops the sequence before event 2. The later detach still answers
// 1 but calls and announces nothing, since nothing came up.
TEST_F(PackageSequence, AFailedEventZeroRefusesAndSendsNothingOnDetach) {
  gAnswers[0] = -1234;
  EXPECT_EQ(0u, notify(kReasonProcessAttach));
  EXPECT_EQ((tTrace{"announce 0", "main 0", kAttachFailure + "-1234"}), takeTrace());
  EXPECT_EQ((std::vector<std::string>{kAttachFailureFields}), gEventTexts);
  EXPECT_EQ(-1234, state.loadStatus);
  EXPECT_STREQ(kName, state.moduleName);
  EXPECT_EQ(1u, notify(kReasonProcessDetach));
  EXPECT_EQ(tTrace{}, takeTrace());
}

// Event 0 succeeded with warning 3, so it needs event 1 to undo it; event 2 failed, so event 3 is
// left out. The failure replaces the warning as the load status.
TEST_F(PackageSequence, AFailedEventTwoIsUndoneWithEventOneOnly) {
  gAnswers[0] = 3;
  gAnswers[2] = -50006;
  EXPECT_EQ(0u, notify(kReasonProcessAttach));
  EXPECT_EQ((tTrace{"announce 0", "main 0", "announce 2", "main 2", kAttachFailure + "-50006"}),
            takeTrace());
  EXPECT_EQ(-50006, state.loadStatus);
  EXPECT_EQ(1u, notify(kReasonProcessDetach));
  EXPECT_EQ((tTrace{"main 1", "announce 1"}), takeTrace());
}

// No process attach comes first, so thread events do not depend on the module being up. A negative
// attach answer is logged and turns the result into 0.
TEST_F(PackageSequence, ThreadsAreHandledButNeverAnnounced) {
  EXPECT_EQ(1u, notify(kReasonThreadAttach));
  EXPECT_EQ(1u, notify(kReasonThreadDetach));
  EXPECT_EQ((tTrace{"main 4", "main 5"}), takeTrace());

  gAnswers[4] = -9;
  gAnswers[5] = -9;
  EXPECT_EQ(0u, notify(kReasonThreadAttach));
  EXPECT_EQ(1u, notify(kReasonThreadDetach)) << "a thread detach result is not looked at";
  EXPECT_EQ(
      (tTrace{"main 4",
              std::string("log DllMain(DLL_THREAD_ATTACH) of ") + kName + " failed with status -9",
              "main 5"}),
      takeTrace());
  EXPECT_EQ((std::vector<std::string>{"kwpkg32u|.\\source\\package\\windows\\tmplW32:90 - |10||"
                                      "DllMain(DLL_THREAD_ATTACH) of %s failed with status %d\n"}),
            gEventTexts);
}

TEST_F(PackageSequence, OtherReasonsDoNothing) {
  // Reasons 4 and 5 share their numbers with the thread events, yet must not be passed on as such.
  for (u32 reason : {4u, 5u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(1u, notify(reason)) << reason;
  EXPECT_EQ(tTrace{}, takeTrace());
}

// Stands for a failed lookup: length zero and the buffer left as it was.
u32 noModuleName(void*, char*, u32) { return 0; }

// Stands for a path too long for the buffer, where the answer equals the size given.
u32 overlongModuleName(void*, char* buffer, u32 size) {
  std::memset(buffer, 'x', size);  // filled to the end, no terminator
  return size;
}

TEST_F(PackageSequence, ModuleNameFallsBackToUnknownAndIsAlwaysTerminated) {
  gAnswers[0] = -1;
  nZORAK100::nOs::entryCalls().getModuleFileName = noModuleName;
  // Fills the buffer with a visible byte, so leftovers after the seven letters of "Unknown" would
  // show in the loop below.
  std::memset(state.moduleName, 'y', sizeof state.moduleName);
  notify(kReasonProcessAttach);
  EXPECT_EQ((tTrace{"announce 0", "main 0",
                    "log DllMain(DLL_PROCESS_ATTACH) of Unknown failed with status -1"}),
            takeTrace());
  for (size_t i = std::strlen("Unknown"); i < kModuleNameSize; ++i) {
    ASSERT_EQ('\0', state.moduleName[i]) << "the rest of the buffer is zero, at " << i;
  }

  nZORAK100::nOs::entryCalls().getModuleFileName = overlongModuleName;
  notify(kReasonProcessAttach);
  // Event 0 still answers -1, so this attach fails too and looks the name up again. The last byte
  // gives way to the terminator, leaving one character fewer than the size.
  EXPECT_EQ(kModuleNameSize - 1, std::strlen(state.moduleName));
}

// Unlike the plain notifications, the load hook itself sends what undoes a refused load, as no
// detach can be counted on to do so. All three loads share one state, so each must start afresh
// whatever the one before left.
TEST_F(PackageSequence, LoadHooksUndoARefusalAtOnce) {
  // Refused at event 0: nothing to undo, and the unload hook sends nothing.
  gAnswers[0] = -1234;
  EXPECT_EQ(0u, runLoadHook(state, descriptor, module));
  EXPECT_EQ((tTrace{"announce 0", "main 0", kAttachFailure + "-1234"}), takeTrace());
  // Records the refusal, after which the unload hook stays silent.
  EXPECT_EQ(1u, state.refused);
  runUnloadHook(state, descriptor, module);
  EXPECT_EQ(tTrace{}, takeTrace());

  // Refused at event 2: event 1 goes out at once, and only once.
  gAnswers[0] = 0;
  gAnswers[2] = -2;
  EXPECT_EQ(0u, runLoadHook(state, descriptor, module));
  EXPECT_EQ((tTrace{"announce 0", "main 0", "announce 2", "main 2", kAttachFailure + "-2", "main 1",
                    "announce 1"}),
            takeTrace());
  runUnloadHook(state, descriptor, module);
  EXPECT_EQ(tTrace{}, takeTrace());

  // A load that goes on is undone by the unload hook.
  gAnswers[2] = 0;
  EXPECT_EQ(1u, runLoadHook(state, descriptor, module));
  // The mark from the two refusals before must be gone, or the unload below would send nothing.
  EXPECT_EQ(0u, state.refused);
  // Drops the entries of the load, so the next comparison sees the unload alone.
  takeTrace();
  runUnloadHook(state, descriptor, module);
  EXPECT_EQ((tTrace{"main 3", "announce 3", "main 1", "announce 1"}), takeTrace());
}

// Uses the real main function. Only event 0 carries a status; the others answer 0, including
// numbers outside the sequence such as 6 and 1000.
TEST(PackageMain, EventZeroAnswersTheNormalCounterCalibration) {
  EXPECT_EQ(nZORAK100::gCPUCycleCounter->getCalibrationStatus(), kwMain(kPackageEventInitialize));
  for (u32 event : {1u, 2u, 3u, 4u, 5u, 6u, 1000u}) EXPECT_EQ(0, kwMain(event)) << event;
}

TEST(PackageMain, TheModuleDescriptor) {
  const tModuleDescriptor& descriptor = moduleDescriptor();
  // Checked against the shared constant and then against the literal, so a change to the constant
  // alone is noticed.
  EXPECT_STREQ(nZORAK100::nOs::kModuleFileName, descriptor.fileName);
#if defined(_WIN32)
  EXPECT_STREQ("zoraku.dll", descriptor.fileName);
#else
  EXPECT_STREQ("libzoraku.so.2", descriptor.fileName);
#endif
  EXPECT_STREQ("kwMain", descriptor.mainName);
  EXPECT_EQ(&kwMain, descriptor.main);
  EXPECT_EQ(buildIdentity(), descriptor.buildIdentity);
  std::string identity = descriptor.buildIdentity;
  // The parts are version, date and time, target, compiler with major and minor number, and build
  // kind. The digit classes check the shape only: a month of 19 would pass.
  std::regex shape(
      "2\\.3\\.0f0 [0-9]{4}/[01][0-9]/[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] "
      "zoraku/(win32U/i386|win32U/x86_64|linux/x86_64|linux/i386)/(mingw-gcc|gcc|clang)"
      "[0-9]+\\.[0-9]+/(release|debug)");
  // The whole text must fit, so nothing may come before the version or after the build kind.
  EXPECT_TRUE(std::regex_match(identity, shape)) << identity;
  // The processor is the process's own: the Win32 API keeps its name at 64 bits.
#if defined(_WIN32) && defined(__x86_64__)
  EXPECT_NE(std::string::npos, identity.find(" zoraku/win32U/x86_64/mingw-gcc")) << identity;
#elif defined(_WIN32)
  EXPECT_NE(std::string::npos, identity.find(" zoraku/win32U/i386/mingw-gcc")) << identity;
#endif
}

}  // namespace
