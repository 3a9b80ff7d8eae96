// Event logging and the fatal stop.
#include <taviru/log.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "os.h"
#include "support/mutex.h"

namespace nTAVIRU100 {
namespace {

nSync::tMutex gCaptureLock;
tLogCapture gCapture = nullptr;
void* gCaptureContext = nullptr;

const char* eventName(u32 event) {
  static const char* const kNames[] = {"initialize",     "finalize",      "process attach",
                                       "process detach", "thread attach", "thread detach"};
  return event < 6 ? kNames[event] : "unknown";
}

// Expands format into a heap text; null only when memory is exhausted.
char* expand(const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  int length = vsnprintf(nullptr, 0, format != nullptr ? format : "", copy);
  va_end(copy);
  if (length < 0) length = 0;
  char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (text == nullptr) return nullptr;
  vsnprintf(text, static_cast<size_t>(length) + 1, format != nullptr ? format : "", arguments);
  return text;
}

void chomp(char* text) {
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
    text[--length] = '\0';
}

char* joinf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char* text = expand(format, arguments);
  va_end(arguments);
  return text;
}

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

void writeStandardError(const char* line) {
  fprintf(stderr, "%s\n", orEmpty(line));
  fflush(stderr);
}

// One log file per variable, opened with the first line and kept open, so a process opens
// it once however many lines it writes. Each line looks at the path again (without opening
// it): a path that names another file now (the old one was moved or removed) is reopened,
// one that names something else is refused. The file stays open until the process ends
// (or tavLogCloseFiles): lines are still written after every static destructor has run (the
// unload hooks announce), so no destructor may close it.
struct tSink {
  char* variable;  // a copy of the variable's name
  char* path;      // the path the file was opened under, or null
  void* file;
  nOs::tLogIdentity identity;
  bool warned;  // the "not a regular file" warning was given for this variable
};
nSync::tMutex gSinksLock;
tSink gSinks[8] = {};  // in use: TAVIRU_LOG_FILE and BRASKU_LOG_FILE

char* copyText(const char* text) {
  size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(size));
  if (copy != nullptr) memcpy(copy, text, size);
  return copy;
}

// The sink of variable, taken when it is new; null when none is left (or no memory).
tSink* sinkOf(const char* variable) {
  for (tSink& sink : gSinks) {
    if (sink.variable != nullptr && strcmp(sink.variable, variable) == 0) return &sink;
    if (sink.variable == nullptr) {
      sink.variable = copyText(variable);
      return sink.variable != nullptr ? &sink : nullptr;
    }
  }
  return nullptr;
}

void forget(tSink& sink) {
  if (sink.file != nullptr) nOs::closeLogFile(sink.file);
  free(sink.path);
  sink.file = nullptr;
  sink.path = nullptr;
}

const char* pathOf(const char* variable) {
  const char* path = variable != nullptr ? getenv(variable) : nullptr;
  return path != nullptr && *path != '\0' ? path : nullptr;
}

// Where a line of variable goes; *opened is the sink to write to for kRouteFile. A file that
// the path no longer names is closed. The caller holds gSinksLock.
enum tRoute { kRouteFile, kRouteDiscard, kRouteStandardError, kRouteRefused };
tRoute route(const char* variable, const char* path, tSink** opened) {
  *opened = nullptr;
  tSink* sink = variable != nullptr ? sinkOf(variable) : nullptr;
  nOs::tLogIdentity seen = {0, 0};
  const nOs::tLogPath kind =
      path != nullptr ? nOs::inspectLogPath(path, &seen) : nOs::kLogPathUnreachable;
  if (sink != nullptr && sink->file != nullptr) {
    if (kind == nOs::kLogPathFile && strcmp(sink->path, path) == 0 &&
        sink->identity.device == seen.device && sink->identity.file == seen.file) {
      *opened = sink;
      return kRouteFile;
    }
    forget(*sink);
  }
  switch (kind) {
    case nOs::kLogPathDiscard:
      return kRouteDiscard;
    case nOs::kLogPathNotRegular:
      return kRouteRefused;
    case nOs::kLogPathUnreachable:
      return kRouteStandardError;
    case nOs::kLogPathFile:
    case nOs::kLogPathMissing:
      break;
  }
  void* file = nullptr;
  nOs::tLogIdentity identity;
  if (sink == nullptr || !nOs::openLogFile(path, &file, &identity)) return kRouteStandardError;
  sink->path = copyText(path);
  if (sink->path == nullptr) {
    nOs::closeLogFile(file);
    return kRouteStandardError;
  }
  sink->file = file;
  sink->identity = identity;
  *opened = sink;
  return kRouteFile;
}

bool isSet(const char* variable) {
  const char* value = getenv(variable);
  return value != nullptr && *value != '\0' && strcmp(value, "0") != 0;
}

// The shared line sink. A routine line (a package announcement) that would land on standard
// error is dropped unless TAVIRU_LOG_ANNOUNCEMENTS asks for it, whatever sent it there.
void writeLine(const char* variable, const char* line, bool routine) {
  const char* path = pathOf(variable);
  bool warn = false;
  {
    nSync::tLockGuard hold(gSinksLock);
    tSink* sink = nullptr;
    const tRoute where = route(variable, path, &sink);
    if (where == kRouteDiscard) return;
    if (where == kRouteFile) {
      size_t length = strlen(orEmpty(line));
      char* text = static_cast<char*>(malloc(length + 1));
      if (text != nullptr) {
        memcpy(text, orEmpty(line), length);
        text[length] = '\n';
        nOs::writeLogFile(sink->file, text, length + 1);
        free(text);
      } else {
        nOs::writeLogFile(sink->file, orEmpty(line), length);
        nOs::writeLogFile(sink->file, "\n", 1);
      }
      return;
    }
    if (routine && !isSet("TAVIRU_LOG_ANNOUNCEMENTS")) return;
    if (where == kRouteRefused) {
      tSink* named = sinkOf(variable);
      if (named != nullptr && !named->warned) {
        named->warned = true;
        warn = true;
      }
    }
  }
  if (warn) {
    fprintf(stderr,
            "taviru: %s names '%s', which is not a regular file; log lines go to "
            "standard error\n",
            variable, path);
  }
  writeStandardError(line);
}

// Sends a finished record to the capture, or its line to the sinks.
void emit(tLogRecord& record) {
  if (record.line == nullptr) record.line = "taviru: log line lost (out of memory)";
  {
    nSync::tLockGuard hold(gCaptureLock);
    if (gCapture != nullptr) {
      gCapture(record, gCaptureContext);
      return;
    }
  }
  writeLine("TAVIRU_LOG_FILE", record.line, record.kind == kLogRecordPackageEvent);
}

}  // namespace

void tavWriteLine(const char* fileVariable, const char* line) {
  writeLine(fileVariable, line, false);
}

void tavLogCloseFiles() {
  nSync::tLockGuard hold(gSinksLock);
  for (tSink& sink : gSinks) forget(sink);
}

tLogSink tavLogSinkOf(const char* fileVariable) {
  const char* path = pathOf(fileVariable);
  if (path == nullptr) return kLogSinkStandardError;
  nOs::tLogIdentity seen;
  switch (nOs::inspectLogPath(path, &seen)) {
    case nOs::kLogPathFile:
    case nOs::kLogPathMissing:
      return kLogSinkFile;
    case nOs::kLogPathDiscard:
      return kLogSinkDiscard;
    case nOs::kLogPathNotRegular:
      return kLogSinkNotRegular;
    case nOs::kLogPathUnreachable:
      break;
  }
  return kLogSinkUnreachable;
}

void tavLogEvent(const char* component, const char* location, i32 level, const char* context,
                 const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char* message = expand(format, arguments);
  va_end(arguments);
  if (message != nullptr) chomp(message);

  const char* shownContext = orEmpty(context);
  char* line = joinf("%s [%ld]%s%s%s %s%s", orEmpty(component), static_cast<long>(level),
                     *shownContext != '\0' ? " (" : "", shownContext,
                     *shownContext != '\0' ? ")" : "", orEmpty(location), orEmpty(message));

  tLogRecord record = {};
  record.kind = kLogRecordEvent;
  record.line = line;
  record.component = component;
  record.location = location;
  record.level = level;
  record.context = context;
  record.format = format;
  record.message = message != nullptr ? message : "";
  emit(record);
  free(line);
  free(message);
}

tStatus pkgModulePackageEventLog(u32 event, const char* moduleFileName, const char* buildIdentity,
                                 const char* mainName, tPackageMainFunction mainAddress) {
  char* line =
      joinf("package event %u (%s) of %s [%s], main %s at %p", static_cast<unsigned>(event),
            eventName(event), orEmpty(moduleFileName), orEmpty(buildIdentity), orEmpty(mainName),
            reinterpret_cast<void*>(mainAddress));
  tLogRecord record = {};
  record.kind = kLogRecordPackageEvent;
  record.line = line;
  record.event = event;
  record.moduleFileName = moduleFileName;
  record.buildIdentity = buildIdentity;
  record.mainName = mainName;
  record.mainAddress = mainAddress;
  emit(record);
  free(line);
  return 0;
}

void tavLogSetCapture(tLogCapture capture, void* context) {
  nSync::tLockGuard hold(gCaptureLock);
  gCapture = capture;
  gCaptureContext = context;
}

void kwHalt() {
  tavWriteLine("TAVIRU_LOG_FILE", "taviru: kwHalt: fatal stop, the process ends");
  abort();
}

}  // namespace nTAVIRU100
