// zoraku exists: what the path queries answer for one path.
#include <iostream>
#include <memory>
#include <string>

#include <zoraku/containers.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "command.h"
#include "library_text.h"
#include "report.h"
#include "system.h"

namespace nZorakuTool {

namespace {

// Answers whether a path exists, is a directory and is a link, and keeps "no" apart from "cannot
// tell". The library's queries run first; only when they find no entry does a system probe decide
// whether the path is really absent or could not be examined. An absent path is a normal report
// with exit status 0, a failed probe an error with exit status 1.
struct tExistsOptions {
  std::string path;
  bool json = false;
};

int runExists(const tExistsOptions& options) {
  const tLibraryPath path = toLibraryPath(options.path);
  // isDirectory reports a missing entry through its status; here that is simply "no".
  nZORAK100::tStatus status = 0;
  // The stored status is kept only for the failure report below; a successful report does not use
  // it.
  const bool directory = nZORAK100::isDirectory(path, status) != 0;
  const bool exists = nZORAK100::pathExists(path) != 0;
  if (!exists) {
    // "no" only for a path that is really missing, never for one the system could not look at.
    const nSystem::tProbe probe = nSystem::probeEntry(options.path);
    // Any other probe result falls through to the normal report, with exists printed as false.
    if (probe.result == nSystem::kProbeFailed) {
      const std::string message = "cannot tell whether " + quotedPath(options.path) +
                                  " exists: " + nSystem::errorText(probe.osError);
      if (options.json) {
        // The answers are unknown (null); the status is the one the queries stored.
        tReport report;
        report.addText("path", "path", options.path);
        for (const char* key : {"exists", "directory", "link"})
          report.addOptionalText(key, key, false, std::string(), std::string());
        // A failed probe must not be paired with a success status, so if isDirectory stored no
        // negative one, kStatusNotFound stands in.
        report.addJsonSigned("status", status < 0 ? status : nZORAK100::kStatusNotFound);
        report.addJsonSigned("os_error", probe.osError);
        report.addJsonText("error", message);
        // With --json the object goes to standard output, and the same message still goes to
        // standard error below.
        report.print(std::cout, true);
      }
      return reportFailure(message);
    }
  }

  tReport report;
  report.addText("path", "path", options.path);
  report.addBool("exists", "exists", exists);
  report.addBool("directory", "directory", directory);
  report.addBool("link", "link", nZORAK100::isSymlink(path) != 0);
  // A constant 0, because a missing path is an answer here even though isDirectory may have stored
  // an error for it.
  report.addJsonSigned("status", 0);
  report.print(std::cout, options.json);
  return kExitSuccess;
}

}  // namespace

void addExistsCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tExistsOptions>();
  CLI::App* exists = app.add_subcommand("exists", "Tell whether a path exists, and what it is");
  exists->add_option("PATH", options->path, "The path, as the system takes it")->required();
  exists->add_flag("--json", options->json, "Print one JSON object instead of text");
  exists->footer(
      "exists: the system reports an entry for PATH (a file, a directory or a link, dangling\n"
      "or not). directory: PATH is a directory or a link to one. link: PATH itself is a\n"
      "symbolic link (on Windows also a junction). Links are not followed for exists and\n"
      "link. The exit status is 0 whatever the answers are; a PATH the system cannot look\n"
      "at (no search permission on a parent, a name too long) is an error, exit status 1.\n"
      "JSON members: path, exists, directory, link (true or false), status (0). For a PATH\n"
      "the system cannot look at: exists, directory and link null, status (the error),\n"
      "os_error (the system's error number) and error (the message).\n");
  // The inner closure copies the shared pointer, so the options last until the work runs after
  // parsing. run is held by reference and must outlive the parse.
  exists->callback([options, &run] { run = [options] { return runExists(*options); }; });
}

}  // namespace nZorakuTool
