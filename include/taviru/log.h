// Event logging of the platform layer: the package event announcements of modules and the
// free-form event log. Each call writes one line to the log sink.
//
// Sinks: by default standard error. When the environment variable TAVIRU_LOG_FILE names a
// file, lines are appended to that file instead: it is opened with the first line and kept
// open (each line is one write, so several processes can share it), and opened anew when the
// path names another file by the next line. The path is looked at before anything is opened:
// the null device (/dev/null, NUL) discards the lines, silently; anything else that is not a
// regular file (a FIFO, a device, a directory) is never opened, and its lines go to standard
// error after one warning. A capture installed with tavLogSetCapture receives every record
// with its fields as passed, in place of the other sinks. Package event announcements are
// routine: on standard error they are written only when TAVIRU_LOG_ANNOUNCEMENTS is set (to
// anything but "" or "0"); the file and the capture always receive them.
#ifndef TAVIRU_LOG_H
#define TAVIRU_LOG_H

#include <taviru/export.h>
#include <taviru/types.h>

namespace nTAVIRU100 {

// A module's package main function: takes a package event, answers a status.
typedef i32 (*tPackageMainFunction)(u32 event);

enum tLogRecordKind { kLogRecordEvent = 0, kLogRecordPackageEvent = 1 };

// Everything one call passed, for a capture. Pointers are valid during the callback only.
struct tLogRecord {
  tLogRecordKind kind;
  const char* line;  // the line as the sinks write it, without the line end

  // kLogRecordEvent (tavLogEvent)
  const char* component;
  const char* location;
  i32 level;
  const char* context;
  const char* format;
  const char* message;  // the format expanded with its arguments

  // kLogRecordPackageEvent (pkgModulePackageEventLog)
  u32 event;
  const char* moduleFileName;
  const char* buildIdentity;
  const char* mainName;
  tPackageMainFunction mainAddress;
};

typedef void (*tLogCapture)(const tLogRecord& record, void* context);

// Logs an event: the component, a source-location prefix, a level, a context text and a
// printf-style message. A trailing line feed of the message is folded into the line end.
TAVIRU_API void tavLogEvent(const char* component, const char* location, i32 level,
                            const char* context, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

// Announces a package event of a module. Always answers 0.
TAVIRU_API tStatus pkgModulePackageEventLog(u32 event, const char* moduleFileName,
                                            const char* buildIdentity, const char* mainName,
                                            tPackageMainFunction mainAddress);

// Installs a capture (null restores the normal sinks). Process-wide; calls are serialised.
TAVIRU_API void tavLogSetCapture(tLogCapture capture, void* context);

// Writes one line (a line end is added) to the file named by the environment variable
// fileVariable, appending, or to standard error when the variable is unset or empty or the
// file cannot be opened; nothing when it names the null device. The common sink of the
// platform's logs, with the rules above.
TAVIRU_API void tavWriteLine(const char* fileVariable, const char* line);

// Where tavWriteLine(fileVariable, ...) sends a line now, found without opening anything.
enum tLogSink {
  kLogSinkStandardError = 0,  // the variable is unset or empty
  kLogSinkFile = 1,           // a regular file, or nothing yet (created with the first line)
  kLogSinkDiscard = 2,        // the null device: lines are dropped
  kLogSinkNotRegular = 3,     // not a regular file: standard error, after a warning
  kLogSinkUnreachable = 4     // the system cannot look at the path: standard error
};
TAVIRU_API tLogSink tavLogSinkOf(const char* fileVariable);

// Closes the log files the sinks keep open; the next line opens its file again. For a caller
// about to remove a log file's folder (Windows keeps a folder that holds an open file), and
// for tests.
TAVIRU_API void tavLogCloseFiles();

// Ends the process after logging why. Called where going on would corrupt data.
[[noreturn]] TAVIRU_API void kwHalt();

}  // namespace nTAVIRU100

#endif
