// zoraku info: the library's version, the platform, both cycle counters, the configured
// directories and network timeout with where each is read from, and the state of the platform
// layer beneath.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <taviru/log.h>
#include <taviru/memory.h>
#include <taviru/timebase.h>
#include <taviru/version.h>
#include <zoraku/containers.h>
#include <zoraku/environment.h>
#include <zoraku/module.h>
#include <zoraku/status.h>
#include <zoraku/timing.h>
#include <zoraku/version.h>

#include "command.h"
#include "library_text.h"
#include "report.h"
#include "status_text.h"
#include "system.h"

namespace nZorakuTool {

namespace {

#if defined(_WIN32)
const char kPathListSeparator = ';';
#else
const char kPathListSeparator = ':';
#endif

struct tInfoOptions {
  bool json = false;
};

std::string versionText(nTAVIRU100::tKWVersion version) {
  char text[nTAVIRU100::tKWVersion::kTextSize];
  return version.toString(text);
}

// The folders of TAVIRU_COMPONENT_PATH in search order; empty entries are skipped, as the
// loader skips them.
std::vector<std::string> componentSearchPath() {
  std::vector<std::string> folders;
  const char* path = std::getenv("TAVIRU_COMPONENT_PATH");
  if (path == nullptr) return folders;
  std::string rest = path;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(kPathListSeparator, start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) folders.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

// "(kStatusNotFound)" for a status some layer names, else nothing.
std::string statusName(nZORAK100::tStatus status) {
  const char* name = statusConstantName(status);
  return name != nullptr ? std::string("(") + name + ")" : std::string();
}

const char* platformName(nZORAK100::tPlatform platform) {
  switch (platform) {
    case nZORAK100::kPlatformOlderWindows:
      return "kPlatformOlderWindows";
    case nZORAK100::kPlatformWindowsXP:
      return "kPlatformWindowsXP";
    case nZORAK100::kPlatformWindowsVistaOrLater:
      return "kPlatformWindowsVistaOrLater";
    case nZORAK100::kPlatformWow64:
      return "kPlatformWow64";
  }
  return "unknown";
}

// Where the environment functions read: the registry on Windows, else the configuration store
// (docs/configuration-store.md), whose file the same rule as the library's picks.
struct tStore {
  std::string path;    // the file, or "registry"
  std::string chosen;  // why: "ZORAKU_REGISTRY", "default", or "Windows" for the registry
};

tStore configurationStore() {
#if defined(_WIN32)
  return {"registry", "Windows"};
#else
#if defined(__GLIBC__)
  const char* path = secure_getenv("ZORAKU_REGISTRY");
#else
  const char* path = std::getenv("ZORAKU_REGISTRY");
#endif
  if (path != nullptr && *path != '\0') return {path, "ZORAKU_REGISTRY"};
  return {"/etc/zoraku/registry.reg", "default"};
#endif
}

// Whether the store can be read and, when it is malformed, where: the library's own diagnosis.
void addStoreCondition(tReport& report) {
  nZORAK100::u32 line = 0, column = 0;
  const nZORAK100::tStoreCondition condition =
      nZORAK100::diagnoseConfigurationStore(&line, &column);
  static const char* const kNames[] = {"readable",  "missing",       "unreadable", "too large",
                                       "malformed", "out of memory", "not used"};
  const std::string name = static_cast<unsigned>(condition) < 7 ? kNames[condition] : "unknown";
  report.addText("configuration_store_state", "configuration store state", name,
                 condition == nZORAK100::kStoreMalformed
                     ? "(line " + std::to_string(line) + ", column " + std::to_string(column) + ")"
                     : "");
  report.addJsonSigned("configuration_store_error_line", line);
  report.addJsonSigned("configuration_store_error_column", column);
}

// The key of one value in the view it is read from, as the store or the registry names it.
// Directories are read in the process's view, the timeout in the 32-bit view; off Windows the
// 32-bit view of SOFTWARE lives under SOFTWARE\WOW6432Node, as on 64-bit Windows.
std::string valueSource(const char* key, const char* name, bool thirtyTwoBitView) {
  const bool thirtyTwoBitProcess = sizeof(void*) == 4;
  const bool inThirtyTwoBitView = thirtyTwoBitView || thirtyTwoBitProcess;
  std::string path = "HKEY_LOCAL_MACHINE\\";
#if defined(_WIN32)
  path += key;
#else
  const std::string rest = key;
  const size_t afterSoftware = std::string("SOFTWARE\\").size();
  path += inThirtyTwoBitView
              ? rest.substr(0, afterSoftware) + "WOW6432Node\\" + rest.substr(afterSoftware)
              : rest;
#endif
  return path + " \"" + name + "\" (" + (inThirtyTwoBitView ? "32" : "64") + "-bit view)";
}

// The wide forms on Windows, so that a directory of any script shows as it is stored.
typedef void (*tDirectoryReader)(tLibraryPath&, nZORAK100::tStatus&);

void addDirectory(tReport& report, const std::string& key, const std::string& label,
                  tDirectoryReader read, const char* registryKey, const char* valueName) {
  tLibraryPath directory;
  nZORAK100::tStatus status = 0;
  read(directory, status);
  report.addOptionalText(key, label, status >= 0, fromLibraryPath(directory),
                         "(not set: " + describeStatus(status) + ")");
  report.addJsonSigned(key + "_status", status);
  report.addText(key + "_source", label + " source", valueSource(registryKey, valueName, false));
}

// The timeout answers its default whenever nothing usable is stored; two different defaults
// tell the two cases apart. The default names where the library looked, and a value stored
// only in the view it does not read (where the tool can ask) is pointed out: it is the usual
// reason for a timeout that seems to be ignored.
void addNetworkTimeout(tReport& report) {
  const char* const key = "Software\\Corvane\\Quellix\\CurrentVersion";
  const char* const name = "NetworkConfigTimeout";
  const nZORAK100::u32 withZero = nZORAK100::getNetworkConfigTimeoutMilliseconds(0);
  const nZORAK100::u32 withOne = nZORAK100::getNetworkConfigTimeoutMilliseconds(1);
  const bool stored = withZero == withOne;
  const nZORAK100::u32 timeout =
      stored ? withZero : nZORAK100::getNetworkConfigTimeoutMilliseconds();
  const std::string lookedIn = valueSource(key, name, true);
  const nSystem::tOtherView other =
      stored ? nSystem::kOtherViewNone : nSystem::dwordInSixtyFourBitView(key, name);
  std::string why;
  if (!stored) {
    why = "(no REG_DWORD at " + lookedIn;
    if (other == nSystem::kOtherViewHoldsDword) {
      why +=
          "; the 64-bit view holds one, which is not read: the timeout is read in the 32-bit "
          "view only";
    } else if (other == nSystem::kOtherViewUnknown) {
      // The store off Windows cannot be asked about the other view: say what is not read.
      why += std::string(
                 "; the timeout is read in the 32-bit view only, a value stored only at "
                 "HKEY_LOCAL_MACHINE\\") +
             key + " is not read";
    }
    why += ")";
  }
  report.addNumber("network_timeout_ms", "network timeout", timeout, "ms");
  report.addText("network_timeout_source", "network timeout source", stored ? lookedIn : "default",
                 why);
  report.addJsonText("network_timeout_looked_in", lookedIn);
  if (other == nSystem::kOtherViewUnknown) {
    report.addJsonOptionalText("network_timeout_only_in_other_view", false, std::string());
  } else {
    report.addJsonBool("network_timeout_only_in_other_view",
                       other == nSystem::kOtherViewHoldsDword);
  }
}

// Where the platform layer's log lines go, as the platform layer itself tells it.
void addLog(tReport& report) {
  const char* variable = std::getenv("TAVIRU_LOG_FILE");
  const bool named = variable != nullptr && *variable != '\0';
  const std::string path = named ? nSystem::fromNarrow(variable) : std::string();
  std::string shown = "stderr", sink = "stderr", note;
  switch (nTAVIRU100::tavLogSinkOf("TAVIRU_LOG_FILE")) {
    case nTAVIRU100::kLogSinkStandardError:
      break;
    case nTAVIRU100::kLogSinkFile:
      shown = path;
      sink = "file";
      break;
    case nTAVIRU100::kLogSinkDiscard:
      shown = "discarded";
      sink = "discard";
      note = "(TAVIRU_LOG_FILE is " + quotedPath(path) + ", the null device)";
      break;
    case nTAVIRU100::kLogSinkNotRegular:
      note = "(TAVIRU_LOG_FILE names " + quotedPath(path) + ", which is not a regular file)";
      break;
    case nTAVIRU100::kLogSinkUnreachable:
      note = "(TAVIRU_LOG_FILE names " + quotedPath(path) + ", which cannot be reached)";
      break;
  }
  report.addText("log", "log", shown, note);
  report.addJsonText("log_sink", sink);
  report.addJsonOptionalText("log_file", named, path);
}

void addCounter(tReport& report, const std::string& key, const std::string& label,
                const nZORAK100::tCPUCycleCounter* counter) {
  report.addNumber(key + "_frequency", label + " frequency", counter->getFrequency(),
                   "counts per second");
  nZORAK100::tStatus calibration = counter->getCalibrationStatus();
  report.addSigned(key + "_calibration_status", label + " calibration", calibration,
                   statusName(calibration));
}

int runInfo(const tInfoOptions& options) {
  nZORAK100::tStatus status = 0;
  tReport report;
  report.addText("version", "library version", versionText(nZORAK100::getCurrentVersion(status)));
  report.addText("oldest_compatible_version", "oldest compatible version",
                 versionText(nZORAK100::getOldestCompatibleVersion(status)));
  const nZORAK100::tStatus loadStatus = nZORAK100::getModuleLoadStatus();
  report.addSigned("load_status", "load status", loadStatus, statusName(loadStatus));
  const nZORAK100::tPlatform platform = nZORAK100::tPlatformInfo::getPlatform();
  report.addSigned("platform", "platform", platform,
                   std::string("(") + platformName(platform) + ")");
  report.addJsonText("platform_name", platformName(platform));
  // Off Windows the answer is the one Windows would give, from the kernel (environment.md).
  const bool windowsEquivalent = !nSystem::windowsPaths();
  report.addText("platform_source", "platform source",
                 windowsEquivalent
                     ? "the Windows-equivalent answer, from " + nSystem::platformSource()
                     : nSystem::platformSource());
  report.addJsonBool("platform_windows_equivalent", windowsEquivalent);
  addCounter(report, "cycle_counter", "cycle counter", nZORAK100::getCPUCycleCounter());
  addCounter(report, "safer_counter", "safer counter", nZORAK100::getSaferCPUCycleCounter());
  report.addNumber("timebase_frequency", "timebase frequency",
                   nTAVIRU100::tTimerTimebasePrecise::getFrequency(), "counts per second");

  const tStore store = configurationStore();
  report.addText("configuration_store", "configuration store", store.path,
                 "(" + store.chosen + ")");
  report.addJsonText("configuration_store_chosen_by", store.chosen);
  addStoreCondition(report);
  addDirectory(report, "main_directory", "main directory", nZORAK100::getOrvDirectoryName,
               "SOFTWARE\\Corvane\\Common\\Installer", "ORVDIR");
  addDirectory(report, "shared_directory", "shared directory", nZORAK100::getOrvSharedDirectoryName,
               "SOFTWARE\\Corvane\\Common\\Installer", "ORVSHAREDDIR");
  addDirectory(report, "driver_directory", "driver directory", nZORAK100::getQuellixDirectoryName,
               "SOFTWARE\\Corvane\\Quellix\\CurrentVersion", "Path");
  addNetworkTimeout(report);

  addLog(report);
  report.addList("component_path", "component path", componentSearchPath(),
                 "(TAVIRU_COMPONENT_PATH not set)");
  report.addNumber("live_allocator_blocks", "live allocator blocks",
                   nTAVIRU100::tavMemLiveBlocks());
  report.print(std::cout, options.json);
  // Off Windows a refused library stays loaded, marked refused; the report above says why.
  if (loadStatus < 0) return reportRefusedLoad(loadStatus);
  // The safer counter's calibration refuses no load, but the spin timer and 'cycles --safer'
  // work with it: a failed one is a failed report.
  const nZORAK100::tStatus safer = nZORAK100::getSaferCPUCycleCounter()->getCalibrationStatus();
  if (safer < 0) {
    return reportCalibrationFailure(
        "the safer counter's calibration failed; the spin timer and 'cycles --safer' are not "
        "to be relied on",
        safer);
  }
  return kExitSuccess;
}

}  // namespace

void addInfoCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tInfoOptions>();
  CLI::App* info =
      app.add_subcommand("info", "Show the version, platform, counters and configuration");
  info->add_flag("--json", options->json, "Print one JSON object instead of text");
  info->footer(
      "Shows the library version and the oldest version whose callers it still serves,\n"
      "the outcome of the library's start-up (0 when it loaded; exit status 1 when it\n"
      "refused to, with the reason and what to do), the platform (0 older Windows, 1 XP,\n"
      "2 Vista or later, 3 a 32-bit process on a 64-bit system) and what it is computed\n"
      "from (off Windows the Windows-equivalent answer, from the kernel's uname), the\n"
      "frequency and calibration status of the normal cycle counter (time-stamp counter)\n"
      "and of the safer one (precise timebase; a failed calibration of it is exit status\n"
      "1 too), the precise timebase's frequency, and the configured directories and\n"
      "network timeout with the key, value name and registry view each is read from (the\n"
      "timeout says 'default' and where it looked when nothing usable is stored there,\n"
      "and on 64-bit Windows whether the 64-bit view, which is not read, holds one; a\n"
      "directory that is not set shows the status of its read). On Windows they come\n"
      "from the registry; elsewhere from the configuration store named by\n"
      "ZORAKU_REGISTRY (default /etc/zoraku/registry.reg), whose state says why it cannot\n"
      "be read (for a malformed file, the line and column of the first fault).\n"
      "Then where the platform layer's log lines go (the file named by TAVIRU_LOG_FILE;\n"
      "'discarded' for the null device; stderr when it is unset or names no regular\n"
      "file), the folders of TAVIRU_COMPONENT_PATH (searched for components after the\n"
      "platform layer's own folder) and how many blocks the platform allocator has\n"
      "handed out and not yet taken back.\n"
      "JSON members: version, oldest_compatible_version, load_status, platform,\n"
      "platform_name, platform_source, platform_windows_equivalent,\n"
      "cycle_counter_frequency, cycle_counter_calibration_status,\n"
      "safer_counter_frequency, safer_counter_calibration_status, timebase_frequency,\n"
      "configuration_store, configuration_store_chosen_by, configuration_store_state\n"
      "(readable, missing, unreadable, too large, malformed, out of memory, or not used\n"
      "on Windows) with configuration_store_error_line and _column (where a malformed\n"
      "store first breaks the format, else 0), then for main_directory,\n"
      "shared_directory and driver_directory the value (null when not set), _status and\n"
      "_source; network_timeout_ms, network_timeout_source (the key, or default),\n"
      "network_timeout_looked_in, network_timeout_only_in_other_view (true when only the\n"
      "view that is not read holds one; null for a default where the tool cannot tell:\n"
      "off Windows), log (the file, stderr or discarded),\n"
      "log_sink (file, stderr or discard), log_file (TAVIRU_LOG_FILE, or null),\n"
      "component_path (an array of folders), live_allocator_blocks.\n");
  info->callback([options, &run] { run = [options] { return runInfo(*options); }; });
}

}  // namespace nZorakuTool
