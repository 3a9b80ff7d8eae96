// Removals under Wine against what only the host can make (host_links.sh makes the fixture in
// the folder ZORAKU_HOST_LINKS names, maps the drive ZORAKU_HOST_DRIVE to its empty folder
// "drive", and checks on the host afterwards what must still be there):
//   - a host link to a file is refused by every removal, never followed to its target, and the
//     dry run stops at it as the removal does; a plain file beside it is still removed;
//   - a host link whose target is missing is an entry (a link), not a missing path;
//   - a drive root is never removed, in its NT form \??\X:\ either;
//   - names ending in dots or spaces are checked by the dry run as the removal opens them;
//   - a delete that Wine does not carry out is reported where it happened and never counted.
#include <windows.h>

#include <zoraku/filesystem.h>

#include "harness/fixture.h"
#include "harness/zcheck.h"

namespace {

using namespace nZORAK100;

// The fixture's Windows path joined with relative (which uses '\').
tString fixture(const char* relative) {
  zcheck::tText root;
  zcheck::getEnvironment("ZORAKU_HOST_LINKS", root);
  zcheck::tText path;
  path.add(root.c_str()).add("\\").add(relative);
  return tString(path.c_str());
}

bool present(const char* relative) {
  return GetFileAttributesA(fixture(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// form with each '@' replaced by value.
zcheck::tText expand(const char* form, const char* value) {
  zcheck::tText text;
  for (const char* c = form; *c != 0; ++c) {
    if (*c == '@') {
      text.add(value);
    } else {
      text.addChar(*c);
    }
  }
  return text;
}

// What a reported walk told: its entries (paths below the fixture, one per line) and the
// failure.
struct tWalkLog {
  zcheck::tText entries;
  unsigned count;
  zcheck::tText failure;
  tStatus failureStatus;
  u32 osError;
  void (*onEntry)(tWalkLog& log);  // called after each entry, for the moved-directory case
};

void logEntry(void* context, const char* path, size_t length, tTreeEntryKind) {
  tWalkLog& log = *static_cast<tWalkLog*>(context);
  log.entries.add(path, length).addChar('\n');
  ++log.count;
  if (log.onEntry != nullptr) log.onEntry(log);
}

void logFailure(void* context, const char* path, size_t length, tStatus status, u32 osError) {
  tWalkLog& log = *static_cast<tWalkLog*>(context);
  const size_t kKept = 512;  // a path beyond PATH_MAX keeps its end, which names the entry
  if (length > kKept) {
    log.failure.add("...");
    path += length - kKept;
    length = kKept;
  }
  log.failure.add(path, length);
  log.failureStatus = status;
  log.osError = osError;
}

u32 walk(const char* relative, bool dryRun, tWalkLog& log, tStatus& status) {
  log.count = 0;
  log.failureStatus = 0;
  log.osError = 0;
  tTreeReport report = {&log, logEntry, logFailure};
  return removeDirectoryTreeReported(fixture(relative), dryRun, report, status);
}

// ---- Links to files, and links whose target is missing ------------------------------------

void fileLinksAreRefusedEverywhere() {
  const char* links[] = {"single\\abs", "single\\rel"};
  for (const char* link : links) {
    ZCHECK_EQ(1u, isSymlink(fixture(link)));
    tStatus status = 0;
    ZCHECK_EQ(0u, removeFileOrDirectory(fixture(link), status));
    ZCHECK_EQ(kStatusFileOperationFailed, status);
    status = 0;
    ZCHECK_EQ(0u, removeDirectoryTree(fixture(link), status));
    ZCHECK_EQ(kStatusFileOperationFailed, status);
    ZCHECK(present("KEEP.txt"));
    // The dry run of the link stops where its removal stops.
    tWalkLog dry = {};
    status = 0;
    ZCHECK_EQ(0u, walk(link, true, dry, status));
    ZCHECK_EQ(kStatusFileOperationFailed, status);
    ZCHECK_EQ(0u, dry.count);
  }
}

// The plain entries beside them still go, also named in another case or with the trailing
// dots and spaces that only a \\?\ form keeps: the check refuses only what is elsewhere.
void plainEntriesStillGo() {
  // "@" stands for the fixture in a \\?\ form, which keeps trailing dots and spaces.
  zcheck::tText root;
  zcheck::getEnvironment("ZORAKU_HOST_LINKS", root);
  const char* entries[] = {"@\\single\\plain.txt", "@\\single\\empty", "@\\single\\MIXED.TXT",
                           "\\\\?\\@\\single\\dot.", "\\\\?\\@\\single\\space "};
  for (const char* entry : entries) {
    tString path(expand(entry, root.c_str()).c_str());
    ZCHECK_EQ(0u, isSymlink(path));
    tStatus status = 0;
    ZCHECK_EQ(1u, removeFileOrDirectory(path, status));
    ZCHECK_EQ(0, status);
    ZCHECK_EQ(0u, pathExists(path));
  }
  tStatus status = 0;
  ZCHECK_EQ(0u, removeFileOrDirectory(fixture("single\\full"), status));  // not empty
  ZCHECK_EQ(kStatusFileOperationFailed, status);
}

void danglingLinksAreLinks() {
  const char* links[] = {"single\\dang", "single\\loop"};
  for (const char* link : links) {
    ZCHECK_EQ(1u, pathExists(fixture(link)));
    ZCHECK_EQ(1u, isSymlink(fixture(link)));
    tStatus status = 0;
    ZCHECK_EQ(0u, removeFileOrDirectory(fixture(link), status));
    ZCHECK_EQ(kStatusFileOperationFailed, status);
    status = 0;
    ZCHECK_EQ(0u, removeDirectoryTree(fixture(link), status));
    ZCHECK_EQ(kStatusFileOperationFailed, status);
    tWalkLog dry = {};
    status = 0;
    ZCHECK_EQ(0u, walk(link, true, dry, status));
    ZCHECK_EQ(kStatusFileOperationFailed, status);
    ZCHECK_EQ(0u, dry.count);
  }
  // A name that is not there is still missing.
  ZCHECK_EQ(0u, pathExists(fixture("single\\missing")));
  tStatus status = 0;
  ZCHECK_EQ(0u, removeFileOrDirectory(fixture("single\\missing"), status));
  ZCHECK_EQ(0, status);
}

// The dry run stops at the link where the removal stops, after the same entries.
void treeStopsAtFileLink() {
  tWalkLog dry = {};
  tStatus status = 0;
  walk("tree", true, dry, status);
  ZCHECK_EQ(kStatusFileOperationFailed, status);
  ZCHECK(zcheck::endsWith(dry.failure.c_str(), "tree\\sub\\link"));
  tWalkLog removal = {};
  status = 0;
  ZCHECK_EQ(0u, walk("tree", false, removal, status));
  ZCHECK_EQ(kStatusFileOperationFailed, status);
  ZCHECK_STREQ(dry.failure.c_str(), removal.failure.c_str());
  ZCHECK_STREQ(dry.entries.c_str(), removal.entries.c_str());
  ZCHECK_EQ(0u, removal.osError);
  ZCHECK(present("KEEP.txt"));
  ZCHECK(present("tree\\sub"));
}

// ---- Names the path calls cannot reach -------------------------------------------------

// keep., "keep ", d.\in and a read-only ro.: the dry run opens each as the removal does, so it
// lists what the removal removes and stops at ro. with the removal's answer.
void dryRunChecksNamesAsTheRemovalOpensThem() {
  tWalkLog dry = {};
  tStatus status = 0;
  walk("names", true, dry, status);
  ZCHECK_EQ(kStatusFileOperationFailed, status);
  ZCHECK(zcheck::endsWith(dry.failure.c_str(), "\\ro."));
  ZCHECK_EQ(u32(ERROR_ACCESS_DENIED), dry.osError);
  tWalkLog removal = {};
  status = 0;
  ZCHECK_EQ(0u, walk("names", false, removal, status));
  ZCHECK_EQ(kStatusFileOperationFailed, status);
  ZCHECK_STREQ(dry.failure.c_str(), removal.failure.c_str());
  ZCHECK_STREQ(dry.entries.c_str(), removal.entries.c_str());
  ZCHECK_EQ(dry.osError, removal.osError);
  // Writable again, the rest of the tree goes, names with trailing dots and spaces included.
  zcheck::tText readOnly;
  zcheck::tText root;
  zcheck::getEnvironment("ZORAKU_HOST_LINKS", root);
  readOnly.add("\\\\?\\").add(root.c_str()).add("\\names\\ro.");
  ZCHECK_OR_RETURN(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL) != 0);
  status = 0;
  ZCHECK_EQ(1u, removeDirectoryTree(fixture("names"), status));
  ZCHECK_EQ(0, status);
  ZCHECK(!present("names"));
}

// ---- Roots -------------------------------------------------------------------------------

// The drive maps to an empty folder, which the system would remove as a directory.
void driveRootsAreNeverRemoved() {
  zcheck::tText drive;
  ZCHECK_OR_RETURN(zcheck::getEnvironment("ZORAKU_HOST_DRIVE", drive));
  const char* forms[] = {"\\??\\@\\", "\\??\\@", "\\\\?\\@\\", "@\\", "@/", "\\\\.\\@\\"};
  for (const char* form : forms) {
    zcheck::tText text = expand(form, drive.c_str());
    tStatus status = 0;
    ZCHECK_EQ(0u, removeFileOrDirectory(tString(text.c_str()), status));
    status = 0;
    ZCHECK_EQ(0u, removeDirectoryTree(tString(text.c_str()), status));
    ZCHECK_EQ(kStatusInvalidPath, status);
    ZCHECK(present("drive"));
  }
  // Below the root the NT form is an ordinary path.
  zcheck::tText below;
  below.add("\\??\\").add(drive.c_str()).add("\\sub");
  ZCHECK_OR_RETURN(CreateDirectoryA(below.c_str(), nullptr) != 0);
  tStatus status = 0;
  ZCHECK_EQ(1u, removeFileOrDirectory(tString(below.c_str()), status));
  ZCHECK_EQ(0, status);
  ZCHECK(present("drive"));
}

// mapped\inner is the root of another drive: Wine names it by that drive, not by its parent,
// and the walk still takes it as the directory it is.
void treeHoldingAMappedFolderGoes() {
  tWalkLog removal = {};
  tStatus status = 0;
  ZCHECK_EQ(1u, walk("mapped", false, removal, status));
  ZCHECK_EQ(0, status);
  ZCHECK_STREQ("", removal.failure.c_str());
  ZCHECK(!present("mapped"));
}

// ---- Deletes that Wine does not carry out ---------------------------------------------------

// held\f is open with delete sharing: the delete completes when the handle closes, which Wine
// does not show. The walk says so at f and does not count it.
void heldFileIsReportedStillPresent() {
  HANDLE held = CreateFileA(fixture("held\\f").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ZCHECK_OR_RETURN(held != INVALID_HANDLE_VALUE);
  tWalkLog removal = {};
  tStatus status = 0;
  ZCHECK_EQ(0u, walk("held", false, removal, status));
  ZCHECK_EQ(kStatusFileOperationFailed, status);
  ZCHECK(zcheck::endsWith(removal.failure.c_str(), "held\\f"));
  ZCHECK_EQ(kTreeErrorStillPresent, removal.osError);
  ZCHECK(!zcheck::contains(removal.entries.c_str(), "held\\f\n"));
  CloseHandle(held);
  status = 0;
  ZCHECK_EQ(1u, removeDirectoryTree(fixture("held"), status));
  ZCHECK_EQ(0, status);
}

// deep holds a chain whose host path passes 4,096 bytes, with the files f and g at its end:
// nothing of it can be removed, nothing is counted, and the failure names a file at the end.
void entriesBeyondTheHostLimitAreNotCounted() {
  tWalkLog removal = {};
  tStatus status = 0;
  ZCHECK_EQ(0u, walk("deep", false, removal, status));
  ZCHECK_EQ(kStatusFileOperationFailed, status);
  ZCHECK_EQ(kTreeErrorStillPresent, removal.osError);
  ZCHECK(zcheck::endsWith(removal.failure.c_str(), "\\f") ||
         zcheck::endsWith(removal.failure.c_str(), "\\g"));
  ZCHECK_EQ(0u, removal.count);
}

// moved\D holds a, b, c; after the first of them is removed, a host program renames D to E
// while the walk holds it. Wine's deletes then go to the old host path and do nothing: the
// walk stops at the next entry and counts only the first.
void renameOnHost(tWalkLog& log) {
  if (log.count != 1) return;
  zcheck::tText host;
  zcheck::getEnvironment("ZORAKU_HOST_LINKS_UNIX", host);
  zcheck::tText command;
  command.add("/bin/mv \"")
      .add(host.c_str())
      .add("/moved/D\" \"")
      .add(host.c_str())
      .add("/moved/E\"");
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  char line[1024];
  for (size_t i = 0; i <= command.size(); ++i) line[i] = command.c_str()[i];
  if (!CreateProcessA("Z:\\bin\\mv", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // A host program's handle cannot be waited on under Wine: watch for its effect.
  for (int i = 0; i < 400 && !present("moved\\E"); ++i) Sleep(5);
}

void directoryMovedOnTheHostStopsTheWalk() {
  tWalkLog removal = {};
  removal.onEntry = renameOnHost;
  tStatus status = 0;
  ZCHECK_EQ(0u, walk("moved", false, removal, status));
  ZCHECK_OR_RETURN(present("moved\\E"));
  ZCHECK_EQ(kStatusFileOperationFailed, status);
  ZCHECK_EQ(1u, removal.count);
  ZCHECK_EQ(kTreeErrorStillPresent, removal.osError);
  ZCHECK(zcheck::contains(removal.failure.c_str(), "moved\\D\\"));
}

const zcheck::tCase kCases[] = {
    {"links.file", fileLinksAreRefusedEverywhere},
    {"links.plain", plainEntriesStillGo},
    {"links.dangling", danglingLinksAreLinks},
    {"links.tree", treeStopsAtFileLink},
    {"names.dry-run", dryRunChecksNamesAsTheRemovalOpensThem},
    {"roots.drive", driveRootsAreNeverRemoved},
    {"roots.mapped-inside", treeHoldingAMappedFolderGoes},
    {"unfinished.held", heldFileIsReportedStillPresent},
    {"unfinished.deep", entriesBeyondTheHostLimitAreNotCounted},
    {"unfinished.moved", directoryMovedOnTheHostStopsTheWalk},
};

}  // namespace

int main(int argc, char** argv) { return zcheck::run(kCases, argc, argv); }
