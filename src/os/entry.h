// The OS seam of the module entry: the facts about the module that the loader knows.
//
// Windows: GetModuleFileNameA of the module instance. Elsewhere: the file that the dynamic
// linker mapped the address from (dladdr).
#ifndef ZORAKU_SRC_OS_ENTRY_H
#define ZORAKU_SRC_OS_ENTRY_H

#include <zoraku/types.h>

#include "os/seam.h"

namespace nZORAK100 {
namespace nOs {

// getModuleFileName writes the file name of the module (a module handle, or any address
// inside the module elsewhere) into buffer, at most size characters, and returns how many it
// wrote; 0 when the loader cannot tell. A name of size characters or more may come back
// unterminated.
#define ZORAKU_ENTRY_CALLS(X) X(getModuleFileName, u32, (void* module, char* buffer, u32 size))

ZORAKU_SEAM(tEntryCalls, ZORAKU_ENTRY_CALLS)

// The live table of the target.
tEntryCalls& entryCalls();

// The module's file name in its package announcements ("zoraku.dll" on Windows) and the
// target field of its build identity ("win32U" on Windows).
extern const char* const kModuleFileName;
extern const char* const kModuleTarget;

}  // namespace nOs
}  // namespace nZORAK100

#endif
