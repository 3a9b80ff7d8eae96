// zoraku rmtree: removes a whole tree, or with --dry-run lists what would go.
//
// The removal is one call of the library's tree removal, which walks relative to the
// directories it has opened, so that no entry swapped for a link can lead it out of the tree.
// Removing level by level from here, to count progress, would give that up; a large tree
// therefore gets an elapsed-time line on a terminal instead of a percentage.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

#include <zoraku/containers.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "command.h"
#include "library_text.h"
#include "report.h"
#include "output.h"
#include "path_guard.h"
#include "status_text.h"
#include "system.h"
#include "text.h"

namespace nZorakuTool {

namespace {

struct tRmtreeOptions {
  std::string path;
  bool dryRun = false;
  bool force = false;
  bool json = false;
  bool progress = false;
};

bool stderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

// A line on standard error that says the removal is still running: drawn once the removal has
// taken longer than a moment (at once when asked for), redrawn every tenth of a second, and
// wiped when the removal ends.
class tProgressLine {
 public:
  tProgressLine(const std::string& path, bool forced)
      : text_("zoraku: removing " + quotedPath(path) + " "), started_(std::chrono::steady_clock::now()) {
    if (!forced && !stderrIsTerminal()) return;
    if (forced) draw();
    thread_ = std::thread([this, forced] { run(forced); });
  }

  ~tProgressLine() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
      }
      wake_.notify_one();
      thread_.join();
    }
    if (drawnWidth_ > 0) {
      writeError("\r" + std::string(drawnWidth_, ' ') + "\r");
    }
  }

 private:
  void run(bool forced) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Small trees are gone before the line would appear.
    if (!forced && wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; })) {
      return;
    }
    while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
      draw();
    }
  }

  void draw() {
    static const char kSpinner[] = "|/-\\";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    char tail[48];
    std::snprintf(tail, sizeof tail, "%c %.1f s", kSpinner[frame_++ % 4], seconds);
    const std::string line = text_ + tail;
    writeError("\r" + line);
    if (line.size() > drawnWidth_) drawnWidth_ = line.size();
  }

  const std::string text_;
  const std::chrono::steady_clock::time_point started_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  unsigned frame_ = 0;
  size_t drawnWidth_ = 0;
};

struct tEntry {
  std::string path;
  const char* kind;  // "file", "directory" or "link"
};

// What a walk reports: the entries in the order of removal and, when it stopped on a
// failure, the entry there and the OS's reason.
struct tWalkResult {
  std::vector<tEntry> entries;
  nZORAK100::tStatus status = 0;
  std::string failedPath;
  std::string failedAction;  // "removing" or "listing"
  int osError = 0;
};

// Collects below directory, in the order the removal takes them: a directory's entries in
// the order the system lists them, each subdirectory's contents before the subdirectory
// itself. A link is an entry of its own and never followed.
bool collectBelow(const std::string& directory, tWalkResult& walk) {
  nZORAK100::tVector<nZORAK100::tString> listed;
  nZORAK100::tStatus status = 0;
  nSystem::clearLastError();
  nZORAK100::getFilenamesInDirectory(toLibraryText(directory), toLibraryText("*"), listed,
                                     status, 0);
  if (status < 0) {
    walk.status = status;
    walk.failedPath = directory;
    walk.failedAction = "listing";
    walk.osError = nSystem::lastError();
    return false;
  }
  for (const nZORAK100::tString& listedPath : listed) {
    const std::string path = fromLibraryText(listedPath);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name == "." || name == "..") continue;
    if (nZORAK100::isSymlink(listedPath) != 0) {
      walk.entries.push_back({nSystem::fromNarrow(path), "link"});
      continue;
    }
    nZORAK100::tStatus queried = 0;
    if (nZORAK100::isDirectory(listedPath, queried) != 0) {
      if (!collectBelow(path, walk)) return false;
      walk.entries.push_back({nSystem::fromNarrow(path), "directory"});
    } else {
      walk.entries.push_back({nSystem::fromNarrow(path), "file"});
    }
  }
  return true;
}

void printEntries(const tRmtreeOptions& options, const tWalkResult& walk) {
  if (!options.json) {
    for (const tEntry& entry : walk.entries) {
      std::cout << entry.kind << std::string(11 - std::string(entry.kind).size(), ' ')
                << displayText(entry.path) << '\n';
    }
    return;
  }
  std::cout << "{\n  \"path\": " << jsonQuote(options.path) << ",\n  \"status\": " << walk.status;
  if (walk.status < 0) {
    std::cout << ",\n  \"failed_path\": " << jsonQuote(walk.failedPath)
              << ",\n  \"os_error\": " << walk.osError;
  }
  std::cout << ",\n  \"entries\": [";
  for (size_t i = 0; i < walk.entries.size(); ++i) {
    std::cout << (i == 0 ? "\n    " : ",\n    ") << "{\"path\": " << jsonQuote(walk.entries[i].path)
              << ", \"kind\": \"" << walk.entries[i].kind << "\"}";
  }
  std::cout << (walk.entries.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

int reportWalkFailure(const char* what, const tRmtreeOptions& options, const tWalkResult& walk) {
  const std::string action = walk.failedPath.empty()
                                 ? std::string()
                                 : walk.failedAction + " " + quotedPath(walk.failedPath);
  return reportStatusFailure(std::string(what) + " " + quotedPath(options.path) +
                                 pathRuleHint(walk.status),
                             walk.status, walk.osError, action);
}

int runDryRun(const tRmtreeOptions& options) {
  const std::string refusal = removalRefusal(options.path);
  if (!refusal.empty()) return reportFailure(refusal);
  const nZORAK100::tString path = toLibraryPath(options.path);
  tWalkResult walk;
  const int missing = checkMissing(options.path, options.force);
  if (missing >= 0) {
    printEntries(options, walk);
    return missing;
  }
  nZORAK100::tStatus queried = 0;
  if (nZORAK100::isSymlink(path) != 0) {
    walk.entries.push_back({options.path, "link"});
  } else if (nZORAK100::isDirectory(path, queried) != 0) {
    if (collectBelow(fromLibraryText(path), walk)) {
      walk.entries.push_back({options.path, "directory"});
    }
  } else {
    walk.entries.push_back({options.path, "file"});
  }
  printEntries(options, walk);
  if (walk.status < 0) return reportWalkFailure("cannot list all of", options, walk);
  return kExitSuccess;
}

int runRemoval(const tRmtreeOptions& options) {
  const std::string refusal = removalRefusal(options.path);
  if (!refusal.empty()) return reportFailure(refusal);
  const nZORAK100::tString path = toLibraryPath(options.path);
  const int missing = checkMissing(options.path, options.force);
  if (missing >= 0) return missing;

  tWalkResult walk;
  nZORAK100::u32 removed = 0;
  {
    tProgressLine progress(options.path, options.progress);
    nSystem::clearLastError();
    removed = nZORAK100::removeDirectoryTree(path, walk.status);
    walk.osError = nSystem::lastError();
  }
  if (walk.status < 0) return reportWalkFailure("cannot remove", options, walk);
  if (removed == 0 && !options.force) {
    return reportFailure(quotedPath(options.path) + " does not exist (--force accepts that)");
  }
  return kExitSuccess;
}

}  // namespace

void addRmtreeCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tRmtreeOptions>();
  CLI::App* rmtree = app.add_subcommand("rmtree", "Remove a directory and everything below it");
  rmtree->add_option("PATH", options->path, "The tree (or a single file or link) to remove")
      ->required();
  CLI::Option* dryRun =
      rmtree->add_flag("-n,--dry-run", options->dryRun, "List what would be removed; remove nothing");
  rmtree->add_flag("-f,--force", options->force, "Succeed when PATH does not exist");
  rmtree->add_flag("--json", options->json, "With --dry-run: print one JSON object")->needs(dryRun);
  rmtree->add_flag("--progress", options->progress,
                   "Show the progress line from the start, also when standard error is not a "
                   "terminal")
      ->excludes(dryRun);
  rmtree->footer(
      "Removes depth first: the entries of each directory in the order the system lists\n"
      "them, each subdirectory emptied and removed before the next entry, PATH last. Links\n"
      "are never followed: a link inside the tree, or PATH itself when it is one, is removed\n"
      "as the link, and what it points to stays. A file PATH is removed alone.\n"
      "The first entry that cannot be removed stops the walk at every level: what was\n"
      "removed stays removed, the rest stays, and the exit status is 1 with the status\n"
      "(kStatusFileOperationFailed, kStatusNotFound for a directory that cannot be listed,\n"
      "kStatusInvalidPath for a directory PATH that does not begin with a letter or, off\n"
      "Windows, a single '/').\n"
      "On a terminal a removal that takes more than half a second shows the elapsed time\n"
      "on standard error; nothing is printed otherwise.\n"
      "--dry-run prints, in the order of removal, one line for each entry that would go:\n"
      "its kind (file, directory or link) and its path. JSON members: path, status,\n"
      "entries (an array of objects with path and kind).\n");
  rmtree->callback([options, &run] {
    run = [options] { return options->dryRun ? runDryRun(*options) : runRemoval(*options); };
  });
}

}  // namespace nZorakuTool
