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
std::string statusFailureText(const std::string& what, nZORAK100::tStatus status,
                              int osError = 0, const std::string& action = std::string());

// For kStatusInvalidPath, a reminder of the first-character rule of listed directories (to
// put behind the path in a message); else the empty text.
std::string pathRuleHint(nZORAK100::tStatus status);

}  // namespace nZorakuTool

#endif
