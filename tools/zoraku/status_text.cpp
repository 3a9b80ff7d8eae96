#include "status_text.h"

#include <taviru/status.h>
#include <zorakk/socket.h>
#include <zoraku/status.h>

#include "command.h"
#include "system.h"

namespace nZorakuTool {

namespace {

struct tNamedStatus {
  nZORAK100::tStatus value;
  const char* name;
  const char* meaning;
};

#define ZORAKU_TOOL_NAMED(constant, meaning) {constant, #constant, meaning}

// The platform layer and the calibration component keep their statuses as plain constants.
const tNamedStatus kCompanionStatuses[] = {
    ZORAKU_TOOL_NAMED(nTAVIRU100::kTavStatusOutOfMemory, "the platform allocator has no memory"),
    ZORAKU_TOOL_NAMED(nTAVIRU100::kTavStatusInvalidUrl, "the component loader refuses the URL"),
    ZORAKU_TOOL_NAMED(nTAVIRU100::kTavStatusComponentNotFound, "no component library of that name"),
    ZORAKU_TOOL_NAMED(nTAVIRU100::kTavStatusComponentInvalid,
                      "the library lacks the component entry points"),
    ZORAKU_TOOL_NAMED(nTAVIRU100::kTavStatusClassNotFound, "the component does not make that class"),
    ZORAKU_TOOL_NAMED(nTAVIRU100::kTavStatusDeviceNotFound, "no device under that identifier"),
    ZORAKU_TOOL_NAMED(nTAVIRU100::kTavStatusBusUnavailable, "the device has no bus to hand out"),
    ZORAKU_TOOL_NAMED(nZORAK::kZorakkStatusUnknownControl, "the calibration socket does not know the code"),
    ZORAKU_TOOL_NAMED(nZORAK::kZorakkStatusOutputTooSmall, "no room for the calibration answer"),
    ZORAKU_TOOL_NAMED(nZORAK::kZorakkStatusInvalidOverride,
                      "a calibration override in the environment cannot be read"),
    ZORAKU_TOOL_NAMED(nZORAK::kZorakkStatusSourceUnavailable,
                      "the forced frequency source is not available"),
};

#undef ZORAKU_TOOL_NAMED

const tNamedStatus* companionStatus(nZORAK100::tStatus status) {
  for (const tNamedStatus& named : kCompanionStatuses) {
    if (named.value == status) return &named;
  }
  return nullptr;
}

// The bare constant name: "nTAVIRU100::kTavStatusOutOfMemory" -> "kTavStatusOutOfMemory".
const char* bareName(const char* qualified) {
  const char* bare = qualified;
  for (const char* at = qualified; *at != '\0'; ++at) {
    if (*at == ':') bare = at + 1;
  }
  return bare;
}

}  // namespace

const char* statusConstantName(nZORAK100::tStatus status) {
  if (const char* name = nZORAK100::getStatusName(status)) return name;
  const tNamedStatus* named = companionStatus(status);
  return named != nullptr ? bareName(named->name) : nullptr;
}

std::string describeStatus(nZORAK100::tStatus status) {
  const char* name = statusConstantName(status);
  const std::string value = std::to_string(status);
  return name != nullptr ? std::string(name) + " (" + value + ")" : value;
}

std::string pathRuleHint(nZORAK100::tStatus status) {
  if (status != nZORAK100::kStatusInvalidPath) return std::string();
#if defined(_WIN32)
  return " (a listed directory must begin with a letter, e.g. C:/data or data)";
#else
  return " (a listed directory must begin with a letter or a '/' followed by a name, e.g. data or /data)";
#endif
}

int reportStatusFailure(const std::string& what, nZORAK100::tStatus status, int osError,
                        const std::string& action) {
  return reportFailure(statusFailureText(what, status, osError, action));
}

std::string statusFailureText(const std::string& what, nZORAK100::tStatus status, int osError,
                              const std::string& action) {
  const char* meaning = nZORAK100::getStatusMeaning(status);
  if (meaning == nullptr) {
    const tNamedStatus* named = companionStatus(status);
    if (named != nullptr) meaning = named->meaning;
  }
  std::string message = what + ": " + describeStatus(status);
  if (!action.empty()) message += " " + action;
  if (osError != 0) {
    message += ": " + nSystem::errorText(osError);
  } else if (meaning != nullptr) {
    message += std::string(": ") + meaning;
  }
  return message;
}

}  // namespace nZorakuTool
