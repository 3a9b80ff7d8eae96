// The module entry and its package events (internal).
//
// The loader's notifications (process attach and detach, thread attach and detach) become the
// six package events of the platform's package protocol. The process-level events are
// announced to the platform layer (pkgModulePackageEventLog) and every event is handed to the
// package main function kwMain; an error for one of the two start-up events refuses the load
// and is logged (tavLogEvent). On the way up each event is announced before kwMain handles it,
// on the way down kwMain handles it first; the down events come in the reverse order of the
// up events, and only for those that succeeded. See docs/module-load.md.
//
// runModuleEntry is the whole sequence, shared by both targets: the Windows entry
// (src/os/win32/entry_win32.cpp) calls it for each notification; systems without such an
// entry run it from the module's load and unload hooks (runLoadHook, runUnloadHook).
#ifndef ZORAKU_SRC_FRAME_PACKAGE_H
#define ZORAKU_SRC_FRAME_PACKAGE_H

#include <taviru/log.h>
#include <zoraku/types.h>

namespace nZORAK100 {
namespace nFrame {

enum tPackageEvent : u32 {
  kPackageEventInitialize = 0,
  kPackageEventFinalize = 1,
  kPackageEventProcessAttach = 2,
  kPackageEventProcessDetach = 3,
  kPackageEventThreadAttach = 4,
  kPackageEventThreadDetach = 5,
};

// The loader's notification reasons, numbered as the Windows loader numbers them.
enum tLoaderReason : u32 {
  kReasonProcessDetach = 0,
  kReasonProcessAttach = 1,
  kReasonThreadAttach = 2,
  kReasonThreadDetach = 3,
};

const u32 kModuleNameSize = 260;

// The entry's module-wide state. The module's own lives in static storage (zero at load).
struct tModuleEntryState {
  u32 initialised;                   // event 0 succeeded
  u32 attached;                      // event 2 succeeded
  char moduleName[kModuleNameSize];  // filled when a failure is logged
  // The outcome of the last process attach: event 0's result when the load went on, the
  // refusing status otherwise.
  tStatus loadStatus;
  // Set by runLoadHook when it refused the load and undid it; the unload hook then sends
  // nothing more.
  u32 refused;
};

// What every announcement names.
struct tModuleDescriptor {
  const char* fileName;
  const char* buildIdentity;
  const char* mainName;
  nTAVIRU100::tPackageMainFunction main;
};

// The package main function: event 0 answers the normal cycle counter's calibration status;
// every other event does nothing and answers 0.
i32 kwMain(u32 event);

// The module's state and descriptor (file name, build identity, "kwMain" and its address).
tModuleEntryState& moduleEntryState();
const tModuleDescriptor& moduleDescriptor();

// The build identity: version, build date and time, then
// "zoraku/<target>/<processor>/<tool chain><version>/<flavour>", fixed by the build.
const char* buildIdentity();

// One loader notification through the package protocol. module is the loader's handle of the
// module (elsewhere any address inside it), used to name it in a failure message. Returns 1
// to let the loader go on, 0 to refuse.
u32 runModuleEntry(tModuleEntryState& state, const tModuleDescriptor& descriptor, void* module,
                   u32 reason);

// For a loader that cannot refuse a module: process attach, and when that refuses, the
// process detach that undoes what succeeded (as the Windows start-up code runs it); the
// refusal is then remembered in the state. Returns what process attach returned.
u32 runLoadHook(tModuleEntryState& state, const tModuleDescriptor& descriptor, void* module);
// Process detach, unless the load was refused (then everything is undone already).
void runUnloadHook(tModuleEntryState& state, const tModuleDescriptor& descriptor, void* module);

}  // namespace nFrame
}  // namespace nZORAK100

#endif
