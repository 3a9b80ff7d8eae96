// zoraku mkdir: creates one directory.
#include <memory>
#include <string>

#include <zoraku/containers.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "command.h"
#include "library_text.h"
#include "status_text.h"
#include "system.h"

namespace nZorakuTool {

namespace {

// Registers a subcommand that makes a single directory and tells apart the three answers the
// library can give: an error, nothing created, and created. Parsing fills an options object, the
// callback only stores a closure in run, and calling that closure performs the creation and yields
// the exit code.
struct tMkdirOptions {
  std::string path;
  bool existOk = false;
};

int runMkdir(const tMkdirOptions& options) {
  const tLibraryPath path = toLibraryPath(options.path);
  nZORAK100::tStatus status = 0;
  // Cleared just before the call and read straight after it, so that osError belongs to
  // createDirectory and not to some earlier call.
  nSystem::clearLastError();
  const nZORAK100::u32 created = nZORAK100::createDirectory(path, status);
  const int osError = nSystem::lastError();
  if (status < 0) {
    return reportStatusFailure("cannot create " + quotedPath(options.path), status, osError);
  }
  // The library answers 0 with no error for a directory that is there already.
  if (created == 0 && !options.existOk) {
    return reportFailure(quotedPath(options.path) + " exists already (--exist-ok accepts that)");
  }
  return kExitSuccess;
}

}  // namespace

void addMkdirCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tMkdirOptions>();
  CLI::App* mkdir = app.add_subcommand("mkdir", "Create one directory");
  mkdir->add_option("PATH", options->path, "The directory to create")->required();
  mkdir->add_flag("--exist-ok", options->existOk, "Succeed when the directory exists already");
  mkdir->footer(
      "Creates PATH itself; its parent must exist. Prints nothing on success.\n"
      "Exit status 1: a directory of that name exists already (unless --exist-ok), or the\n"
      "system refused (a file of that name, a missing parent, no access:\n"
      "kStatusFileOperationFailed).\n");
  // The closures hold the options by shared pointer, which keeps them alive after this function
  // returns; run is held by reference and must outlive parsing.
  mkdir->callback([options, &run] { run = [options] { return runMkdir(*options); }; });
}

}  // namespace nZorakuTool
