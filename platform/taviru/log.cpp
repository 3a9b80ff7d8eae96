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
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[--length] = '\0';
}

char* joinf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char* text = expand(format, arguments);
  va_end(arguments);
  return text;
}

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

bool isSet(const char* variable) {
  const char* value = getenv(variable);
  return value != nullptr && *value != '\0' && strcmp(value, "0") != 0;
}

// Sends a finished record to the capture, or its line to the sinks. Announcements are routine
// (four per module and process), so on standard error they appear only when asked for.
void emit(tLogRecord& record) {
  if (record.line == nullptr) record.line = "taviru: log line lost (out of memory)";
  {
    nSync::tLockGuard hold(gCaptureLock);
    if (gCapture != nullptr) {
      gCapture(record, gCaptureContext);
      return;
    }
  }
  if (record.kind == kLogRecordPackageEvent && !isSet("TAVIRU_LOG_FILE") &&
      !isSet("TAVIRU_LOG_ANNOUNCEMENTS")) {
    return;
  }
  tavWriteLine("TAVIRU_LOG_FILE", record.line);
}

// The sink that once warned that its file is not a regular file: each variable warns once per
// process (the two sinks in use are TAVIRU_LOG_FILE and BRASKU_LOG_FILE).
nSync::tMutex gWarnedLock;
const char* gWarned[4] = {nullptr, nullptr, nullptr, nullptr};

bool firstWarning(const char* variable) {
  nSync::tLockGuard hold(gWarnedLock);
  for (const char*& slot : gWarned) {
    if (slot != nullptr && strcmp(slot, variable) == 0) return false;
    if (slot == nullptr) {
      slot = variable;
      return true;
    }
  }
  return false;
}

void writeStandardError(const char* line) {
  fprintf(stderr, "%s\n", orEmpty(line));
  fflush(stderr);
}

}  // namespace

// A log file never holds up a load or a call: it is opened without waiting, and a path that
// names anything but a regular file (a FIFO, a device) is refused for standard error.
void tavWriteLine(const char* fileVariable, const char* line) {
  const char* path = fileVariable != nullptr ? getenv(fileVariable) : nullptr;
  if (path != nullptr && *path != '\0') {
    void* file = nullptr;
    nOs::tLogFileOpen opened = nOs::openLogFile(path, &file);
    if (opened == nOs::kLogFileOpened) {
      size_t length = strlen(orEmpty(line));
      char* text = static_cast<char*>(malloc(length + 1));
      if (text != nullptr) {
        memcpy(text, orEmpty(line), length);
        text[length] = '\n';
        nOs::writeLogFile(file, text, length + 1);
        free(text);
      } else {
        nOs::writeLogFile(file, orEmpty(line), length);
        nOs::writeLogFile(file, "\n", 1);
      }
      nOs::closeLogFile(file);
      return;
    }
    if (opened == nOs::kLogFileNotRegular && firstWarning(fileVariable)) {
      fprintf(stderr, "taviru: %s names '%s', which is not a regular file; log lines go to "
                      "standard error\n", fileVariable, path);
    }
  }
  writeStandardError(line);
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
  char* line = joinf("package event %u (%s) of %s [%s], main %s at %p",
                     static_cast<unsigned>(event), eventName(event), orEmpty(moduleFileName),
                     orEmpty(buildIdentity), orEmpty(mainName),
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
