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

// Reports a failed operation: "zoraku: error: <what>: kStatusNotFound (-50204): <meaning>" on
// standard error, and answers the exit status of a failure.
int reportStatusFailure(const std::string& what, nZORAK100::tStatus status);

// For kStatusInvalidPath, a reminder of the first-character rule of listed directories (to
// put behind the path in a message); else the empty text.
std::string pathRuleHint(nZORAK100::tStatus status);

}  // namespace nZorakuTool

#endif
