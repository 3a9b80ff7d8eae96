// Loading and unloading the library in a running program, in the harness without the C++
// standard library: what the platform layer is told and in which order, and how a refused
// load shows. The program never links the library, so a refused load is something it can
// watch; each case needs its own process and environment (tests/abi/CMakeLists.txt).
#include <taviru/log.h>
#include <taviru/status.h>
#include <zoraku/timing.h>

#include "harness/fixture.h"
#include "harness/library.h"
#include "harness/zcheck.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace {

using nTAVIRU100::tStatus;
using zcheck::kLibraryFileName;
using zcheck::kLibraryPath;
using zcheck::tLibrary;

// What one log call passed, copied out of the callback.
struct tRecord {
  nTAVIRU100::tLogRecordKind kind;
  unsigned long event;
  long level;
  const void* mainAddress;
  char component[32], location[64], context[16], format[96], message[512];
  char moduleFileName[64], buildIdentity[128], mainName[16];
};

// count goes on past eight while records keeps the first eight, so readers stop at both limits and
// an exact check on count still notices a surplus.
struct tLog {
  int count;
  tRecord records[8];
};
tLog gLog;

// N comes from the array itself. Text longer than N - 1 characters is cut, and null becomes "", so
// a later comparison with "" cannot tell null from empty.
template <size_t N>
void copy(char (&to)[N], const char* from) {
  size_t i = 0;
  for (; from != nullptr && from[i] != '\0' && i + 1 < N; ++i) to[i] = from[i];
  to[i] = '\0';
}

void onLog(const nTAVIRU100::tLogRecord& r, void*) {
  if (gLog.count < 8) {
    tRecord& c = gLog.records[gLog.count];
    c.kind = r.kind;
    c.event = r.event;
    c.level = r.level;
    c.mainAddress = reinterpret_cast<const void*>(r.mainAddress);
    copy(c.component, r.component);
    copy(c.location, r.location);
    copy(c.context, r.context);
    copy(c.format, r.format);
    copy(c.message, r.message);
    copy(c.moduleFileName, r.moduleFileName);
    copy(c.buildIdentity, r.buildIdentity);
    copy(c.mainName, r.mainName);
  }
  ++gLog.count;
}

class tCapture {
 public:
  // Build this before the tLibrary of a case, because loading already sends records. Destruction
  // runs in reverse, so records sent while the library's destructor unloads it still arrive.
  // Resetting count is enough, since readers never look at records beyond it.
  tCapture() {
    gLog.count = 0;
    nTAVIRU100::tavLogSetCapture(onLog, nullptr);
  }
  ~tCapture() { nTAVIRU100::tavLogSetCapture(nullptr, nullptr); }
};

// The module's load status; a library without the query fails the check.
tStatus loadStatus(const tLibrary& library) {
  tStatus status = 12345;
  ZCHECK(library.loadStatus(status));
  return status;
}

// The events announced so far, as digits: "0231" for events 0, 2, 3 and 1.
const char* announced(zcheck::tText& out) {
  out.clear();
  for (int i = 0; i < gLog.count && i < 8; ++i) {
    if (gLog.records[i].kind == nTAVIRU100::kLogRecordPackageEvent) {
      out.addUnsigned(gLog.records[i].event);
    }
  }
  return out.c_str();
}

// Every announcement names the module the same way.
void expectDescriptors() {
  const void* main = nullptr;
  for (int i = 0; i < gLog.count && i < 8; ++i) {
    const tRecord& r = gLog.records[i];
    if (r.kind != nTAVIRU100::kLogRecordPackageEvent) continue;
    ZCHECK_STREQ(kLibraryFileName, r.moduleFileName);
    ZCHECK_STREQ("kwMain", r.mainName);
    ZCHECK(zcheck::startsWith(r.buildIdentity, "2.3.0f0 "));
    ZCHECK(r.mainAddress != nullptr);
    if (main == nullptr) main = r.mainAddress;
    ZCHECK_EQ(main, r.mainAddress);
  }
}

// The one failure message of a refused load, naming the module's own file and the status.
void expectRefusal(tStatus status) {
  ZCHECK_OR_RETURN(ZCHECK_EQ(2, gLog.count));
  ZCHECK_EQ(nTAVIRU100::kLogRecordPackageEvent, gLog.records[0].kind);
  ZCHECK_EQ(0ul, gLog.records[0].event);
  const tRecord& failure = gLog.records[1];
  ZCHECK_EQ(nTAVIRU100::kLogRecordEvent, failure.kind);
  ZCHECK_STREQ("kwpkg32u", failure.component);
  ZCHECK_STREQ(".\\source\\package\\windows\\tmplW32:80 - ", failure.location);
  ZCHECK_EQ(10l, failure.level);
  ZCHECK_STREQ("", failure.context);
  ZCHECK_STREQ("DllMain(DLL_PROCESS_ATTACH) of %s failed with status %d\n", failure.format);
  zcheck::tText suffix;
  suffix.add(" failed with status ").addSigned(status);
  ZCHECK(zcheck::startsWith(failure.message, "DllMain(DLL_PROCESS_ATTACH) of "));
  ZCHECK(zcheck::endsWith(failure.message, suffix.c_str()));
  const char* base = kLibraryPath;
  for (const char* p = kLibraryPath; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  zcheck::tText named;
  named.add(base).add(suffix.c_str());
  ZCHECK(zcheck::endsWith(failure.message, named.c_str()));
}

void expectRefusedLoad(tLibrary& library, tStatus status) {
#if defined(_WIN32)
  ZCHECK(!library.loaded());
  ZCHECK_EQ(static_cast<unsigned long>(ERROR_DLL_INIT_FAILED), library.error());
#else
  ZCHECK_OR_RETURN(library.loaded());
  ZCHECK_EQ(status, loadStatus(library));
#endif
}

#if defined(_WIN32)
DWORD WINAPI doNothing(void*) { return 0; }
void startAndEndAThread() {
  HANDLE thread = CreateThread(nullptr, 0, doNothing, nullptr, 0, nullptr);
  ZCHECK_OR_RETURN(thread != nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}
#else
void* doNothing(void*) { return nullptr; }
void startAndEndAThread() {
  pthread_t thread;
  ZCHECK_OR_RETURN(pthread_create(&thread, nullptr, doNothing, nullptr) == 0);
  pthread_join(thread, nullptr);
}
#endif

// Guards a case against running in the wrong environment; an unset variable counts as a mismatch.
bool environmentIs(const char* name, const char* value) {
  zcheck::tText text;
  return zcheck::getEnvironment(name, text) && zcheck::equal(text.c_str(), value);
}

void announcesAttachAndDetach() {
  tCapture capture;
  tLibrary library;
  ZCHECK_OR_RETURN(library.loaded());
  zcheck::tText events;
  ZCHECK_STREQ("02", announced(events));
  ZCHECK_EQ(0, loadStatus(library));
  const nZORAK100::tCPUCycleCounter* counter = library.counter();
  ZCHECK_OR_RETURN(counter != nullptr);
  ZCHECK_EQ(0, counter->getCalibrationStatus());
  startAndEndAThread();  // threads say nothing
  ZCHECK_STREQ("02", announced(events));
  library.unload();
  ZCHECK_STREQ("0231", announced(events));
  ZCHECK_EQ(4, gLog.count);  // no failure message
  expectDescriptors();
}

void refusedWhenCalibrationFails() {
  ZCHECK_OR_RETURN(environmentIs("ZORAKK_CONTROL_STATUS", "-1234"));
  tCapture capture;
  tLibrary library;
  expectRefusedLoad(library, -1234);
  expectRefusal(-1234);
  // After a refusal on Windows there is no handle and this does nothing. Elsewhere it really
  // unloads, and that must stay silent too.
  library.unload();
  ZCHECK_EQ(2, gLog.count);  // nothing is sent after a refused load
  expectDescriptors();
}

void warningLetsTheLoadGoOn() {
  ZCHECK_OR_RETURN(environmentIs("ZORAKK_CONTROL_STATUS", "1:7"));
  tCapture capture;
  tLibrary library;
  ZCHECK_OR_RETURN(library.loaded());
  zcheck::tText events;
  ZCHECK_STREQ("02", announced(events));
  ZCHECK_EQ(7, loadStatus(library));  // event 0's result is the warning
  const nZORAK100::tCPUCycleCounter* counter = library.counter();
  ZCHECK_OR_RETURN(counter != nullptr);
  ZCHECK_EQ(7, counter->getCalibrationStatus());
  library.unload();
  ZCHECK_STREQ("0231", announced(events));
}

const zcheck::tCase kCases[] = {
    {"load.announces", announcesAttachAndDetach},
    {"load.refused", refusedWhenCalibrationFails},
    {"load.warning", warningLetsTheLoadGoOn},
};

}  // namespace

int main(int argc, char** argv) { return zcheck::run(kCases, argc, argv); }
