/// @file
/// Status values the platform layer itself stores. They sit in their own range, apart from the
/// library's (-50000 .. -50399), so a caller can tell which layer refused.
#ifndef TAVIRU_STATUS_H
#define TAVIRU_STATUS_H

#include <taviru/types.h>

namespace nTAVIRU100 {

/// The platform layer's status table, one X(name, value, meaning) per status: expand it with
/// a macro of three parameters to list the statuses (the constants below are made that way).
// name, value, meaning
#define TAVIRU_STATUS_MAP(X)                                                            \
  X(kTavStatusOutOfMemory, -51001, "an allocation given a status failed")               \
  X(kTavStatusInvalidUrl, -51002, "a component URL that the loader refuses")            \
  X(kTavStatusComponentNotFound, -51003, "no component library of that name")           \
  X(kTavStatusComponentInvalid, -51004, "the library lacks the component entry points") \
  X(kTavStatusClassNotFound, -51005, "the component does not make that class")          \
  X(kTavStatusDeviceNotFound, -51006, "no device registered under that identifier")     \
  X(kTavStatusBusUnavailable, -51007, "the device has no bus object to hand out")

/// @cond
#define TAVIRU_STATUS_CONSTANT(name, value, text) const tStatus name = value;
/// @endcond
TAVIRU_STATUS_MAP(TAVIRU_STATUS_CONSTANT)
#undef TAVIRU_STATUS_CONSTANT

}  // namespace nTAVIRU100

#endif
