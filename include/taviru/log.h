/// @file
/// Event logging of the platform layer: the package event announcements of modules and the
/// free-form event log. Each call writes one line to the log sink.
///
/// Sinks: by default standard error. When the environment variable TAVIRU_LOG_FILE names a
/// file, lines are appended to that file instead (opened and closed per line, so several
/// processes can share it). A capture installed with tavLogSetCapture receives every record
/// with its fields as passed, in place of the other sinks. Package event announcements are
/// routine: on standard error they are written only when TAVIRU_LOG_ANNOUNCEMENTS is set (to
/// anything but "" or "0"); the file and the capture always receive them.
///
/// What the file sink accepts, and what it does with a path that is not a regular file, is
/// told in docs/platform-layer.md (Logging).
#ifndef TAVIRU_LOG_H
#define TAVIRU_LOG_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nTAVIRU100 {

/// A module's package main function: takes a package event, answers a status.
///
/// Package events: 0 initialize, 1 finalize, 2 process attach, 3 process detach, 4 thread
/// attach, 5 thread detach.
typedef i32 (*tPackageMainFunction)(u32 event);

/// Which call made a tLogRecord.
enum tLogRecordKind {
  kLogRecordEvent = 0,        ///< tavLogEvent()
  kLogRecordPackageEvent = 1  ///< pkgModulePackageEventLog()
};

/// Everything one call passed, for a capture. Pointers are valid during the callback only.
/// The fields of the other kind are null or 0.
struct tLogRecord {
  tLogRecordKind kind;  ///< Which call made the record.
  const char* line;  ///< the line as the sinks write it, without the line end

  // kLogRecordEvent (tavLogEvent)
  const char* component;  ///< kLogRecordEvent: the component, as passed.
  const char* location;   ///< kLogRecordEvent: the source-location prefix, as passed.
  i32 level;              ///< kLogRecordEvent: the level, as passed.
  const char* context;    ///< kLogRecordEvent: the context text, as passed.
  const char* format;     ///< kLogRecordEvent: the printf-style format, as passed.
  const char* message;  ///< the format expanded with its arguments

  // kLogRecordPackageEvent (pkgModulePackageEventLog)
  u32 event;                         ///< kLogRecordPackageEvent: the package event, 0 to 5.
  const char* moduleFileName;        ///< kLogRecordPackageEvent: the module's file name.
  const char* buildIdentity;         ///< kLogRecordPackageEvent: the build identity text.
  const char* mainName;              ///< kLogRecordPackageEvent: the main function's name.
  tPackageMainFunction mainAddress;  ///< kLogRecordPackageEvent: the main function.
};

/// A capture: receives each record, with the context given to tavLogSetCapture().
typedef void (*tLogCapture)(const tLogRecord& record, void* context);

/// Logs an event: the component, a source-location prefix, a level, a context text and a
/// printf-style message. A trailing line feed of the message is folded into the line end.
///
/// The line is "component [level] location message", with " (context)" after the level when
/// the context is not empty; a null text counts as empty.
/// @code
/// nTAVIRU100::tavLogEvent("mydriver", "probe.cpp:40 - ", 10, "", "device %u refused\n", 7u);
/// // mydriver [10] probe.cpp:40 - device 7 refused
/// @endcode
TAVIRU_API void tavLogEvent(const char* component, const char* location, i32 level,
                            const char* context, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

/// Announces a package event of a module. Always answers 0.
///
/// The line is "package event EVENT (NAME) of MODULE [IDENTITY], main MAIN at ADDRESS", the
/// address as the C runtime's `%p` writes it.
TAVIRU_API tStatus pkgModulePackageEventLog(u32 event, const char* moduleFileName,
                                            const char* buildIdentity, const char* mainName,
                                            tPackageMainFunction mainAddress);

/// Installs a capture (null restores the normal sinks). Process-wide; calls are serialised.
TAVIRU_API void tavLogSetCapture(tLogCapture capture, void* context);

/// Writes one line (a line end is added) to the file named by the environment variable
/// fileVariable, appending, or to standard error when the variable is unset or empty or the
/// file cannot be opened. The common sink of the platform's logs.
TAVIRU_API void tavWriteLine(const char* fileVariable, const char* line);

/// Ends the process after logging why. Called where going on would corrupt data.
///
/// Writes "taviru: kwHalt: fatal stop, the process ends" to the sink of TAVIRU_LOG_FILE, then
/// aborts.
[[noreturn]] TAVIRU_API void kwHalt();

}  // namespace nTAVIRU100

#endif
