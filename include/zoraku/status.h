/// @file
/// Status values of the library.
///
/// Every operation that takes a status looks at it first: a negative status makes it do
/// nothing and return its neutral value. A failing operation stores its error when the status
/// holds 0 or a warning, and keeps an error that is already there. Success never writes 0 over
/// a warning, and no operation stores a warning of its own.
///
/// The exceptions to the first test are named where they occur: getElapsedTime and
/// isTimeoutElapsed of the timer, the version getters, and the address forms of the bus's
/// register accesses never look at their status. Where the status is a pointer that may be
/// null (the timer, the bus), nothing is then tested or reported. docs/status-codes.md lists
/// where each status arises, with the platform layer's and the calibration component's.
/// @code
/// nZORAK100::tStatus status = 0;
/// nZORAK100::tString dir;
/// nZORAK100::getOrvDirectoryName(dir, status);   // may store kStatusNotFound
/// nZORAK100::getQuellixDirectoryName(dir, status);  // does nothing once status < 0
/// if (status < 0) printf("%s: %s\n", nZORAK100::getStatusName(status),
///                        nZORAK100::getStatusMeaning(status));
/// @endcode
#ifndef ZORAKU_STATUS_H
#define ZORAKU_STATUS_H

#include <zoraku/types.h>

namespace nZORAK100 {

/// The library's status table, one X(name, value, meaning) per status: expand it with a macro
/// of three parameters to list the statuses (the constants, getStatusName and
/// getStatusMeaning are made that way).
// name, value, meaning
#define ZORAKU_STATUS_MAP(X)                                                                      \
  X(kStatusVersionRangeInvalid, -50000, "the caller's version range is inverted")                 \
  X(kStatusInvalidParameter, -50003, "a parameter is beyond its limit or names an absent window") \
  X(kStatusInvalidState, -50006, "the operation is not allowed in the timer's present state")     \
  X(kStatusInvalidPath, -50009, "a directory to be listed does not begin with a letter")          \
  X(kStatusUnsupported, -50016, "the bus does not support the requested address-space kind")      \
  X(kStatusNotFound, -50204,                                                                      \
    "a registry key or value, a file or a directory cannot be found or read")                     \
  X(kStatusFileOperationFailed, -50208, "the file system refused to create or remove an entry")   \
  X(kStatusVersionTooOld, -50252, "the installed module is older than the caller accepts")        \
  X(kStatusVersionTooNew, -50253, "the installed module is newer than the caller accepts")        \
  X(kStatusOutOfMemory, -50352, "a string or list could not get memory")

/// @cond
#define ZORAKU_STATUS_CONSTANT(name, value, text) const tStatus name = value;
/// @endcond
ZORAKU_STATUS_MAP(ZORAKU_STATUS_CONSTANT)
#undef ZORAKU_STATUS_CONSTANT

/// The constant's name for a status of this table ("kStatusNotFound"), else null.
inline const char* getStatusName(tStatus status) {
/// @cond
#define ZORAKU_STATUS_NAME(name, value, text) \
  if (status == value) return #name;
  ZORAKU_STATUS_MAP(ZORAKU_STATUS_NAME)
#undef ZORAKU_STATUS_NAME
  /// @endcond
  return nullptr;
}

/// What the status means, for messages; null for a status outside the table.
inline const char* getStatusMeaning(tStatus status) {
/// @cond
#define ZORAKU_STATUS_TEXT(name, value, text) \
  if (status == value) return text;
  ZORAKU_STATUS_MAP(ZORAKU_STATUS_TEXT)
#undef ZORAKU_STATUS_TEXT
  /// @endcond
  return nullptr;
}

/// The chaining rule for storing an error (see above): error replaces 0 or a warning, never
/// an error already there.
inline void setStatusError(tStatus& status, tStatus error) {
  if (status >= 0) status = error;
}

}  // namespace nZORAK100

#endif
