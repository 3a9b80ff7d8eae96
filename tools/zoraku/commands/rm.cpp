// zoraku rm: removes one file, one empty directory or one link.
#include <memory>
#include <string>

#include <zoraku/containers.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "command.h"
#include "library_text.h"
#include "status_text.h"

namespace nZorakuTool {

namespace {

struct tRmOptions {
  std::string path;
  bool force = false;
};

int runRm(const tRmOptions& options) {
  nZORAK100::tStatus status = 0;
  const nZORAK100::u32 removed =
      nZORAK100::removeFileOrDirectory(toLibraryText(options.path), status);
  if (status < 0) return reportStatusFailure("cannot remove '" + options.path + "'", status);
  // The library answers 0 with no error for a path that is not there.
  if (removed == 0 && !options.force) {
    return reportFailure("'" + options.path + "' does not exist (--force accepts that)");
  }
  return kExitSuccess;
}

}  // namespace

void addRmCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tRmOptions>();
  CLI::App* rm = app.add_subcommand("rm", "Remove one file, empty directory or link");
  rm->add_option("PATH", options->path, "The entry to remove")->required();
  rm->add_flag("-f,--force", options->force, "Succeed when PATH does not exist");
  rm->footer(
      "Removes PATH itself: a file, an empty directory, or a link (never what it points\n"
      "to). Prints nothing on success. For a whole tree use 'zoraku rmtree'.\n"
      "Exit status 1: PATH does not exist (unless --force), or the system refused (a\n"
      "directory that is not empty, a file it will not delete: kStatusFileOperationFailed).\n");
  rm->callback([options, &run] { run = [options] { return runRm(*options); }; });
}

}  // namespace nZorakuTool
