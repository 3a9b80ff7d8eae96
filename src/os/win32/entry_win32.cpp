// The Windows module entry. The runtime's start-up code calls it after the static
// initialisation (which calibrates the cycle counters); when it refuses a process attach, the
// start-up code calls it once more with the process-detach reason and then runs the exit
// routines. The package protocol itself is in src/frame/package.cpp.
#include "frame/package.h"
#include "os/win32/windows_support.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  nZORAK100::u32 result =
      nZORAK100::nFrame::runModuleEntry(nZORAK100::nFrame::moduleEntryState(),
                                        nZORAK100::nFrame::moduleDescriptor(), instance, reason);
  return result != 0 ? TRUE : FALSE;
}
