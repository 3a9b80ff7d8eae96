// Status values the platform layer itself stores. They sit in their own range, apart from the
// library's (-50000 .. -50399), so a caller can tell which layer refused.
#ifndef TAVIRU_STATUS_H
#define TAVIRU_STATUS_H

#include <taviru/types.h>

namespace nTAVIRU100 {

const tStatus kTavStatusOutOfMemory = -51001;        // an allocation given a status failed
const tStatus kTavStatusInvalidUrl = -51002;         // a component URL that the loader refuses
const tStatus kTavStatusComponentNotFound = -51003;  // no component library of that name
const tStatus kTavStatusComponentInvalid = -51004;   // the library lacks the component entry points
const tStatus kTavStatusClassNotFound = -51005;      // the component does not make that class
const tStatus kTavStatusDeviceNotFound = -51006;     // no device registered under that identifier
const tStatus kTavStatusBusUnavailable = -51007;     // the device has no bus object to hand out

}  // namespace nTAVIRU100

#endif
