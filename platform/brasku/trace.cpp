// The trace library: check evaluation, actions and trace entries, written to the platform's
// line sink (BRASKU_LOG_FILE or standard error) or to a test capture.
#include <brasku/trace.h>

#include <taviru/log.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/atomic.h"
#include "support/mutex.h"

namespace nBRASK100 {
namespace {

// Capacity of the thread's entry and of the line, prefix and putf buffers, terminator included:
// text beyond 4095 characters is cut.
const size_t kEntrySize = 4096;

// Guards gCapture and gCaptureContext together, so a call cannot pair a new function with an old
// context.
nSync::tMutex gCaptureLock;
tTraceCapture gCapture = nullptr;
void* gCaptureContext = nullptr;
// A negative value forces nothing, 0 makes evalCheck answer false and a positive value true. It
// guards no other data, so relaxed access is enough.
nSync::tAtomic<int> gCheckAnswer{-1};

// One entry under construction per thread, so concurrent entries never mix.
thread_local char tEntry[kEntrySize];
// Characters in tEntry without the terminator, at most kEntrySize - 1.
thread_local size_t tEntryLength = 0;

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// Hands the call to the capture; false when there is none.
bool capture(const tTraceCall& call) {
  // The lock is held during the callback, so once braskSetCapture returns, no other thread is
  // still inside the previous function or using its context.
  nSync::tLockGuard hold(gCaptureLock);
  if (gCapture == nullptr) return false;
  gCapture(call, gCaptureContext);
  return true;
}

tTraceCall makeCall(const char* operation, const char* category, const char* component,
                    tKWVersion version, u32 line, const char* file) {
  tTraceCall call = {};
  call.operation = operation;
  call.category = category;
  call.component = component;
  call.version = version;
  call.line = line;
  call.file = file;
  return call;
}

void writeLine(const char* format, ...) {
  char line[kEntrySize];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  nTAVIRU100::tavWriteLine("BRASKU_LOG_FILE", line);
}

bool matches(const char* pattern, size_t length, const char* text) {
  // The wildcard counts only as the whole pattern. Otherwise the lengths must agree, so "time"
  // does not match "timer", and a null text matches an empty pattern.
  if (length == 1 && pattern[0] == '*') return true;
  return strlen(orEmpty(text)) == length && strncmp(pattern, orEmpty(text), length) == 0;
}

// BRASKU_SUPPRESS: "category:component" pairs separated by ','; either side may be '*'.
bool suppressed(const char* category, const char* component) {
  // Read again on each call; unset or empty suppresses nothing, and a pair without a colon is
  // skipped. With "timer:*,*:bus" the first pair has length 7 and its colon at 5, so the right
  // side has 7 - 5 - 1 = 1 character, the wildcard: category "timer" is suppressed for every
  // component.
  const char* rule = getenv("BRASKU_SUPPRESS");
  while (rule != nullptr && *rule != '\0') {
    const char* end = strchr(rule, ',');
    size_t length = end != nullptr ? static_cast<size_t>(end - rule) : strlen(rule);
    const char* colon = static_cast<const char*>(memchr(rule, ':', length));
    if (colon != nullptr) {
      size_t left = static_cast<size_t>(colon - rule);
      if (matches(rule, left, category) && matches(colon + 1, length - left - 1, component)) {
        return true;
      }
    }
    rule = end != nullptr ? end + 1 : nullptr;
  }
  return false;
}

void appendEntry(const char* text) {
  size_t length = strlen(text);
  // One byte stays reserved for the terminator: at length 4090 the room is 5, so an 8-character
  // text loses its last 3 and the length ends at 4095.
  size_t room = kEntrySize - 1 - tEntryLength;
  if (length > room) length = room;  // an overlong entry is cut, never overrun
  memcpy(tEntry + tEntryLength, text, length);
  tEntryLength += length;
  tEntry[tEntryLength] = '\0';
}

}  // namespace

bool evalCheck(const char* category, const char* component, tKWVersion version, u32 line,
               const char* file) {
  tTraceCall call = makeCall("evalCheck", category, component, version, line, file);
  // The capture only observes here and its result is ignored. A forced answer then takes
  // precedence over BRASKU_SUPPRESS.
  capture(call);
  int forced = gCheckAnswer.load(nSync::kRelaxed);
  if (forced >= 0) return forced != 0;
  return !suppressed(category, component);
}

void notificationAction(const char* category, const char* component, tKWVersion version, u32 line,
                        const char* file, const char* checkText) {
  tTraceCall call = makeCall("notificationAction", category, component, version, line, file);
  call.text = checkText;
  // An installed capture takes the message in place of the line sink.
  if (capture(call)) return;
  char text[nTAVIRU100::tKWVersion::kTextSize];
  writeLine("%s %s %s %s:%u: check failed: %s", orEmpty(category), orEmpty(component),
            version.toString(text), orEmpty(file), static_cast<unsigned>(line), orEmpty(checkText));
}

void continuationAction(const char* category, const char* component, tKWVersion version, u32 line,
                        const char* file) {
  tTraceCall call = makeCall("continuationAction", category, component, version, line, file);
  if (capture(call)) return;
  char text[nTAVIRU100::tKWVersion::kTextSize];
  writeLine("%s %s %s %s:%u: continuing", orEmpty(category), orEmpty(component),
            version.toString(text), orEmpty(file), static_cast<unsigned>(line));
}

// Every name shares the one stream: entries are per thread, so one stream is enough.
tTrace& tTrace::getInstance(const char* name) {
  static tTrace gDefaultStream;
  tTraceCall call = {};
  call.operation = "getInstance";
  call.text = name;
  call.stream = &gDefaultStream;
  capture(call);
  return gDefaultStream;
}

tTrace& tTrace::putPrefix(const char* component, tKWVersion version, u32 line, const char* file,
                          u32 number, tTraceType type) {
  tTraceCall call = makeCall("putPrefix", nullptr, component, version, line, file);
  call.number = number;
  call.traceType = static_cast<u32>(type);
  call.stream = this;
  capture(call);
  static const char* const kTypeNames[] = {"warning", "error", "info"};
  char versionText[nTAVIRU100::tKWVersion::kTextSize];
  char prefix[kEntrySize];
  snprintf(prefix, sizeof prefix,
           "[%s] %s %s %s:%u #%u: ", static_cast<unsigned>(type) < 3 ? kTypeNames[type] : "trace",
           orEmpty(component), version.toString(versionText), orEmpty(file),
           static_cast<unsigned>(line), static_cast<unsigned>(number));
  tEntryLength = 0;
  tEntry[0] = '\0';
  appendEntry(prefix);
  return *this;
}

tTrace& tTrace::putf(const char* format, ...) {
  char text[kEntrySize];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, orEmpty(format), arguments);
  va_end(arguments);
  tTraceCall call = {};
  call.operation = "putf";
  call.text = text;
  call.stream = this;
  // The capture sees this piece alone, and only during the callback, as the text lives in this
  // stack frame. It is appended below even when captured, so that endl can hand over the whole
  // entry.
  capture(call);
  appendEntry(text);
  return *this;
}

tTrace& tTrace::endl() {
  tTraceCall call = {};
  call.operation = "endl";
  call.text = tEntry;
  call.stream = this;
  if (!capture(call)) nTAVIRU100::tavWriteLine("BRASKU_LOG_FILE", tEntry);
  // Cleared only now because call.text points at tEntry: a capture that wants to keep the text
  // must copy it before returning.
  tEntryLength = 0;
  tEntry[0] = '\0';
  return *this;
}

void braskSetCapture(tTraceCapture captureFunction, void* context) {
  nSync::tLockGuard hold(gCaptureLock);
  gCapture = captureFunction;
  gCaptureContext = context;
}

void braskSetCheckAnswer(int answer) { gCheckAnswer.store(answer, nSync::kRelaxed); }

}  // namespace nBRASK100
