// zoraku info: the library's version and the state of the platform layer beneath it.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <taviru/memory.h>
#include <taviru/timebase.h>
#include <taviru/version.h>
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

int runInfo(const tInfoOptions& options) {
  nZORAK100::tStatus status = 0;
  tReport report;
  report.addText("version", "library version", versionText(nZORAK100::getCurrentVersion(status)));
  report.addText("oldest_compatible_version", "oldest compatible version",
                 versionText(nZORAK100::getOldestCompatibleVersion(status)));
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
      "the precise timebase's frequency, where the platform layer's log lines go (the\n"
      "file named by TAVIRU_LOG_FILE, else stderr), the folders of TAVIRU_COMPONENT_PATH\n"
      "(searched for components after the platform layer's own folder) and how many\n"
      "blocks the platform allocator has handed out and not yet taken back.\n"
      "JSON members: version, oldest_compatible_version, timebase_frequency, log,\n"
      "component_path (an array of folders), live_allocator_blocks.\n");
  info->callback([options, &run] { run = [options] { return runInfo(*options); }; });
}

}  // namespace nZorakuTool
