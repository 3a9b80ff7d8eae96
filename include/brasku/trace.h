// The trace library: checks that may be let through or suppressed, and trace entries.
//
// An entry is built on a stream (tTrace): putPrefix starts it, putf adds text, endl ends it and
// writes it as one line. Entries go to standard error, or are appended to the file named by
// the environment variable BRASKU_LOG_FILE, or to a capture installed for tests.
//
// evalCheck lets a check through unless its category and component are suppressed: the
// environment variable BRASKU_SUPPRESS holds "category:component" pairs separated by ',',
// where either side may be '*'.
#ifndef BRASKU_TRACE_H
#define BRASKU_TRACE_H

#include <taviru/types.h>
#include <taviru/version.h>

#if defined(_WIN32)
#  if defined(BRASKU_BUILDING)
#    define BRASKU_API __declspec(dllexport)
#  else
#    define BRASKU_API __declspec(dllimport)
#  endif
#else
#  define BRASKU_API __attribute__((visibility("default")))
#endif

namespace nBRASK100 {

using nTAVIRU100::tKWVersion;
using nTAVIRU100::u32;

enum tTraceType { kTraceTypeWarning = 0, kTraceTypeError = 1, kTraceTypeInfo = 2 };

// True when a check of this category and component is to be reported.
BRASKU_API bool evalCheck(const char* category, const char* component, tKWVersion version,
                          u32 line, const char* file);
// Records that the check text failed at the given place.
BRASKU_API void notificationAction(const char* category, const char* component,
                                   tKWVersion version, u32 line, const char* file,
                                   const char* checkText);
// Records that the caller goes on after the failed check.
BRASKU_API void continuationAction(const char* category, const char* component,
                                   tKWVersion version, u32 line, const char* file);

class BRASKU_API tTrace {
 public:
  // The stream of that name; null names the default stream.
  static tTrace& getInstance(const char* name);

  // Starts an entry with its source: component, version, line, file, an entry number and type.
  tTrace& putPrefix(const char* component, tKWVersion version, u32 line, const char* file,
                    u32 number, tTraceType type);
  // Adds printf-style text to the entry.
  tTrace& putf(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  // Ends the entry and writes it.
  tTrace& endl();

 private:
  constexpr tTrace() {}  // constant-initialised: getInstance needs no start-up guard
  tTrace(const tTrace&) = delete;
  tTrace& operator=(const tTrace&) = delete;
};

// ---- Testing control --------------------------------------------------------------------
// Every call above, with its arguments as passed. Pointers are valid during the callback only.
struct tTraceCall {
  const char* operation;  // "evalCheck", "notificationAction", "continuationAction",
                          // "getInstance", "putPrefix", "putf", "endl"
  const char* category;
  const char* component;
  u32 version;
  u32 line;
  const char* file;
  const char* text;  // checkText, the instance name, putf's expanded text, or the whole entry (endl)
  u32 number;
  u32 traceType;
  const void* stream;  // the stream the call was made on, or the one getInstance returned
};
typedef void (*tTraceCapture)(const tTraceCall& call, void* context);

// Installs a capture (null removes it). With a capture, entries go to it instead of the sinks.
BRASKU_API void braskSetCapture(tTraceCapture capture, void* context);
// Forces evalCheck's answer: 1 true, 0 false, -1 back to the environment rule.
BRASKU_API void braskSetCheckAnswer(int answer);

}  // namespace nBRASK100

#endif
