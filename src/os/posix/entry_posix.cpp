// The module's load and unload hooks on systems without a loader entry (ELF and similar).
//
// The load hook runs as a constructor after the cycle counters' static initialisation
// (frame/load_order.h) and sends the process-attach events; the unload hook runs before the
// runtime's exit routines and sends the process-detach events. Such a loader cannot refuse a
// module, so a refused load is undone at once and recorded (frame/package.h). There are no
// thread notifications here: thread attach and detach would do nothing in this module.
//
// Nothing outside this file refers to it, so the hooks come with the shared library only:
// programs linking the static archive for white-box tests do not get them.
#include "frame/load_order.h"
#include "frame/package.h"

namespace {

void* moduleAddress() { return reinterpret_cast<void*>(&nZORAK100::nFrame::moduleEntryState); }

ZORAKU_LOAD_HOOK_ORDER void zorakuLoadHook() {
  nZORAK100::nFrame::runLoadHook(nZORAK100::nFrame::moduleEntryState(),
                                 nZORAK100::nFrame::moduleDescriptor(), moduleAddress());
}

ZORAKU_UNLOAD_HOOK_ORDER void zorakuUnloadHook() {
  nZORAK100::nFrame::runUnloadHook(nZORAK100::nFrame::moduleEntryState(),
                                   nZORAK100::nFrame::moduleDescriptor(), moduleAddress());
}

}  // namespace
