// zoraku rm: removes one file, one empty directory or one link.
#include <memory>
#include <string>

#include <zoraku/containers.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "command.h"
#include "library_text.h"
#include "path_guard.h"
#include "status_text.h"
#include "system.h"

namespace nZorakuTool {

namespace {

#if defined(_WIN32)
// Removes a single entry and explains a failure as closely as it can. A path goes through the
// tool's own refusal check first, then to the library, whose status and count decide the outcome;
// the OS error and the read-only test serve only to word the message. The text here completes that
// message for the one case where the library declines by itself, and differs by platform because
// the remedy does.
const char kReadOnlyRule[] =
    "it keeps a read-only file (clear the read-only attribute to remove it)";
#else
const char kReadOnlyRule[] =
    "it keeps a file without any write permission (add one, chmod u+w, to remove it)";
#endif

struct tRmOptions {
  std::string path;
  bool force = false;
};

// The library's answer alone decides: a PATH it finds missing is forgiven by --force, and so
// is one removed by someone else meanwhile; one the system cannot look at is an error.
int runRm(const tRmOptions& options) {
  // Must come before the removal, as it is what stops paths such as '.' or '..'; an empty answer
  // means go on. --force has no say here.
  const std::string refusal = removalRefusal(options.path);
  if (!refusal.empty()) return reportFailure(refusal);
  const tLibraryPath path = toLibraryPath(options.path);

  nZORAK100::tStatus status = 0;
  // Cleared first because the test below reads an osError of 0 as "the system reported nothing";
  // an error left from earlier work would hide the read-only case.
  nSystem::clearLastError();
  const nZORAK100::u32 removed = nZORAK100::removeFileOrDirectory(path, status);
  const int osError = nSystem::lastError();
  if (status < 0) {
    // The library keeps a read-only file without asking the system, so no OS error tells why.
    if (status == nZORAK100::kStatusFileOperationFailed && osError == 0 &&
        nSystem::isReadOnlyFile(options.path)) {
      // Reached only when all three conditions hold. If the system did give an error, that reason
      // is reported below instead, even for a read-only file.
      return reportFailure("cannot remove " + quotedPath(options.path) + ": " +
                           describeStatus(status) + ": refused by the library: " + kReadOnlyRule);
    }
    return reportStatusFailure("cannot remove " + quotedPath(options.path), status, osError);
  }
  // Errors have returned already, so a count of 0 here means the entry was missing, and that is
  // the only outcome --force changes into success.
  if (removed == 0 && !options.force) {
    return reportFailure(quotedPath(options.path) + " does not exist (--force accepts that)");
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
      "Refused before anything is touched (exit status 1): '.', '..', a PATH whose last\n"
      "component is '.' or '..', and the root directory (on Windows also a drive or share\n"
      "root).\n"
      "--force forgives only a PATH that is really missing (the system answers \"no such\n"
      "file or directory\", or \"not a directory\" for a directory on the way), or one that\n"
      "another program removed meanwhile. One that cannot be reached (no search permission,\n"
      "a name too long) is an error with the system's reason, and so is a PATH with a\n"
      "trailing '/' that names no directory ('file/': \"Not a directory\").\n"
      "Exit status 1: PATH does not exist (unless --force), or the system refused (a\n"
      "directory that is not empty, a file it will not delete: kStatusFileOperationFailed,\n"
      "with the system's reason), or the library did: it keeps a read-only file (off\n"
      "Windows a file without any write permission), kStatusFileOperationFailed.\n");
  // Parsing removes nothing: it only fills run, and the shared pointer in the closure keeps the
  // options valid until it is called.
  rm->callback([options, &run] { run = [options] { return runRm(*options); }; });
}

}  // namespace nZorakuTool
