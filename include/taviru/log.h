/// @file
/// Event logging of the platform layer: the package event announcements of modules and the
/// free-form event log. Each call writes one line to the log sink.
///
/// Sinks: by default standard error. When the environment variable TAVIRU_LOG_FILE names a
/// file, lines are appended to that file instead: it is opened with the first line and kept
/// open (each line is one write, so several processes can share it), and opened anew when the
/// path names another file by the next line. The path is looked at before anything is opened:
/// the null device (/dev/null, NUL) discards the lines, silently; anything else that is not a
/// regular file (a FIFO, a device, a directory) is never opened, and its lines go to standard
/// error after one warning. A capture installed with tavLogSetCapture receives every record
/// with its fields as passed, in place of the other sinks. Package event announcements are
/// routine: on standard error they are written only when TAVIRU_LOG_ANNOUNCEMENTS is set (to
/// anything but "" or "0"); the file and the capture always receive them.
///
/// What the file sink accepts is told in docs/platform-layer.md (Logging).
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
  const char* line;     ///< the line as the sinks write it, without the line end

  // kLogRecordEvent (tavLogEvent)
  const char* component;  ///< kLogRecordEvent: the component, as passed.
  const char* location;   ///< kLogRecordEvent: the source-location prefix, as passed.
  i32 level;              ///< kLogRecordEvent: the level, as passed.
  const char* context;    ///< kLogRecordEvent: the context text, as passed.
  const char* format;     ///< kLogRecordEvent: the printf-style format, as passed.
  const char* message;    ///< the format expanded with its arguments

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
/// file cannot be opened; nothing when it names the null device. The common sink of the
/// platform's logs, with the rules above.
TAVIRU_API void tavWriteLine(const char* fileVariable, const char* line);

/// Where tavWriteLine(fileVariable, ...) sends a line now, found without opening anything.
enum tLogSink {
  kLogSinkStandardError = 0,  ///< the variable is unset or empty
  kLogSinkFile = 1,           ///< a regular file, or nothing yet (created with the first line)
  kLogSinkDiscard = 2,        ///< the null device: lines are dropped
  kLogSinkNotRegular = 3,     ///< not a regular file: standard error, after a warning
  kLogSinkUnreachable = 4     ///< the system cannot look at the path: standard error
};
/// The sink tavWriteLine would use for fileVariable now (see tLogSink); opens nothing.
TAVIRU_API tLogSink tavLogSinkOf(const char* fileVariable);

/// Closes the log files the sinks keep open; the next line opens its file again. For a caller
/// about to remove a log file's folder (Windows keeps a folder that holds an open file), and
/// for tests.
TAVIRU_API void tavLogCloseFiles();

/// Ends the process after logging why. Called where going on would corrupt data.
///
/// Writes "taviru: kwHalt: fatal stop, the process ends" to the sink of TAVIRU_LOG_FILE, then
/// aborts.
[[noreturn]] TAVIRU_API void kwHalt();

}  // namespace nTAVIRU100

#endif
