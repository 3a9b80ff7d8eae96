/// @file
/// The trace library: checks that may be let through or suppressed, and trace entries.
///
/// An entry is built on a stream (tTrace): putPrefix starts it, putf adds text, endl ends it and
/// writes it as one line. Entries go to standard error, or are appended to the file named by
/// the environment variable BRASKU_LOG_FILE, or to a capture installed for tests.
///
/// evalCheck lets a check through unless its category and component are suppressed: the
/// environment variable BRASKU_SUPPRESS holds "category:component" pairs separated by ',',
/// where either side may be '*'. Both sides are compared exactly (case and spaces count); a
/// pair without ':' suppresses nothing. The one check the library makes is category "warning"
/// of component "zoraku" (a failed version check, nZORAK100::compareVersion), so
/// `BRASKU_SUPPRESS=warning:zoraku` silences it; docs/platform-layer.md lists the categories.
#ifndef BRASKU_TRACE_H
#define BRASKU_TRACE_H

#include <taviru/types.h>
#include <taviru/version.h>

#if defined(_WIN32)
#if defined(BRASKU_BUILDING)
#define BRASKU_API __declspec(dllexport)
#else
#define BRASKU_API __declspec(dllimport)
#endif
#else
/// Marks what the trace library exports: dllexport in its own Windows build, dllimport for
/// its callers there, default visibility elsewhere.
#define BRASKU_API __attribute__((visibility("default")))
#endif

/// The trace library `brasku`: checks that may be suppressed, and trace entries.
namespace nBRASK100 {

using nTAVIRU100::tKWVersion;
using nTAVIRU100::u32;

/// The type of a trace entry, named in its prefix ("[warning]", "[error]", "[info]"; any
/// other value "[trace]").
enum tTraceType {
  kTraceTypeWarning = 0,  ///< "[warning]"
  kTraceTypeError = 1,    ///< "[error]"
  kTraceTypeInfo = 2      ///< "[info]"
};

/// True when a check of this category and component is to be reported: unless
/// BRASKU_SUPPRESS lists the pair, or braskSetCheckAnswer() forces the answer. version, line
/// and file only reach a capture.
/// @code
/// // BRASKU_SUPPRESS=warning:zoraku,info:*
/// nBRASK100::evalCheck("warning", "zoraku", 0x0220C000, 107, "v.cpp");  // false
/// nBRASK100::evalCheck("warning", "other", 0x0220C000, 107, "v.cpp");   // true
/// @endcode
BRASKU_API bool evalCheck(const char* category, const char* component, tKWVersion version, u32 line,
                          const char* file);
/// Records that the check text failed at the given place: one line
/// "category component version file:line: check failed: checkText" (a null text is empty).
BRASKU_API void notificationAction(const char* category, const char* component, tKWVersion version,
                                   u32 line, const char* file, const char* checkText);
/// Records that the caller goes on after the failed check: one line
/// "category component version file:line: continuing".
BRASKU_API void continuationAction(const char* category, const char* component, tKWVersion version,
                                   u32 line, const char* file);

/// A trace stream. Each thread builds its own entry, so one stream serves every thread; an
/// entry longer than 4,095 characters is cut.
/// @code
/// nBRASK100::tTrace::getInstance(nullptr)
///     .putPrefix("mydriver", 0x0220C000, 40, "probe.cpp", 1, nBRASK100::kTraceTypeInfo)
///     .putf("device %u found", 7u)
///     .endl();
/// // [info] mydriver 2.2.0f0 probe.cpp:40 #1: device 7 found
/// @endcode
class BRASKU_API tTrace {
 public:
  /// The stream of that name; null names the default stream. Every name gives the same
  /// stream.
  static tTrace& getInstance(const char* name);

  /// Starts an entry with its source: component, version, line, file, an entry number and type.
  /// The entry begins "[type] component version file:line #number: "; an entry not ended is
  /// dropped.
  tTrace& putPrefix(const char* component, tKWVersion version, u32 line, const char* file,
                    u32 number, tTraceType type);
  /// Adds printf-style text to the entry.
  tTrace& putf(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  /// Ends the entry and writes it: one line to BRASKU_LOG_FILE's file or standard error (or
  /// the capture).
  tTrace& endl();

 private:
  constexpr tTrace() {}  // constant-initialised: getInstance needs no start-up guard
  tTrace(const tTrace&) = delete;
  tTrace& operator=(const tTrace&) = delete;
};

// ---- Testing control --------------------------------------------------------------------
/// Testing control: every call above, with its arguments as passed. Pointers are valid during
/// the callback only. Fields a call does not have are null or 0.
struct tTraceCall {
  const char* operation;  ///< "evalCheck", "notificationAction", "continuationAction",
                          ///< "getInstance", "putPrefix", "putf", "endl"
  const char* category;   ///< The check's category (the checks and the actions).
  const char* component;  ///< The component (the checks, the actions and putPrefix).
  u32 version;            ///< The packed version (the checks, the actions and putPrefix).
  u32 line;               ///< The source line (the checks, the actions and putPrefix).
  const char* file;       ///< The source file (the checks, the actions and putPrefix).
  const char* text;       ///< checkText, the instance name, putf's expanded text, or the whole
                          ///< entry (endl)
  u32 number;             ///< putPrefix: the entry number.
  u32 traceType;          ///< putPrefix: the tTraceType.
  const void* stream;     ///< the stream the call was made on, or the one getInstance returned
};
/// Testing control: a capture, called with each call and the context of braskSetCapture().
typedef void (*tTraceCapture)(const tTraceCall& call, void* context);

/// Testing control: installs a capture (null removes it). With a capture, entries go to it
/// instead of the sinks.
BRASKU_API void braskSetCapture(tTraceCapture capture, void* context);
/// Testing control: forces evalCheck's answer: 1 true, 0 false, -1 back to the environment
/// rule.
BRASKU_API void braskSetCheckAnswer(int answer);

}  // namespace nBRASK100

#endif
