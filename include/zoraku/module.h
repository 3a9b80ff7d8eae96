/// @file
/// The outcome of loading the module.
///
/// On Windows a refused load never leaves the module in the process: the loader unloads it and
/// LoadLibrary fails (a program linked against it does not start). Other systems cannot
/// refuse a shared library from its load hook; there the hook undoes what had succeeded, sends
/// the events that undo it, logs the refusal as the Windows entry does, and keeps the module
/// mapped but marked refused. A program that may run there asks getModuleLoadStatus before it
/// relies on the library (see docs/module-load.md).
#ifndef ZORAKU_MODULE_H
#define ZORAKU_MODULE_H

#include <zoraku/export.h>
#include <zoraku/types.h>

namespace nZORAK100 {

/// The result of the module's start-up: 0 or a warning when it loaded (the normal cycle
/// counter's calibration status), or the error that refused the load.
///
/// On Windows a program can only ask a module that loaded, so the answer is never negative
/// there. Safe on any thread.
/// @code
/// if (nZORAK100::getModuleLoadStatus() < 0) {
///   // the library refused to load: its counters were not calibrated
/// }
/// @endcode
ZORAKU_API tStatus getModuleLoadStatus();

}  // namespace nZORAK100

#endif
