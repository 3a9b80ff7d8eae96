/*
 * Turns status numbers into names, meanings and advice, and builds the tool's failure messages
 * from them. Lookups ask the library first and then a table made from the two companion layers'
 * own maps. The report functions join these pieces into one message, pass it to reportFailure and
 * return its result as the exit status. Advice on calibration also depends on the environment
 * variables set at the time of the call.
 */
#include "status_text.h"

#include <cstdlib>

#include <taviru/status.h>
#include <zorakk/socket.h>
#include <zoraku/status.h>

#include "command.h"
#include "library_text.h"
#include "system.h"

namespace nZorakuTool {

namespace {

// One row of the companion table; name is the constant's identifier, turned into a string by the
// macro below.
struct tNamedStatus {
  nZORAK100::tStatus value;
  const char* name;
  const char* meaning;
};

// The platform layer's and the calibration component's statuses, from the very tables their
// headers keep (and docs/status-codes.md is written from), so a meaning reads the same in
// every message and on that page.
#define ZORAKU_TOOL_NAMED(name, value, meaning) {value, #name, meaning},
const tNamedStatus kCompanionStatuses[] = {TAVIRU_STATUS_MAP(ZORAKU_TOOL_NAMED)
                                               ZORAKK_STATUS_MAP(ZORAKU_TOOL_NAMED)};
#undef ZORAKU_TOOL_NAMED

const tNamedStatus* companionStatus(nZORAK100::tStatus status) {
  for (const tNamedStatus& named : kCompanionStatuses) {
    // The first match wins, so a value found in both maps would take the platform layer's row.
    if (named.value == status) return &named;
  }
  return nullptr;
}

}  // namespace

const char* statusConstantName(nZORAK100::tStatus status) {
  if (const char* name = nZORAK100::getStatusName(status)) return name;
  // Reached only when the library has no name for the value.
  const tNamedStatus* named = companionStatus(status);
  return named != nullptr ? named->name : nullptr;
}

std::string describeStatus(nZORAK100::tStatus status) {
  const char* name = statusConstantName(status);
  const std::string value = std::to_string(status);
  // The number stays in the message either way, so an unknown status can still be looked up.
  return name != nullptr ? std::string(name) + " (" + value + ")" : value;
}

std::string pathRuleHint(nZORAK100::tStatus status) {
  // The hint starts with a space and is empty for other statuses, so a caller can append it
  // without a check.
  if (status != nZORAK100::kStatusInvalidPath) return std::string();
#if defined(_WIN32)
  return " (a listed directory must begin with a letter, e.g. C:/data or data)";
#else
  return " (a listed directory must begin with a letter or a '/' followed by a name, e.g. data or "
         "/data)";
#endif
}

const char* statusMeaning(nZORAK100::tStatus status) {
  if (const char* meaning = nZORAK100::getStatusMeaning(status)) return meaning;
  const tNamedStatus* named = companionStatus(status);
  return named != nullptr ? named->meaning : nullptr;
}

namespace {

#if defined(_WIN32)
const char kComponentFile[] = "zorakk.dll beside taviru.dll";
#else
const char kComponentFile[] = "libzorakk.so beside libtaviru.so";
#endif

}  // namespace

std::string calibrationRemedy(nZORAK100::tStatus status) {
  // Statuses with one clear cause are answered by the switch; the others fall through to the test
  // controls, and then to a general pointer.
  const std::string component = kComponentFile;
  switch (status) {
    case nTAVIRU100::kTavStatusComponentNotFound:
      return "the calibration component zorakk is not installed: put " + component +
             ", or set TAVIRU_COMPONENT_PATH to the folder that holds it";
    case nTAVIRU100::kTavStatusComponentInvalid:
    case nTAVIRU100::kTavStatusClassNotFound:
      return "the zorakk found is not the calibration component: install zorakk again (" +
             component + ")";
    case nZORAK::kZorakkStatusInvalidOverride: {
      std::string set;
      for (const char* name :
           {"ZORAKK_TSC_FREQUENCY", "ZORAKK_TIMEBASE_FREQUENCY", "ZORAKK_CONTROL_STATUS",
            "ZORAKK_CREATE_STATUS", "ZORAKK_TSC_SOURCE", "ZORAKK_MEASURE_MICROSECONDS"}) {
        const char* value = std::getenv(name);
        // An empty variable is treated like an unset one and is not listed.
        if (value != nullptr && *value != '\0') {
          // Two variables set to 5 and 7 are joined as NAME=5, NAME=7, with each value passed
          // through quotedPath.
          set += (set.empty() ? "" : ", ") + std::string(name) + "=" + quotedPath(value);
        }
      }
      // The list is left out when none of these variables holds a value, rather than printing
      // empty parentheses.
      return "correct or unset the calibration overrides of the environment" +
             (set.empty() ? std::string() : " (" + set + ")");
    }
    case nZORAK::kZorakkStatusSourceUnavailable:
      return "no frequency source answers (ZORAKK_TSC_SOURCE may force one this machine lacks): "
             "unset ZORAKK_TSC_SOURCE or choose another";
    default:
      break;
  }
  // The component's test controls report any status asked of them.
  for (const char* name : {"ZORAKK_CONTROL_STATUS", "ZORAKK_CREATE_STATUS"}) {
    const char* value = std::getenv(name);
    // The first control that is set is the one named, so with both set the advice mentions
    // ZORAKK_CONTROL_STATUS alone.
    if (value != nullptr && *value != '\0') {
      return std::string(name) + "=" + quotedPath(value) +
             " makes the calibration component report a status: unset it";
    }
  }
  return "'zoraku info' shows both counters' calibration";
}

int reportCalibrationFailure(const std::string& what, nZORAK100::tStatus status) {
  // May be null for a status that no table holds; the message then goes from the status straight
  // to the remedy.
  const char* meaning = statusMeaning(status);
  return reportFailure(what + ": " + describeStatus(status) +
                       (meaning != nullptr ? std::string(": ") + meaning : "") + "; " +
                       calibrationRemedy(status));
}

int reportRefusedLoad(nZORAK100::tStatus status) {
  return reportCalibrationFailure(
      "the library refused to load; its services are not to be relied on", status);
}

int reportStatusFailure(const std::string& what, nZORAK100::tStatus status, int osError,
                        const std::string& action) {
  return reportFailure(statusFailureText(what, status, osError, action));
}

std::string statusFailureText(const std::string& what, nZORAK100::tStatus status, int osError,
                              const std::string& action) {
  const char* meaning = statusMeaning(status);
  std::string message = what + ": " + describeStatus(status);
  if (!action.empty()) message += " " + action;
  // The system's text replaces the meaning instead of joining it, being the more specific reason.
  // With osError 0 and no known meaning, the message ends after the status and the action.
  if (osError != 0) {
    message += ": " + nSystem::errorText(osError);
  } else if (meaning != nullptr) {
    message += std::string(": ") + meaning;
  }
  return message;
}

}  // namespace nZorakuTool
