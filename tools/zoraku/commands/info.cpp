// zoraku info: the library's version, the platform, both cycle counters, the configured
// directories and network timeout with where each is read from, and the state of the platform
// layer beneath.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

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
    case nZORAK100::kPlatformOlderWindows: return "kPlatformOlderWindows";
    case nZORAK100::kPlatformWindowsXP: return "kPlatformWindowsXP";
    case nZORAK100::kPlatformWindowsVistaOrLater: return "kPlatformWindowsVistaOrLater";
    case nZORAK100::kPlatformWow64: return "kPlatformWow64";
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
#  if defined(__GLIBC__)
  const char* path = secure_getenv("ZORAKU_REGISTRY");
#  else
  const char* path = std::getenv("ZORAKU_REGISTRY");
#  endif
  if (path != nullptr && *path != '\0') return {path, "ZORAKU_REGISTRY"};
  return {"/etc/zoraku/registry.reg", "default"};
#endif
}

// Whether the store can be read and, when it is malformed, where: the library's own diagnosis.
void addStoreCondition(tReport& report) {
  nZORAK100::u32 line = 0, column = 0;
  const nZORAK100::tStoreCondition condition = nZORAK100::diagnoseConfigurationStore(&line, &column);
  static const char* const kNames[] = {"readable", "missing", "unreadable", "too large",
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

typedef void (*tDirectoryReader)(nZORAK100::tString&, nZORAK100::tStatus&);

void addDirectory(tReport& report, const std::string& key, const std::string& label,
                  tDirectoryReader read, const char* registryKey, const char* valueName) {
  nZORAK100::tString directory;
  nZORAK100::tStatus status = 0;
  read(directory, status);
  // The narrow forms answer in the ANSI code page on Windows; the output is UTF-8.
  report.addOptionalText(key, label, status >= 0, nSystem::fromNarrow(directory.c_str()),
                         "(not set: " + describeStatus(status) + ")");
  report.addJsonSigned(key + "_status", status);
  report.addText(key + "_source", label + " source", valueSource(registryKey, valueName, false));
}

// The timeout answers its default whenever nothing usable is stored; two different defaults
// tell the two cases apart.
void addNetworkTimeout(tReport& report) {
  const nZORAK100::u32 withZero = nZORAK100::getNetworkConfigTimeoutMilliseconds(0);
  const nZORAK100::u32 withOne = nZORAK100::getNetworkConfigTimeoutMilliseconds(1);
  const bool stored = withZero == withOne;
  const nZORAK100::u32 timeout =
      stored ? withZero : nZORAK100::getNetworkConfigTimeoutMilliseconds();
  report.addNumber("network_timeout_ms", "network timeout", timeout, "ms");
  report.addText("network_timeout_source", "network timeout source",
                 stored ? valueSource("Software\\Corvane\\Quellix\\CurrentVersion",
                                      "NetworkConfigTimeout", true)
                        : "default");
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
  report.addSigned("platform", "platform", platform, std::string("(") + platformName(platform) + ")");
  report.addJsonText("platform_name", platformName(platform));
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
  addDirectory(report, "shared_directory", "shared directory",
               nZORAK100::getOrvSharedDirectoryName, "SOFTWARE\\Corvane\\Common\\Installer",
               "ORVSHAREDDIR");
  addDirectory(report, "driver_directory", "driver directory", nZORAK100::getQuellixDirectoryName,
               "SOFTWARE\\Corvane\\Quellix\\CurrentVersion", "Path");
  addNetworkTimeout(report);

  // The platform layer appends each log line to TAVIRU_LOG_FILE when it names a file.
  const char* logFile = std::getenv("TAVIRU_LOG_FILE");
  report.addText("log", "log",
                 logFile != nullptr && *logFile != '\0' ? nSystem::fromNarrow(logFile) : "stderr");
  report.addList("component_path", "component path", componentSearchPath(),
                 "(TAVIRU_COMPONENT_PATH not set)");
  report.addNumber("live_allocator_blocks", "live allocator blocks",
                   nTAVIRU100::tavMemLiveBlocks());
  report.print(std::cout, options.json);
  // Off Windows a refused library stays loaded, marked refused; the report above says why.
  if (loadStatus < 0) {
    return reportStatusFailure("the library refused to load; its services are not to be relied on",
                               loadStatus);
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
      "refused to), the platform (0 older Windows, 1 XP, 2 Vista or later, 3 a 32-bit\n"
      "process on a 64-bit system), the frequency and calibration status of the normal\n"
      "cycle counter (time-stamp counter) and of the safer one (precise timebase), the\n"
      "precise timebase's frequency, and the configured directories and network timeout\n"
      "with the key, value name and registry view each is read from (the timeout says\n"
      "'default' when nothing usable is stored; a directory that is not set shows the\n"
      "status of its read). On Windows they come from the registry; elsewhere from the\n"
      "configuration store named by ZORAKU_REGISTRY (default /etc/zoraku/registry.reg),\n"
      "whose state says why it cannot be read (for a malformed file, the line and\n"
      "column of the first fault).\n"
      "Then where the platform layer's log lines go (the file named by TAVIRU_LOG_FILE,\n"
      "else stderr), the folders of TAVIRU_COMPONENT_PATH (searched for components after\n"
      "the platform layer's own folder) and how many blocks the platform allocator has\n"
      "handed out and not yet taken back.\n"
      "JSON members: version, oldest_compatible_version, load_status, platform,\n"
      "platform_name, cycle_counter_frequency, cycle_counter_calibration_status,\n"
      "safer_counter_frequency, safer_counter_calibration_status, timebase_frequency,\n"
      "configuration_store, configuration_store_chosen_by, configuration_store_state\n"
      "(readable, missing, unreadable, too large, malformed, out of memory, or not used\n"
      "on Windows) with configuration_store_error_line and _column (where a malformed\n"
      "store first breaks the format, else 0), then for main_directory,\n"
      "shared_directory and driver_directory the value (null when not set), _status and\n"
      "_source; network_timeout_ms, network_timeout_source, log, component_path (an array\n"
      "of folders), live_allocator_blocks.\n");
  info->callback([options, &run] { run = [options] { return runInfo(*options); }; });
}

}  // namespace nZorakuTool
