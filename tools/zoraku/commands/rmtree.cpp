// zoraku rmtree: removes a whole tree, or with --dry-run lists what would go.
//
// Both are one call of the library's reported tree removal, which walks relative to the
// directories it has opened, so that no entry swapped for a link can lead it out of the tree;
// the dry run is the same walk removing nothing, so it lists exactly what would go. The walk
// reports each entry as it passes and the entry where it stopped, with the OS's reason. The
// total is not known before the walk ends, so a large removal gets a line with the elapsed
// time and the count so far on a terminal, not a percentage.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <zoraku/containers.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "command.h"
#include "library_text.h"
#include "output.h"
#include "path_guard.h"
#include "report.h"
#include "status_text.h"
#include "system.h"
#include "text.h"

namespace nZorakuTool {

namespace {

// What the library refuses on its own, without an OS error to tell.
#if defined(_WIN32)
const char kOwnRefusals[] =
    "(a link, or an entry replaced during the walk, or a volume mount point)";
#else
const char kOwnRefusals[] = "(another mount, or a file without write permission)";
#endif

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
  tProgressLine(const std::string& path, bool forced,
                const std::atomic<unsigned long long>& removed)
      : text_("zoraku: removing " + quotedPath(path) + " "),
        removed_(removed),
        started_(std::chrono::steady_clock::now()) {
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
    char tail[80];
    std::snprintf(tail, sizeof tail, "%c %.1f s, %llu removed", kSpinner[frame_++ % 4], seconds,
                  removed_.load(std::memory_order_relaxed));
    const std::string line = text_ + tail;
    writeError("\r" + line);
    if (line.size() > drawnWidth_) drawnWidth_ = line.size();
  }

  const std::string text_;
  const std::atomic<unsigned long long>& removed_;
  const std::chrono::steady_clock::time_point started_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  unsigned frame_ = 0;
  size_t drawnWidth_ = 0;
};

// One walk of the library's reported tree removal, with or without removing: each entry as
// the walk passes it, printed at once by a dry run and counted by a removal, and the failure
// where it stopped. With --json a dry run's document is written as the walk goes and finished
// with the outcome, a failure's status and message included.
class tWalk {
 public:
  tWalk(const tRmtreeOptions& options, const std::string& libraryTop)
      : options_(options), libraryTop_(trimmed(libraryTop)), top_(trimmed(options.path)) {}

  // Runs the walk; answers the library's result.
  nZORAK100::u32 run(const tLibraryPath& path, bool dryRun) {
    nZORAK100::tTreeReport report;
    report.context = this;
    report.entry = &tWalk::onEntry;
    report.failure = &tWalk::onFailure;
    dryRun_ = dryRun;
    startJson();
    return nZORAK100::removeDirectoryTreeReported(path, dryRun, report, status_);
  }

  // The walk stopped on the library's failure: "<what>: <status>[ <preposition> 'entry']:
  // <reason>", what holding @ for the top.
  int reportWalkFailure(const std::string& what, const char* preposition) {
    const std::string action = failedPath_.empty() || failedPath_ == top_
                                   ? std::string()
                                   : preposition + (" " + quotedPath(failedPath_));
    std::string message = what;
    message.replace(message.find('@'), 1, quotedPath(options_.path) + pathRuleHint(status_));
    if (osError_ == 0 && status_ == nZORAK100::kStatusFileOperationFailed && !action.empty()) {
      // No OS error: the walk's own refusal.
      message += ": " + describeStatus(status_) + " " + action + ": refused by the library " +
                 kOwnRefusals;
    } else {
      message = statusFailureText(message, status_, static_cast<int>(osError_), action);
    }
    return fail(status_, failedPath_.empty() ? options_.path : failedPath_, osError_, message);
  }

  // A failure of the command: in the JSON document (status, failed_path, os_error, error)
  // when there is one, and on standard error.
  int fail(nZORAK100::tStatus status, const std::string& failedPath, nZORAK100::u32 osError,
           const std::string& message) {
    if (json()) {
      startJson();
      finishJson(status, failedPath, osError, message);
    }
    return reportFailure(message);
  }

  // The end of the JSON document of a walk that succeeded.
  void succeed() {
    if (!json()) return;
    startJson();
    finishJson(0, std::string(), 0, std::string());
  }

  nZORAK100::tStatus status() const { return status_; }
  unsigned long long entries() const { return entries_; }
  // The count of entries removed so far, for the progress line (read from its thread).
  const std::atomic<unsigned long long>& counter() const { return counter_; }

 private:
  bool json() const { return options_.json; }

  void startJson() {
    if (!json() || jsonStarted_) return;
    jsonStarted_ = true;
    std::cout << "{\n  \"path\": " << jsonQuote(options_.path) << ",\n  \"entries\": [";
  }

  void finishJson(nZORAK100::tStatus status, const std::string& failedPath, nZORAK100::u32 osError,
                  const std::string& message) const {
    std::cout << (entries_ == 0 ? "]" : "\n  ]") << ",\n  \"status\": " << status;
    if (status < 0) {
      std::cout << ",\n  \"failed_path\": " << jsonQuote(failedPath)
                << ",\n  \"os_error\": " << osError << ",\n  \"error\": " << jsonQuote(message);
    }
    std::cout << "\n}\n";
  }

  // Trailing separators go, as the library trims them from the paths it reports.
  static std::string trimmed(std::string path) {
    const char* separators = nSystem::windowsPaths() ? "/\\" : "/";
    const size_t end = path.find_last_not_of(separators);
    if (end != std::string::npos) path.erase(end + 1);
    return path;
  }

  // The reported path with the top as the user wrote it (the library reports its top as the
  // text it was given, in UTF-8 from the wide form on Windows) and the names below it joined with
  // '/', as the listing joins them on every system (no Windows name holds a backslash).
  std::string shown(const char* path, size_t length) const {
    std::string reported(path, length);
    size_t below = 0;
    if (reported.compare(0, libraryTop_.size(), libraryTop_) == 0) {
      reported.replace(0, libraryTop_.size(), top_);
      below = top_.size();
    }
    if (nSystem::windowsPaths()) {
      for (size_t i = below; i < reported.size(); ++i) {
        if (reported[i] == '\\') reported[i] = '/';
      }
    }
    return reported;
  }

  static void onEntry(void* context, const char* path, size_t length,
                      nZORAK100::tTreeEntryKind kind) {
    tWalk& walk = *static_cast<tWalk*>(context);
    ++walk.entries_;
    walk.counter_.store(walk.entries_, std::memory_order_relaxed);
    if (!walk.dryRun_) return;
    static const char* const kKinds[] = {"file", "directory", "link"};
    const char* kindName = kind <= nZORAK100::kTreeEntryLink ? kKinds[kind] : "entry";
    const std::string entry = walk.shown(path, length);
    if (walk.json()) {
      std::cout << (walk.entries_ == 1 ? "\n    " : ",\n    ") << "{\"path\": " << jsonQuote(entry)
                << ", \"kind\": \"" << kindName << "\"}";
    } else {
      std::cout << kindName << std::string(11 - std::string(kindName).size(), ' ')
                << displayText(entry) << '\n';
    }
  }

  static void onFailure(void* context, const char* path, size_t length, nZORAK100::tStatus,
                        nZORAK100::u32 osError) {
    tWalk& walk = *static_cast<tWalk*>(context);
    walk.failedPath_ = walk.shown(path, length);
    walk.osError_ = osError;
  }

  const tRmtreeOptions& options_;
  const std::string libraryTop_;
  const std::string top_;
  bool dryRun_ = false;
  bool jsonStarted_ = false;
  nZORAK100::tStatus status_ = 0;
  unsigned long long entries_ = 0;
  std::atomic<unsigned long long> counter_{0};
  std::string failedPath_;
  nZORAK100::u32 osError_ = 0;
};

// The removal and its dry run: one call of the library, whose answer alone decides. A PATH
// the library finds missing (no status, nothing passed) is forgiven by --force; so is one that
// was removed by someone else while the walk ran (entries passed, the top gone before its own
// removal). Anything else that kept PATH in place is an error.
int runRmtree(const tRmtreeOptions& options) {
  const bool dryRun = options.dryRun;
  tLibraryPath path;
  std::string libraryTop;
  std::string refusal = removalRefusal(options.path);
  if (refusal.empty()) {
    try {
      // After the guard has judged the text as given: a relative PATH the library would
      // refuse ('./dir') goes in joined to the current directory, and is shown as given.
      path = toLibraryPath(anchoredPath(options.path));
      libraryTop = fromLibraryPath(path);
    } catch (const std::runtime_error& error) {
      refusal = error.what();
    }
  }
  tWalk walk(options, libraryTop);
  if (!refusal.empty()) {
    return walk.fail(nZORAK100::kStatusInvalidPath, options.path, 0, refusal);
  }
  nZORAK100::u32 result = 0;
  if (dryRun) {
    result = walk.run(path, true);
  } else {
    tProgressLine progress(options.path, options.progress, walk.counter());
    result = walk.run(path, false);
  }
  if (walk.status() < 0) {
    return dryRun ? walk.reportWalkFailure("the dry run of @ stopped", "at")
                  : walk.reportWalkFailure("cannot remove @", "removing");
  }
  if (result == 0 && !options.force) {
    // Asked about again only to say why: the library's answer was "nothing there".
    const nSystem::tProbe probe = nSystem::probeEntry(options.path);
    const nZORAK100::u32 osError =
        probe.result == nSystem::kProbeMissing ? static_cast<nZORAK100::u32>(probe.osError) : 0;
    const std::string message =
        walk.entries() != 0 ? quotedPath(options.path) +
                                  " was removed by another program while this removal "
                                  "ran (--force accepts that)"
                            : quotedPath(options.path) + " does not exist (--force accepts that)";
    return walk.fail(nZORAK100::kStatusNotFound, options.path, osError, message);
  }
  walk.succeed();
  return kExitSuccess;
}

}  // namespace

void addRmtreeCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tRmtreeOptions>();
  CLI::App* rmtree = app.add_subcommand("rmtree", "Remove a directory and everything below it");
  rmtree->add_option("PATH", options->path, "The tree (or a single file or link) to remove")
      ->required();
  CLI::Option* dryRun = rmtree->add_flag("-n,--dry-run", options->dryRun,
                                         "List what would be removed; remove nothing");
  rmtree->add_flag("-f,--force", options->force, "Succeed when PATH does not exist");
  rmtree->add_flag("--json", options->json, "With --dry-run: print one JSON object")->needs(dryRun);
  rmtree
      ->add_flag("--progress", options->progress,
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
      "kStatusInvalidPath for a directory PATH the library cannot take: a network path,\n"
      "off Windows one that begins with '\\'), the entry where the walk stopped and the\n"
      "system's reason. A relative PATH that does not begin with a letter ('./dir',\n"
      "'../dir') is joined to the current directory before the library walks it, and\n"
      "shown as given.\n"
      "Refused before anything is touched (exit status 1): '.', '..', a PATH whose last\n"
      "component is '.' or '..', and the root directory (on Windows also a drive or share\n"
      "root); off Windows also a PATH that could not be removed even once empty (its\n"
      "directory not writable for you, the sticky rule, an immutable or append-only entry,\n"
      "a mount point), where rm -rf would empty it first. An empty directory you may not\n"
      "read is removed. --force forgives only a PATH that is really missing, or that another\n"
      "program removed while the removal ran, nothing else.\n"
      "On a terminal a removal that takes more than half a second shows the elapsed time\n"
      "and the count removed so far on standard error (--progress: from the start, also when\n"
      "standard error is no terminal); the removal itself prints nothing else. --progress and\n"
      "--dry-run exclude each other.\n"
      "--dry-run prints, in the order of removal, one line for each entry that would go\n"
      "(the removal's own walk, removing nothing): its kind (file, directory or link) and\n"
      "its path, quoted as ls quotes names with control characters or bad bytes. When the\n"
      "walk stops (a directory it cannot read, another mount) it says where and why after\n"
      "the list, exit status 1. JSON members: path, entries (an array of objects with path\n"
      "and kind), status; whenever the exit status is 1 also failed_path, os_error and\n"
      "error (the message).\n");
  rmtree->callback([options, &run] { run = [options] { return runRmtree(*options); }; });
}

}  // namespace nZorakuTool
