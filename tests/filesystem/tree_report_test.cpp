// removeDirectoryTreeReported and the rules every tree removal shares: what each entry is
// reported as, the dry run, refused tops, trailing separators, the bounded walk at depth and
// the identity check of a re-opened ancestor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <zoraku/filesystem.h>

#include "fs_test_support.h"
#include "os/fs.h"
#include "os/seam.h"
#include "support/scratch_dir.h"
#include "support/status.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

using namespace nZORAK100;
using ztest::text;

namespace {

#if defined(_WIN32)
const char kSep = '\\';
#else
const char kSep = '/';
#endif

struct tSeen {
  std::vector<std::pair<std::string, tTreeEntryKind>> entries;
  std::vector<std::string> failures;
  tStatus failureStatus = 0;
  u32 osError = 12345;
};

void onEntry(void* context, const char* path, size_t length, tTreeEntryKind kind) {
  static_cast<tSeen*>(context)->entries.emplace_back(std::string(path, length), kind);
}
void onFailure(void* context, const char* path, size_t length, tStatus status, u32 osError) {
  tSeen* seen = static_cast<tSeen*>(context);
  seen->failures.emplace_back(path, length);
  seen->failureStatus = status;
  seen->osError = osError;
}

tTreeReport reportTo(tSeen& seen) { return tTreeReport{&seen, onEntry, onFailure}; }

// The report's separator in a test path written with '/'.
std::string native(std::string path) {
  std::replace(path.begin(), path.end(), '/', kSep);
  return path;
}

class TreeReportTest : public ::testing::Test {
 protected:
  // tree/{f1, a/{f2, b/{}}, c/{}}
  void makeTree() {
    scratch.makeDir("tree");
    for (const char* d : {"a", "a/b", "c"}) scratch.makeDir(std::string("tree/") + d);
    for (const char* f : {"f1", "a/f2"}) scratch.makeFile(std::string("tree/") + f);
  }
  std::string top() const { return scratch / "tree"; }
  std::string under(const std::string& relative) const { return top() + native("/" + relative); }

  ztest::tScratchDir scratch;
};

TEST_F(TreeReportTest, EveryEntryIsReportedOnceInTheOrderOfRemovalWithItsKind) {
  makeTree();
  tSeen seen;
  tStatus status = 0;
  EXPECT_EQ(1u, removeDirectoryTreeReported(text(top()), false, reportTo(seen), status));
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
  EXPECT_TRUE(seen.failures.empty());
  ASSERT_EQ(6u, seen.entries.size());
  // Children come before their directory, the top last.
  auto position = [&](const std::string& path) {
    for (size_t i = 0; i < seen.entries.size(); ++i) {
      if (seen.entries[i].first == path) return i;
    }
    ADD_FAILURE() << "not reported: " << path;
    return size_t(0);
  };
  EXPECT_LT(position(under("a/b")), position(under("a")));
  EXPECT_LT(position(under("a/f2")), position(under("a")));
  EXPECT_EQ(seen.entries.back().first, top());
  EXPECT_EQ(seen.entries.back().second, kTreeEntryDirectory);
  EXPECT_EQ(seen.entries[position(under("f1"))].second, kTreeEntryFile);
  EXPECT_EQ(seen.entries[position(under("c"))].second, kTreeEntryDirectory);
}

TEST_F(TreeReportTest, ADryRunReportsWhatTheRemovalRemovesAndRemovesNothing) {
  makeTree();
#if !defined(_WIN32)
  ASSERT_TRUE(ztest::makeFileLink(scratch / "tree/f1", scratch / "tree/a/lnk"));
#endif
  tSeen dry;
  tStatus status = 0;
  u32 count = removeDirectoryTreeReported(text(top()), true, reportTo(dry), status);
  EXPECT_STATUS(0, status);
  EXPECT_EQ(count, dry.entries.size());
  EXPECT_TRUE(scratch.exists("tree/a/b"));
  EXPECT_TRUE(scratch.exists("tree/a/f2"));
  tSeen real;
  EXPECT_EQ(1u, removeDirectoryTreeReported(text(top()), false, reportTo(real), status));
  EXPECT_EQ(dry.entries, real.entries);
#if !defined(_WIN32)
  EXPECT_NE(std::find(real.entries.begin(), real.entries.end(),
                      std::make_pair(under("a/lnk"), kTreeEntryLink)),
            real.entries.end());
#endif
  // A file and a missing path: the same answers as the removal.
  scratch.makeFile("file");
  tSeen file;
  EXPECT_EQ(1u, removeDirectoryTreeReported(text(scratch / "file"), true, reportTo(file), status));
  EXPECT_TRUE(scratch.exists("file"));
  ASSERT_EQ(1u, file.entries.size());
  EXPECT_EQ(file.entries[0].second, kTreeEntryFile);
  tSeen missing;
  EXPECT_EQ(
      0u, removeDirectoryTreeReported(text(scratch / "missing"), true, reportTo(missing), status));
  EXPECT_STATUS(0, status);
  EXPECT_TRUE(missing.entries.empty() && missing.failures.empty());
}

TEST_F(TreeReportTest, NullCallbacksAndAWarningAreFine) {
  makeTree();
  tTreeReport none{nullptr, nullptr, nullptr};
  tStatus status = 7;
  EXPECT_EQ(6u, removeDirectoryTreeReported(text(top()), true, none, status));
  EXPECT_EQ(1u, removeDirectoryTreeReported(text(top()), false, none, status));
  EXPECT_STATUS(7, status);
  EXPECT_FALSE(scratch.exists("tree"));
}

TEST_F(TreeReportTest, AFailureIsReportedOnceAtTheEntryWithTheLibrarysOwnRefusalAsZero) {
  makeTree();
  scratch.makeFile("tree/a/locked");
  ASSERT_TRUE(ztest::makeUndeletable(scratch / "tree/a/locked"));
  tSeen seen;
  tStatus status = 0;
  EXPECT_EQ(0u, removeDirectoryTreeReported(text(top()), false, reportTo(seen), status));
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  ASSERT_EQ(1u, seen.failures.size());
  EXPECT_EQ(seen.failures[0], under("a/locked"));
  EXPECT_STATUS(kStatusFileOperationFailed, seen.failureStatus);
#if !defined(_WIN32)
  EXPECT_EQ(0u, seen.osError) << "the read-only rule is the library's own";
#else
  EXPECT_NE(0u, seen.osError) << "Windows itself refuses a read-only file";
#endif
  for (const auto& e : seen.entries) EXPECT_NE(e.first, under("a")) << "a stays";
  EXPECT_TRUE(scratch.exists("tree/a/locked"));
#if defined(_WIN32)
  SetFileAttributesA((scratch / "tree/a/locked").c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

// The dry run foresees the removal's refusal of a read-only file: it stops at the same entry,
// with the same answer, after listing exactly what the removal then removes.
TEST_F(TreeReportTest, ADryRunStopsWhereTheRemovalRefusesAReadOnlyFile) {
  makeTree();
  scratch.makeFile("tree/a/locked");
  ASSERT_TRUE(ztest::makeUndeletable(scratch / "tree/a/locked"));
  tSeen dry;
  tStatus dryStatus = 0;
  removeDirectoryTreeReported(text(top()), true, reportTo(dry), dryStatus);
  EXPECT_STATUS(kStatusFileOperationFailed, dryStatus);
  EXPECT_TRUE(scratch.exists("tree/f1"));
  tSeen real;
  tStatus status = 0;
  removeDirectoryTreeReported(text(top()), false, reportTo(real), status);
  EXPECT_STATUS(kStatusFileOperationFailed, status);
  EXPECT_EQ(real.failures, dry.failures);
  EXPECT_EQ(real.entries, dry.entries);
  EXPECT_EQ(real.osError, dry.osError);
  EXPECT_TRUE(scratch.exists("tree/a/locked"));
#if defined(_WIN32)
  SetFileAttributesA((scratch / "tree/a/locked").c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

#if !defined(_WIN32)
// A directory the caller may not write to (mode 0555 for a user other than root): the removal
// is refused at its first entry with EACCES, and the dry run stops there with that answer.
// Root runs the case in a child that becomes user 65534.
TEST_F(TreeReportTest, ADryRunStopsInADirectoryTheCallerMayNotWriteTo) {
  makeTree();
  scratch.makeDir("tree/a/b/shut");
  scratch.makeFile("tree/a/b/shut/f");
  const std::string shut = scratch / "tree/a/b/shut";
  const std::string all = top();
  const std::string home = scratch.path();
  auto body = [shut, all, home]() -> int {
    if (geteuid() == 0) {
      if (chmod(home.c_str(), 0755) != 0) return 77;
      if (system(("chown -R 65534:65534 '" + all + "'").c_str()) != 0) return 77;
      if (setgid(65534) != 0 || setuid(65534) != 0) return 77;
    }
    if (chmod(shut.c_str(), 0555) != 0) return 20;
    tSeen dry, real;
    tStatus dryStatus = 0, status = 0;
    removeDirectoryTreeReported(text(all), true, reportTo(dry), dryStatus);
    removeDirectoryTreeReported(text(all), false, reportTo(real), status);
    chmod(shut.c_str(), 0755);
    if (status != kStatusFileOperationFailed || real.osError != EACCES) return 21;
    if (dryStatus != status) return 22;
    if (dry.failures != real.failures) return 23;
    if (dry.entries != real.entries) return 24;
    if (dry.osError != real.osError) return 25;
    return 0;
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(body());
  int wstatus = 0;
  ASSERT_EQ(child, waitpid(child, &wstatus, 0));
  ASSERT_TRUE(WIFEXITED(wstatus));
  if (WEXITSTATUS(wstatus) == 77) GTEST_SKIP() << "cannot become another user";
  EXPECT_EQ(0, WEXITSTATUS(wstatus))
      << "20 chmod, 21 the removal's answer, 22 status, 23 failure, 24 entries, 25 OS error";
  if (scratch.exists("tree")) system(("chmod -R u+w '" + all + "'").c_str());
}
#endif

// ---- What the top and the path as given must be -----------------------------------------

// The system could not look at the path: an error with the status of an entry that cannot be
// read and the OS's code, never "nothing to remove"; only an entry that is not there is that,
// for the tree removal (and its dry run) and removeFileOrDirectory alike.
u32 gQueryAnswer = 0;
u32 answeringQuery(const char*, u32& attributes) {
  attributes = nOs::kFsNoAttributes;
  return gQueryAnswer;
}

TEST_F(TreeReportTest, OnlyAMissingTopIsNothingToRemove) {
  makeTree();
  const struct {
    u32 answer;
    tStatus status;
  } cases[] = {
      {nOs::kFsErrorFileNotFound, 0},
      {nOs::kFsErrorPathNotFound, 0},
      {nOs::kFsErrorAccessDenied, kStatusNotFound},
      {nOs::kFsErrorNameTooLong, kStatusNotFound},
      {nOs::kFsErrorNotADirectory, kStatusNotFound},
      {nOs::kFsErrorNotEnoughMemory, kStatusOutOfMemory},
  };
  nOs::tOsOverride<nOs::tFsCalls> guard(nOs::fsCalls());
  nOs::fsCalls().queryAttributes = answeringQuery;
  for (const auto& c : cases) {
    gQueryAnswer = c.answer;
    for (bool dryRun : {true, false}) {
      tSeen seen;
      tStatus status = 0;
      EXPECT_EQ(0u, removeDirectoryTreeReported(text(top()), dryRun, reportTo(seen), status))
          << c.answer;
      EXPECT_STATUS(c.status, status) << c.answer;
      EXPECT_TRUE(seen.entries.empty());
      EXPECT_EQ(seen.failures.size(), c.status == 0 ? 0u : 1u) << c.answer;
    }
    tStatus status = 3;  // a warning, replaced by an error only
    EXPECT_EQ(0u, removeFileOrDirectory(text(under("f1")), status)) << c.answer;
    EXPECT_STATUS(c.status == 0 ? 3 : c.status, status) << c.answer;
  }
  EXPECT_TRUE(scratch.exists("tree/a/f2"));
  EXPECT_TRUE(scratch.exists("tree/f1"));
}

#if !defined(_WIN32)
// As the system resolves them: a name too long, and a trailing '/' behind an entry that is no
// directory (a file, a dangling link, a link to a file), are errors with the system's reason,
// and nothing is removed; an entry that is not there, also behind a file, is nothing to remove.
TEST_F(TreeReportTest, APathThatDoesNotResolveAsGivenRemovesNothing) {
  scratch.makeFile("file");
  ASSERT_TRUE(ztest::makeFileLink(scratch / "nowhere", scratch / "dangling"));
  ASSERT_TRUE(ztest::makeFileLink(scratch / "file", scratch / "file-link"));
  const std::string tooLong(300, 'n');
  const struct {
    std::string path;
    std::string reported;  // the failure's path, "" when there is none
    u32 osError;
  } cases[] = {
      {"missing", "", 0},
      {"missing/", "", 0},
      {"file/x", "", 0},
      {"file/x/", "", 0},
      {tooLong, tooLong, ENAMETOOLONG},
      {"file/", "file", ENOTDIR},
      {"file//", "file", ENOTDIR},
      {"dangling/", "dangling", ENOTDIR},
      {"file-link/", "file-link", ENOTDIR},
  };
  for (const auto& c : cases) {
    for (bool dryRun : {true, false}) {
      tSeen seen;
      tStatus status = 0;
      EXPECT_EQ(0u,
                removeDirectoryTreeReported(text(scratch / c.path), dryRun, reportTo(seen), status))
          << c.path;
      EXPECT_TRUE(seen.entries.empty()) << c.path;
      if (c.reported.empty()) {
        EXPECT_STATUS(0, status) << c.path;
        EXPECT_TRUE(seen.failures.empty()) << c.path;
        continue;
      }
      EXPECT_STATUS(kStatusNotFound, status) << c.path;
      EXPECT_EQ(seen.failures, std::vector<std::string>{scratch / c.reported}) << c.path;
      EXPECT_EQ(seen.osError, c.osError) << c.path;
    }
  }
  for (const char* kept : {"file", "dangling", "file-link"}) {
    struct stat st;
    EXPECT_EQ(0, lstat((scratch / kept).c_str(), &st)) << kept << " stays";
  }
}
#endif

#if defined(__linux__)
// ---- The dry run foresees the system's refusals --------------------------------------------

struct tOutcome {
  tSeen seen;
  tStatus status = 0;
};
tOutcome walkOnce(const std::string& top, bool dryRun) {
  tOutcome outcome;
  removeDirectoryTreeReported(text(top), dryRun, reportTo(outcome.seen), outcome.status);
  return outcome;
}

// A dry run, then the removal; outside the test framework (it may run in a child process):
// 0 when the removal stopped at failed with osError and the dry run answered all of that
// beforehand, else the number of the first difference (kComparison says which).
int dryRunThenRemoval(const std::string& top, const std::string& failed, u32 osError) {
  tOutcome dry = walkOnce(top, true);
  tOutcome real = walkOnce(top, false);
  if (real.status != kStatusFileOperationFailed) return 31;
  if (real.seen.failures != std::vector<std::string>{failed}) return 32;
  if (real.seen.osError != osError) return 33;
  if (failed == top && !real.seen.entries.empty()) return 34;
  if (dry.status != real.status) return 35;
  if (dry.seen.failures != real.seen.failures) return 36;
  if (dry.seen.entries != real.seen.entries) return 37;
  if (dry.seen.osError != real.seen.osError) return 38;
  return 0;
}
const char kComparison[] =
    "31 the removal's status, 32 where it stopped, 33 its OS error, 34 it removed below a top "
    "it refused; the dry run's 35 status, 36 failure, 37 entries, 38 OS error";

// Runs body in a child process in which statx answers ENOSYS, as on kernels before 4.11: the C
// library then answers from fstatat, with no attributes and no mount ids, and the flags must
// come from FS_IOC_GETFLAGS. kCannotSwitchUser when no filter can be set.
int withoutStatx(const std::function<int()>& body) {
  pid_t child = fork();
  if (child < 0) return ztest::kCannotSwitchUser;
  if (child == 0) {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(ztest::kCannotSwitchUser);
    _exit(body());
  }
  int wstatus = 0;
  if (waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus)) return -1;
  return WEXITSTATUS(wstatus);
}

// The immutable and append-only flags keep entries that even root may not remove. The dry run
// stops where the removal then stops, with the system's EPERM; a top that cannot go is refused
// before anything below it goes. The same where statx tells no flags (older kernels).
TEST_F(TreeReportTest, ADryRunStopsWhereImmutableOrAppendOnlyEntriesStay) {
  const struct {
    const char* flagged;
    bool directory;
    bool appendOnly;
    const char* failed;
  } cases[] = {
      {"tree/a/imm", false, false, "tree/a/imm"},
      {"tree/a/app", false, true, "tree/a/app"},
      {"tree/a/idir", true, false, "tree/a/idir"},   // empty: it cannot go itself
      {"tree/a/adir", true, true, "tree/a/adir/f"},  // nothing in it can go
      {"tree", true, false, "tree"},                 // the top: refused before all else
  };
  for (const auto& c : cases) {
    for (bool statxLess : {false, true}) {
      makeTree();
      if (std::string(c.flagged) != "tree") {
        if (c.directory) {
          scratch.makeDir(c.flagged);
          if (c.appendOnly) scratch.makeFile(std::string(c.flagged) + "/f");
        } else {
          scratch.makeFile(c.flagged);
        }
      }
      const std::string flagged = scratch / c.flagged;
      bool set =
          c.appendOnly ? ztest::setAppendOnly(flagged, true) : ztest::setImmutable(flagged, true);
      if (!set) GTEST_SKIP() << "cannot set inode flags here (root with CAP_LINUX_IMMUTABLE)";
      const std::string all = top(), failed = scratch / c.failed;
      auto body = [&] { return dryRunThenRemoval(all, failed, EPERM); };
      int code = statxLess ? withoutStatx(body) : body();
      EXPECT_TRUE(c.appendOnly ? ztest::setAppendOnly(flagged, false)
                               : ztest::setImmutable(flagged, false));
      if (code == ztest::kCannotSwitchUser) {
        std::printf("[ statx    ] no seccomp filter here: the statx-less walk is not run\n");
        continue;
      }
      EXPECT_EQ(0, code) << c.flagged << (statxLess ? " without statx: " : ": ") << kComparison;
      EXPECT_TRUE(scratch.exists(c.flagged));
      ztest::removeTreeForTests(top());
    }
  }
}

// Entries of another user: the caller may not remove what its directory keeps from it. Runs as
// kOtherUser in a child, on entries root made for it.
class TreeReportAsOtherUserTest : public TreeReportTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make entries of another user";
    ASSERT_EQ(0, chmod(scratch.path().c_str(), 0755));
  }
  // A tree of root's that every user may empty (0777 directories, 0666 files): only its own
  // removal, and what its directory's rules keep, stop another user.
  void makeOpenTree(const std::string& relative) {
    scratch.makeDir(relative);
    scratch.makeDir(relative + "/sub");
    scratch.makeFile(relative + "/f");
    scratch.makeFile(relative + "/sub/g");
    for (const char* d : {"", "/sub"}) chmod((scratch / relative + d).c_str(), 0777);
    for (const char* f : {"/f", "/sub/g"}) chmod((scratch / relative + f).c_str(), 0666);
  }
  void giveAway(const std::string& relative) {
    ASSERT_EQ(0, system(("chown -R 65534:65534 '" + (scratch / relative) + "'").c_str()));
  }
};

// rm -rf would empty these tops and then fail on each; the walk refuses them before anything
// goes, with the system's answer, and the dry run says so.
TEST_F(TreeReportAsOtherUserTest, ATopThatIsSureToStayIsRefusedBeforeAnythingBelowItGoes) {
  scratch.makeDir("ro");  // root's, 0755: nothing in it can be removed by another user
  makeOpenTree("ro/tree");
  scratch.makeFile("ro/file");
  ASSERT_EQ(0, symlink("tree", (scratch / "ro/link").c_str()));
  giveAway("ro/tree");
  for (const char* e : {"ro/file", "ro/link"}) ASSERT_TRUE(ztest::giveToOtherUser(scratch / e));
  scratch.makeDir("sticky");  // root's and sticky: another user's entries only
  ASSERT_EQ(0, chmod((scratch / "sticky").c_str(), 01777));
  makeOpenTree("sticky/tree");
  scratch.makeFile("sticky/file");
  ASSERT_EQ(0, chmod((scratch / "sticky/file").c_str(), 0666));
  const struct {
    const char* top;
    int error;
  } cases[] = {
      {"ro/tree", EACCES},    {"ro/file", EACCES},    {"ro/link", EACCES},
      {"sticky/tree", EPERM}, {"sticky/file", EPERM},
  };
  for (const auto& c : cases) {
    const std::string t = scratch / c.top;
    int code = ztest::asOtherUser([&] { return dryRunThenRemoval(t, t, c.error); });
    if (code == ztest::kCannotSwitchUser) GTEST_SKIP() << "cannot become another user";
    EXPECT_EQ(0, code) << c.top << ": " << kComparison;
  }
  for (const char* kept : {"ro/tree/f", "ro/tree/sub/g", "ro/file", "ro/link", "sticky/tree/f",
                           "sticky/tree/sub/g", "sticky/file"})
    EXPECT_TRUE(scratch.exists(kept)) << kept;
}

// Inside the tree: a sticky directory keeps root's file from another user (EPERM), where the
// dry run stops too.
TEST_F(TreeReportAsOtherUserTest, ADryRunStopsWhereTheStickyRuleKeepsAnEntry) {
  makeTree();
  giveAway("tree");
  ASSERT_TRUE(ztest::giveToOtherUser(scratch.path()));  // the tree's own removal is allowed
  scratch.makeDir("tree/a/shared");                     // root's, sticky, writable for all
  ASSERT_EQ(0, chmod((scratch / "tree/a/shared").c_str(), 01777));
  scratch.makeFile("tree/a/shared/roots");
  const std::string all = top(), failed = under("a/shared/roots");
  int code = ztest::asOtherUser([&] { return dryRunThenRemoval(all, failed, EPERM); });
  if (code == ztest::kCannotSwitchUser) GTEST_SKIP() << "cannot become another user";
  EXPECT_EQ(0, code) << kComparison;
  EXPECT_TRUE(scratch.exists("tree/a/shared/roots"));
}
#endif

// ---- Refused tops ----------------------------------------------------------------------

TEST_F(TreeReportTest, DotTopsAndTheRootAreRefusedWithNothingRemoved) {
  makeTree();
  scratch.makeDir("tree/a/b/deep");
  scratch.makeFile("tree/a/b/deep/f");
  const std::string b = scratch / "tree/a/b";
  std::vector<std::string> tops = {
      b + "/..", b + "/.", b + "/../", b + "/.//", b + "/deep/../..", ".", "..", "./", "../",
  };
#if defined(_WIN32)
  for (const char* t : {"\\..", "\\.", "\\deep\\..\\"}) tops.push_back(b + t);
#endif
  char saved[4096];
#if defined(_WIN32)
  GetCurrentDirectoryA(sizeof saved, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(b.c_str()));
#else
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(0, chdir(b.c_str()));
#endif
  for (const std::string& t : tops) {
    for (bool dryRun : {true, false}) {
      tSeen seen;
      tStatus status = 0;
      EXPECT_EQ(0u, removeDirectoryTreeReported(text(t), dryRun, reportTo(seen), status)) << t;
      EXPECT_STATUS(kStatusInvalidPath, status) << t;
      EXPECT_TRUE(seen.entries.empty()) << t;
      status = 0;
      EXPECT_EQ(0u, removeDirectoryTree(text(t), status)) << t;
      EXPECT_STATUS(kStatusInvalidPath, status) << t;
    }
  }
#if defined(_WIN32)
  SetCurrentDirectoryA(saved);
#else
  ASSERT_EQ(0, chdir(saved));
#endif
  EXPECT_TRUE(scratch.exists("tree/a/b/deep/f"));
  EXPECT_TRUE(scratch.exists("tree/f1"));
  EXPECT_TRUE(scratch.exists("tree/c"));
}

// The root forms are only ever tried as dry runs: a fault here must not cost the machine.
TEST_F(TreeReportTest, TheRootDirectoryIsRefusedInEveryForm) {
#if defined(_WIN32)
  std::vector<std::string> roots = {"C:\\", "C:/", "C:", "C:\\\\", "Z:\\", "Z:/."};
#else
  std::vector<std::string> roots = {"/", "//", "///", "/.", "/..", "/tmp/..", "/./"};
#endif
  for (const std::string& r : roots) {
    tSeen seen;
    tStatus status = 0;
    EXPECT_EQ(0u, removeDirectoryTreeReported(text(r), true, reportTo(seen), status)) << r;
    EXPECT_STATUS(kStatusInvalidPath, status) << r;
    EXPECT_TRUE(seen.entries.empty()) << r;
  }
  // The identity rule behind the text rules: the entry itself, no link followed.
  EXPECT_TRUE(nOs::fsCalls().isRootDirectory(roots[0].c_str()));
  EXPECT_FALSE(nOs::fsCalls().isRootDirectory(scratch.path().c_str()));
#if !defined(_WIN32)
  ASSERT_TRUE(ztest::makeFileLink("/", scratch / "to-root"));
  EXPECT_FALSE(nOs::fsCalls().isRootDirectory((scratch / "to-root").c_str()));
  // A text that resolves to the root with its trailing separators is the root, whatever
  // leads there: a link ("to-root/") or the process's own root link.
  for (const std::string& r :
       {scratch / "to-root/", scratch / "to-root//", std::string("/proc/self/root/")}) {
    if (r[1] == 'p' && access("/proc/self/root", F_OK) != 0) continue;
    for (bool dryRun : {true, false}) {
      tSeen seen;
      tStatus status = 0;
      EXPECT_EQ(0u, removeDirectoryTreeReported(text(r), dryRun, reportTo(seen), status)) << r;
      EXPECT_STATUS(kStatusInvalidPath, status) << r;
      EXPECT_TRUE(seen.entries.empty() && seen.failures.empty()) << r;
    }
  }
  EXPECT_TRUE(scratch.exists("to-root"));
  // Without the separator /proc/self/root is a link of a directory nobody may change: the
  // dry run stops at it with the system's answer, as the removal would.
  if (access("/proc/self/root", F_OK) == 0) {
    tSeen seen;
    tStatus status = 0;
    EXPECT_EQ(0u,
              removeDirectoryTreeReported(text("/proc/self/root"), true, reportTo(seen), status));
    EXPECT_STATUS(kStatusFileOperationFailed, status);
    EXPECT_TRUE(seen.entries.empty());
    EXPECT_EQ(seen.failures, std::vector<std::string>{"/proc/self/root"});
    EXPECT_EQ(EPERM, static_cast<int>(seen.osError));
  }
  // Named without the separator it is a link, removed as the link.
  tStatus status = 0;
  EXPECT_EQ(1u, removeDirectoryTree(text(scratch / "to-root"), status));
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("to-root"));
#else
  EXPECT_TRUE(nOs::fsCalls().isRootDirectory("\\\\server\\share"));
  EXPECT_TRUE(nOs::fsCalls().isRootDirectory("\\\\server\\share\\"));
  EXPECT_FALSE(nOs::fsCalls().isRootDirectory("\\\\server\\share\\dir"));
  EXPECT_TRUE(nOs::fsCalls().isRootDirectory("\\\\?\\C:\\"));
#endif
}

TEST_F(TreeReportTest, ATrailingSeparatorStillNamesTheLinkItself) {
  scratch.makeDir("target");
  scratch.makeFile("target/keep");
  for (const char* suffix : {"/", "//"}) {
    if (!ztest::makeDirectoryLink(scratch / "target", scratch / "lnk"))
      GTEST_SKIP() << "no directory links here";
    tSeen seen;
    tStatus status = 0;
    u32 removed =
        removeDirectoryTreeReported(text(scratch / "lnk" + suffix), false, reportTo(seen), status);
    EXPECT_TRUE(scratch.exists("target/keep")) << suffix;
    if (ztest::runningUnderWine()) {
      // No handle under Wine shows a host link itself: refused, never followed.
      EXPECT_EQ(0u, removed);
      EXPECT_STATUS(kStatusFileOperationFailed, status);
      ztest::removeLinkForTests(scratch / "lnk");
      continue;
    }
    EXPECT_EQ(1u, removed) << suffix;
    EXPECT_STATUS(0, status);
    EXPECT_FALSE(scratch.exists("lnk"));
    ASSERT_EQ(1u, seen.entries.size());
    EXPECT_EQ(seen.entries[0].first, scratch / "lnk");
    EXPECT_EQ(seen.entries[0].second, kTreeEntryLink);
  }
}

// ---- Depth -------------------------------------------------------------------------------

// Counts the directories the walk holds open at once.
struct tOpenCount {
  static nOs::tFsCalls& real() {
    static nOs::tFsCalls calls;
    return calls;
  }
  static int& open() {
    static int n;
    return n;
  }
  static int& most() {
    static int n;
    return n;
  }
  static void opened() { most() = std::max(most(), ++open()); }
};

class tCountOpenDirectories {
 public:
  tCountOpenDirectories() : guard_(nOs::fsCalls()) {
    tOpenCount::real() = guard_.original();
    tOpenCount::open() = tOpenCount::most() = 0;
    nOs::tFsCalls& c = nOs::fsCalls();
    c.walkOpenTop = [](const char* path, nOs::tWalkDir** dir) -> u32 {
      u32 e = tOpenCount::real().walkOpenTop(path, dir);
      if (e == 0) tOpenCount::opened();
      return e;
    };
    c.walkOpen = [](nOs::tWalkDir* parent, const nOs::tWalkEntry& entry,
                    nOs::tWalkDir** dir) -> u32 {
      u32 e = tOpenCount::real().walkOpen(parent, entry, dir);
      if (e == 0) tOpenCount::opened();
      return e;
    };
    c.walkOpenParent = [](nOs::tWalkDir* child, nOs::tWalkDir** dir) -> u32 {
      u32 e = tOpenCount::real().walkOpenParent(child, dir);
      if (e == 0) tOpenCount::opened();
      return e;
    };
    c.walkClose = [](nOs::tWalkDir* dir) {
      --tOpenCount::open();
      tOpenCount::real().walkClose(dir);
    };
    c.walkRemoveDirectory = [](nOs::tWalkDir* parent, nOs::tWalkDir* dir,
                               const nOs::tWalkEntry& entry) -> u32 {
      --tOpenCount::open();
      return tOpenCount::real().walkRemoveDirectory(parent, dir, entry);
    };
  }
  int most() const { return tOpenCount::most(); }
  int open() const { return tOpenCount::open(); }

 private:
  nOs::tOsOverride<nOs::tFsCalls> guard_;
};

// A chain top/d/d/.../d of depth directories, each with a file; built relative to each level.
#if !defined(_WIN32)
void makeChain(const std::string& top, int depth, const char* name = "d") {
  ASSERT_EQ(0, mkdir(top.c_str(), 0700));
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(0, mkdirat(fd, name, 0700)) << i;
    int file = openat(fd, "f", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    close(file);
    int next = openat(fd, name, O_RDONLY | O_DIRECTORY);
    ASSERT_GE(next, 0);
    close(fd);
    fd = next;
  }
  close(fd);
}

// Runs body on a thread with a 1 MiB stack.
template <class F>
void onSmallStack(F body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(0, pthread_create(&thread, &attr, run, &body));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Depth 100,000 under 64 descriptors and a 1 MiB stack: removed completely, a dry run first
// counts every entry, and the walk never holds more than a handful of directories.
TEST_F(TreeReportTest, ATreeOneHundredThousandDeepGoesUnderSixtyFourDescriptors) {
  const int kDepth = 100000;
  makeChain(scratch / "tree", kDepth);
  if (HasFatalFailure()) return;
  scratch.makeFile("beside");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // In a child: the descriptor limit must not reach the test runner.
    struct rlimit limit = {64, 64};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
    int code = 0;
    onSmallStack([&] {
      tCountOpenDirectories count;
      tTreeReport none{nullptr, nullptr, nullptr};
      tStatus status = 0;
      u32 would = removeDirectoryTreeReported(text(top()), true, none, status);
      if (status != 0 || would != 2u * kDepth + 1)
        code = 11;
      else if (removeDirectoryTree(text(top()), status) != 1 || status != 0)
        code = 12;
      else if (count.most() > 20)
        code = 13;
      else if (count.open() != 0)
        code = 14;
    });
    _exit(code);
  }
  int wstatus = 0;
  ASSERT_EQ(child, waitpid(child, &wstatus, 0));
  ASSERT_TRUE(WIFEXITED(wstatus)) << "the removal crashed";
  EXPECT_EQ(0, WEXITSTATUS(wstatus))
      << "11: dry run count, 12: removal failed, 13: too many open, 14: left open";
  EXPECT_FALSE(scratch.exists("tree"));
  EXPECT_TRUE(scratch.exists("beside"));
  if (scratch.exists("tree")) system(("rm -rf '" + top() + "'").c_str());
}
#endif

#if defined(__linux__)
// Runs body in a child process with a mount namespace of its own; the child's exit code is
// the body's. Skips (answers false) without root or namespaces.
template <class F>
bool inOwnMountNamespace(F body, int* code) {
  if (geteuid() != 0) return false;
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0) _exit(77);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    _exit(body());
  }
  int wstatus = 0;
  if (waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus)) {
    *code = -1;
    return true;
  }
  *code = WEXITSTATUS(wstatus);
  return *code != 77;
}

// A bind mount of an outside directory (same file system, same device), a tmpfs and a bind
// mount of an outside file inside the tree: none is entered or unlinked, the walk stops there
// with the library's own refusal, and everything of the mounts stays; a dry run stops at the
// same place. Each mount as the top is refused before anything goes, with the system's EBUSY.
TEST_F(TreeReportTest, AMountInsideTheTreeIsNeverEntered) {
  const char* kinds[] = {"bind", "tmpfs", "file"};
  for (const char* kind : kinds) {
    for (const std::string& n : ztest::entriesOf(scratch.path()))
      ztest::removeTreeForTests(scratch / n);
    makeTree();
    scratch.makeDir("outside");
    scratch.makeFile("outside/keep");
    const bool bind = std::strcmp(kind, "bind") == 0;
    const bool file = std::strcmp(kind, "file") == 0;
    if (file) {
      scratch.makeFile("tree/a/mnt");
    } else {
      scratch.makeDir("tree/a/mnt");
    }
    const std::string mnt = scratch / "tree/a/mnt";
    const std::string outside = scratch / (file ? "outside/keep" : "outside");
    const std::string expected = under("a/mnt");
    int code = 0;
    bool ran = inOwnMountNamespace(
        [&]() -> int {
          if (bind || file ? mount(outside.c_str(), mnt.c_str(), nullptr, MS_BIND, nullptr) != 0
                           : mount("none", mnt.c_str(), "tmpfs", 0, nullptr) != 0)
            return 77;
          if (!bind && !file) {
            int fd = open((mnt + "/inside").c_str(), O_WRONLY | O_CREAT, 0600);
            if (fd < 0) return 20;
            close(fd);
          }
          const std::string kept = bind ? mnt + "/keep" : file ? mnt : mnt + "/inside";
          for (bool dryRun : {true, false}) {
            tSeen seen;
            tStatus status = 0;
            removeDirectoryTreeReported(text(top()), dryRun, reportTo(seen), status);
            if (status != kStatusFileOperationFailed) return 21;
            if (seen.failures.size() != 1 || seen.failures[0] != expected) return 22;
            if (seen.osError != 0) return 23;
            for (const auto& e : seen.entries) {
              if (e.first.compare(0, expected.size(), expected) == 0) return 24;  // entered
            }
            if (access(kept.c_str(), F_OK) != 0) return 25;
          }
          // The mount itself as the top: its own removal is sure to be refused (busy), so nothing
          // below it goes either; the dry run says the same.
          for (bool dryRun : {true, false}) {
            tSeen seen;
            tStatus status = 0;
            removeDirectoryTreeReported(text(mnt), dryRun, reportTo(seen), status);
            if (status != kStatusFileOperationFailed || seen.failures.size() != 1) return 26;
            if (seen.failures[0] != mnt || seen.osError != EBUSY) return 27;
            if (!seen.entries.empty() || access(kept.c_str(), F_OK) != 0) return 28;
          }
          umount(mnt.c_str());
          return 0;
        },
        &code);
    if (!ran) GTEST_SKIP() << "mount tests need root and a mount namespace (unshare)";
    EXPECT_EQ(0, code) << kind
                       << ": 21 status, 22 failure path, 23 OS error, 24 entered, 25 lost, "
                          "26/27/28 the mount as the top";
    EXPECT_TRUE(scratch.exists("outside/keep")) << kind;
    EXPECT_TRUE(scratch.exists("tree/a/mnt")) << kind;
  }
}
#endif

#if defined(_WIN32)
// As deep as paths go here (under Wine the host's path limit: every open and delete still
// ends in a host path): the walk holds a bounded number of directories and re-opens the
// ancestors it closed by their paths, checked by file id; everything goes.
TEST_F(TreeReportTest, AChainAsDeepAsPathsGoIsRemovedWithFewHandles) {
  const int kMostDepth = 250;
  // The wide calls, which take paths beyond MAX_PATH (the test's texts are ASCII).
  const std::string narrow = top();
  std::wstring path(narrow.begin(), narrow.end());
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  int depth = 0;
  for (; depth < kMostDepth; ++depth) {
    std::wstring next = path + L"/d";
    if (!CreateDirectoryW(next.c_str(), nullptr)) break;
    HANDLE file =
        CreateFileW((path + L"/f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      RemoveDirectoryW(next.c_str());
      break;
    }
    CloseHandle(file);
    path = next;
  }
  std::printf("[ depth    ] a chain of %d directories (path %u characters)\n", depth,
              static_cast<unsigned>(path.size()));
  ASSERT_GE(depth, 60) << "too shallow to close and re-open ancestors";
  tCountOpenDirectories count;
  tTreeReport none{nullptr, nullptr, nullptr};
  tStatus status = 0;
  EXPECT_EQ(static_cast<u32>(2 * depth + 1),
            removeDirectoryTreeReported(text(top()), true, none, status));
  EXPECT_STATUS(0, status);
  EXPECT_EQ(1u, removeDirectoryTree(text(top()), status));
  EXPECT_STATUS(0, status);
  EXPECT_FALSE(scratch.exists("tree"));
  EXPECT_LE(count.most(), 20);
  EXPECT_EQ(0, count.open());
}
#endif

// An ancestor re-opened on the way back up must be the directory recorded on the way down;
// anything else (here: another directory, as a rename of the ancestor would give) stops the
// walk, and nothing more is removed through it.
nOs::tFsCalls gReal;
std::string gElsewhere;
u32 openElsewhere(nOs::tWalkDir*, nOs::tWalkDir** dir) {
  return gReal.walkOpenTop(gElsewhere.c_str(), dir);
}

TEST_F(TreeReportTest, AReopenedAncestorThatIsAnotherDirectoryStopsTheWalk) {
  std::string relative = "tree";
  scratch.makeDir(relative);
  for (int i = 0; i < 40; ++i) {
    relative += "/d";
    scratch.makeDir(relative);
    scratch.makeFile(relative + "/f");
  }
  scratch.makeDir("elsewhere");
  scratch.makeFile("elsewhere/d");
  nOs::tOsOverride<nOs::tFsCalls> guard(nOs::fsCalls());
  gReal = guard.original();
  gElsewhere = scratch / "elsewhere";
  nOs::fsCalls().walkOpenParent = openElsewhere;
  tSeen seen;
  tStatus status = 0;
  EXPECT_EQ(0u, removeDirectoryTreeReported(text(top()), false, reportTo(seen), status));
  EXPECT_STATUS(kStatusNotFound, status);
  EXPECT_TRUE(scratch.exists("elsewhere/d")) << "nothing removed through the wrong directory";
  ASSERT_EQ(1u, seen.failures.size());
  EXPECT_EQ(0u, seen.osError);
  EXPECT_TRUE(scratch.exists("tree/d/d/d/d")) << "the directories above the failure stay";
}

#if defined(_WIN32)
// The system drops the trailing spaces and dots of a last component, so "tree " names tree:
// the walk opens and joins names onto that same directory, lists all of it and removes it.
TEST_F(TreeReportTest, ATopWithTrailingSpacesOrDotsIsWalkedAsTheDirectoryItNames) {
  for (const char* suffix : {" ", ". ", "  "}) {
    makeTree();
    const std::string spelled = top() + suffix;
    tSeen dry;
    tStatus status = 0;
    EXPECT_EQ(6u, removeDirectoryTreeReported(text(spelled), true, reportTo(dry), status))
        << "'" << suffix << "'";
    EXPECT_STATUS(0, status);
    EXPECT_TRUE(dry.failures.empty());
    tSeen real;
    EXPECT_EQ(1u, removeDirectoryTreeReported(text(spelled), false, reportTo(real), status));
    EXPECT_STATUS(0, status);
    EXPECT_EQ(dry.entries, real.entries);
    EXPECT_FALSE(scratch.exists("tree")) << "'" << suffix << "'";
    if (scratch.exists("tree")) ztest::removeTreeForTests(top());
  }
}
#endif

}  // namespace
