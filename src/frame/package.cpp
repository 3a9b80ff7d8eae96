// The package protocol of the module entry, shared by every target.
#include "frame/package.h"

#include <stdio.h>
#include <string.h>

#include <taviru/log.h>
#include <zoraku/module.h>
#include <zoraku/timing.h>
#include <zoraku/version.h>

#include "os/entry.h"

namespace nZORAK100 {
namespace nFrame {
namespace {

// Turns load, unload and thread notifications into package events for a descriptor's main
// function, and records in a tModuleEntryState how far start-up got. Process attach sends
// Initialize and then ProcessAttach; process detach reads the recorded flags and undoes just the
// stages that succeeded. The load and unload hooks wrap the same dispatcher and use the refused
// flag, so that a failed load is rolled back once. The remaining code builds the identity text
// that the module's own descriptor carries.
const char kLogComponent[] = "kwpkg32u";
const i32 kLogLevel = 10;
const char kProcessAttachLocation[] = ".\\source\\package\\windows\\tmplW32:80 - ";
const char kProcessAttachFormat[] = "DllMain(DLL_PROCESS_ATTACH) of %s failed with status %d\n";
const char kThreadAttachLocation[] = ".\\source\\package\\windows\\tmplW32:90 - ";
const char kThreadAttachFormat[] = "DllMain(DLL_THREAD_ATTACH) of %s failed with status %d\n";

tModuleEntryState gModuleEntryState;

#if defined(__x86_64__)
const char kProcessor[] = "x86_64";
#elif defined(__i386__)
const char kProcessor[] = "i386";
#else
#error "unknown processor family"
#endif

#if defined(NDEBUG)
const char kFlavour[] = "release";
#else
const char kFlavour[] = "debug";
#endif

// The short name and version of the tool chain that built the module.
void writeToolChain(char* text, size_t size) {
#if defined(__clang__)
  snprintf(text, size, "clang%d.%d", __clang_major__, __clang_minor__);
#elif defined(__MINGW32__)
  snprintf(text, size, "mingw-gcc%d.%d", __GNUC__, __GNUC_MINOR__);
#elif defined(__GNUC__)
  snprintf(text, size, "gcc%d.%d", __GNUC__, __GNUC_MINOR__);
#else
  snprintf(text, size, "unknown");
#endif
}

// __DATE__ ("Mmm dd yyyy") as yyyy/mm/dd.
void writeBuildDate(char* text, size_t size) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    // Compares at offsets 0, 3, 6 and so on, so a match cannot straddle two names: "Mar" matches
    // at offset 6, where m is 2, giving month 3.
    if (strncmp(date, kMonths + 3 * m, 3) == 0) month = m + 1;
  }
  // A one-digit day is padded with a space: "Mar  5" gives 0 * 10 + 5, printed as 05.
  int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
  snprintf(text, size, "%.4s/%02d/%02d", date + 7, month, day);
}

void fillModuleName(tModuleEntryState& state, void* module) {
  u32 written = nOs::entryCalls().getModuleFileName(module, state.moduleName, kModuleNameSize);
  if (written == 0) {
    strncpy(state.moduleName, "Unknown", kModuleNameSize);
  }
  // A name that filled the buffer may have come back without its terminator.
  state.moduleName[kModuleNameSize - 1] = '\0';
}

// Process-level events alone are announced; thread events go to main without it.
void announce(const tModuleDescriptor& descriptor, u32 event) {
  nTAVIRU100::pkgModulePackageEventLog(event, descriptor.fileName, descriptor.buildIdentity,
                                       descriptor.mainName, descriptor.main);
}

u32 processAttach(tModuleEntryState& state, const tModuleDescriptor& descriptor, void* module) {
  state.initialised = 0;
  state.attached = 0;
  announce(descriptor, kPackageEventInitialize);
  tStatus status = descriptor.main(kPackageEventInitialize);
  if (status >= 0) {
    // Kept because a successful load reports the status of Initialize: if that returned 1 and
    // ProcessAttach returned 0, loadStatus is 1.
    tStatus initializeStatus = status;
    // Set before ProcessAttach is sent, so that a failure there still leaves processDetach a
    // Finalize to send.
    state.initialised = 1;
    announce(descriptor, kPackageEventProcessAttach);
    status = descriptor.main(kPackageEventProcessAttach);
    if (status >= 0) {
      state.attached = 1;
      state.loadStatus = initializeStatus;
      return 1;
    }
  }
  state.loadStatus = status;
  fillModuleName(state, module);
  nTAVIRU100::tavLogEvent(kLogComponent, kProcessAttachLocation, kLogLevel, "",
                          kProcessAttachFormat, state.moduleName, static_cast<int>(status));
  return 0;
}

// A failure here is logged and returned as 0, but leaves loadStatus and both flags as process
// attach set them.
u32 threadAttach(tModuleEntryState& state, const tModuleDescriptor& descriptor, void* module) {
  tStatus status = descriptor.main(kPackageEventThreadAttach);
  if (status >= 0) return 1;
  fillModuleName(state, module);
  nTAVIRU100::tavLogEvent(kLogComponent, kThreadAttachLocation, kLogLevel, "", kThreadAttachFormat,
                          state.moduleName, static_cast<int>(status));
  return 0;
}

// Undoes the stages in reverse order, announcing each event after main has handled it. The flags
// stay set, so a second call would send the same events again.
void processDetach(tModuleEntryState& state, const tModuleDescriptor& descriptor) {
  if (state.attached != 0) {
    descriptor.main(kPackageEventProcessDetach);
    announce(descriptor, kPackageEventProcessDetach);
  }
  if (state.initialised != 0) {
    descriptor.main(kPackageEventFinalize);
    announce(descriptor, kPackageEventFinalize);
  }
}

}  // namespace

i32 kwMain(u32 event) {
  // A negative calibration status makes the load fail. The counter must therefore be constructed
  // before the load hook runs.
  if (event == kPackageEventInitialize) return gCPUCycleCounter->getCalibrationStatus();
  return 0;
}

tModuleEntryState& moduleEntryState() { return gModuleEntryState; }

// The text is formatted on the first call and kept in a static, so the returned pointer stays
// valid for the descriptor to store. Text beyond 127 characters is cut.
const char* buildIdentity() {
  struct tIdentity {
    char text[128];
    tIdentity() {
      char version[tKWVersion::kTextSize];
      tStatus ignored = 0;
      getCurrentVersion(ignored).toString(version);
      char date[16];
      writeBuildDate(date, sizeof date);
      char toolChain[32];
      writeToolChain(toolChain, sizeof toolChain);
      snprintf(text, sizeof text, "%s %s %s zoraku/%s/%s/%s/%s", version, date, __TIME__,
               nOs::kModuleTarget, kProcessor, toolChain, kFlavour);
    }
  };
  static const tIdentity identity;
  return identity.text;
}

const tModuleDescriptor& moduleDescriptor() {
  static const tModuleDescriptor descriptor = {nOs::kModuleFileName, buildIdentity(), "kwMain",
                                               &kwMain};
  return descriptor;
}

u32 runModuleEntry(tModuleEntryState& state, const tModuleDescriptor& descriptor, void* module,
                   u32 reason) {
  switch (reason) {
    case kReasonProcessAttach:
      return processAttach(state, descriptor, module);
    case kReasonThreadAttach:
      return threadAttach(state, descriptor, module);
    case kReasonThreadDetach:
      // The result is dropped: a detach cannot be refused.
      descriptor.main(kPackageEventThreadDetach);
      return 1;
    case kReasonProcessDetach:
      processDetach(state, descriptor);
      return 1;
    default:
      return 1;
  }
}

u32 runLoadHook(tModuleEntryState& state, const tModuleDescriptor& descriptor, void* module) {
  state.refused = 0;
  if (runModuleEntry(state, descriptor, module, kReasonProcessAttach) != 0) return 1;
  // After a failed ProcessAttach this sends Finalize; after a failed Initialize no flag is set and
  // nothing is sent.
  runModuleEntry(state, descriptor, module, kReasonProcessDetach);
  state.refused = 1;
  return 0;
}

void runUnloadHook(tModuleEntryState& state, const tModuleDescriptor& descriptor, void* module) {
  // A refused load was already detached by runLoadHook, and its flags are still set, so detaching
  // again would repeat Finalize.
  if (state.refused == 0) runModuleEntry(state, descriptor, module, kReasonProcessDetach);
}

}  // namespace nFrame

tStatus getModuleLoadStatus() { return nFrame::moduleEntryState().loadStatus; }

}  // namespace nZORAK100
