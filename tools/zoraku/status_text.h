// Statuses in the tool's messages: the constant's name beside its value, for the library's own
// statuses and for those of the platform layer and the calibration component beneath it.
#ifndef ZORAKU_TOOL_STATUS_TEXT_H
#define ZORAKU_TOOL_STATUS_TEXT_H

#include <string>

#include <zoraku/types.h>

namespace nZorakuTool {

// The constant's name, or null for a value no layer defines.
const char* statusConstantName(nZORAK100::tStatus status);

// "kStatusNotFound (-50204)"; a value no layer defines is its number alone.
std::string describeStatus(nZORAK100::tStatus status);

// Reports a failed operation on standard error and answers the exit status of a failure:
//   zoraku: error: <what>: kStatusNotFound (-50204)[ <action>]: <reason>
// The reason is the OS's text for osError when it is not 0, else the status's meaning; the
// action names the entry that failed ("removing 'T/a/b'") when it is not the one in what.
int reportStatusFailure(const std::string& what, nZORAK100::tStatus status, int osError = 0,
                        const std::string& action = std::string());
// The message reportStatusFailure prints, without the "zoraku: error: " in front.
std::string statusFailureText(const std::string& what, nZORAK100::tStatus status, int osError = 0,
                              const std::string& action = std::string());

// What a status means: the text of the table that defines it (the library's, the platform
// layer's or the calibration component's, as docs/status-codes.md shows them), or null.
const char* statusMeaning(nZORAK100::tStatus status);

// After a refused library load (getModuleLoadStatus() < 0): says so on standard error with
// the status, its meaning and what to do, and answers the exit status of a failure:
//   zoraku: error: the library refused to load; its services are not to be relied on:
//   kTavStatusComponentNotFound (-51003): <meaning>; <what to do>
int reportRefusedLoad(nZORAK100::tStatus status);

// What to do about a failed calibration of a counter, by its status (the component is
// missing, an override of the environment is malformed, ...).
std::string calibrationRemedy(nZORAK100::tStatus status);

// "zoraku: error: <what>: <status>: <meaning>; <what to do>", the exit status of a failure.
int reportCalibrationFailure(const std::string& what, nZORAK100::tStatus status);

// For kStatusInvalidPath, a reminder of the first-character rule of listed directories (to
// put behind the path in a message); else the empty text.
std::string pathRuleHint(nZORAK100::tStatus status);

}  // namespace nZorakuTool

#endif
