// zoraku info: the library's version and the state of the platform layer beneath it.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <taviru/memory.h>
#include <taviru/timebase.h>
#include <taviru/version.h>
#include <zoraku/module.h>
#include <zoraku/status.h>
#include <zoraku/timing.h>
#include <zoraku/version.h>

#include "command.h"
#include "report.h"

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

// "(kStatusNotFound)" for a status of the library's table, else nothing.
std::string statusName(nZORAK100::tStatus status) {
  const char* name = nZORAK100::getStatusName(status);
  return name != nullptr ? std::string("(") + name + ")" : std::string();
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
  addCounter(report, "cycle_counter", "cycle counter", nZORAK100::getCPUCycleCounter());
  addCounter(report, "safer_counter", "safer counter", nZORAK100::getSaferCPUCycleCounter());
  report.addNumber("timebase_frequency", "timebase frequency",
                   nTAVIRU100::tTimerTimebasePrecise::getFrequency(), "counts per second");

  // The platform layer appends each log line to TAVIRU_LOG_FILE when it names a file.
  const char* logFile = std::getenv("TAVIRU_LOG_FILE");
  report.addText("log", "log", logFile != nullptr && *logFile != '\0' ? logFile : "stderr");
  report.addList("component_path", "component path", componentSearchPath(),
                 "(TAVIRU_COMPONENT_PATH not set)");
  report.addNumber("live_allocator_blocks", "live allocator blocks",
                   nTAVIRU100::tavMemLiveBlocks());
  report.print(std::cout, options.json);
  // Off Windows a refused library stays loaded, marked refused; the report above says why.
  if (loadStatus < 0) {
    return reportFailure("the library refused to load (status " + std::to_string(loadStatus) +
                         "); its services are not to be relied on");
  }
  return kExitSuccess;
}

}  // namespace

void addInfoCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tInfoOptions>();
  CLI::App* info =
      app.add_subcommand("info", "Show the library version and the platform layer's state");
  info->add_flag("--json", options->json, "Print one JSON object instead of text");
  info->footer(
      "Shows the library version and the oldest version whose callers it still serves,\n"
      "the outcome of the library's start-up (0 when it loaded; exit status 1 when it\n"
      "refused to), the frequency and calibration status of the normal cycle counter\n"
      "(time-stamp counter) and of the safer one (precise timebase), the precise\n"
      "timebase's frequency, where the platform layer's log lines go (the\n"
      "file named by TAVIRU_LOG_FILE, else stderr), the folders of TAVIRU_COMPONENT_PATH\n"
      "(searched for components after the platform layer's own folder) and how many\n"
      "blocks the platform allocator has handed out and not yet taken back.\n"
      "JSON members: version, oldest_compatible_version, load_status,\n"
      "cycle_counter_frequency, cycle_counter_calibration_status, safer_counter_frequency,\n"
      "safer_counter_calibration_status, timebase_frequency, log, component_path (an\n"
      "array of folders), live_allocator_blocks.\n");
  info->callback([options, &run] { run = [options] { return runInfo(*options); }; });
}

}  // namespace nZorakuTool
