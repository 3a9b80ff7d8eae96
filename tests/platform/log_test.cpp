#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <taviru/log.h>

#include "support/env.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

using namespace nTAVIRU100;

namespace {
// Passed as a module's main function so that its address can be compared with the recorded one.
i32 fakeMain(u32) { return 0; }
}  // namespace

TEST(LogTest, CaptureRecordsEventFieldsAsPassed) {
  ztest::tLogCapture capture;
  tavLogEvent("kwpkg32u", ".\\source\\x:80 - ", 10, "", "%s failed with status %d\n", "zoraku.dll",
              -50204);
  // Fatal on purpose, because the next line indexes the first record.
  ASSERT_EQ(1u, capture.records.size());
  const ztest::tCapturedLog& r = capture.records[0];
  EXPECT_EQ(kLogRecordEvent, r.kind);
  EXPECT_EQ("kwpkg32u", r.component);
  EXPECT_EQ(".\\source\\x:80 - ", r.location);
  EXPECT_EQ(10, r.level);
  EXPECT_EQ("", r.context);
  EXPECT_EQ("%s failed with status %d\n", r.format);
  // The line break that ends the format is gone from the message, while the format field keeps it.
  EXPECT_EQ("zoraku.dll failed with status -50204", r.message);
  // An empty context leaves no mark in the line; a context such as "ctx" would appear as "(ctx)"
  // after the level.
  EXPECT_EQ("kwpkg32u [10] .\\source\\x:80 - zoraku.dll failed with status -50204", r.line);
}

TEST(LogTest, CaptureRecordsPackageEventFieldsAsPassed) {
  ztest::tLogCapture capture;
  EXPECT_EQ(0, pkgModulePackageEventLog(2, "zoraku.dll", "2.2.0f0 build", "kwMain", &fakeMain));
  ASSERT_EQ(1u, capture.records.size());
  const ztest::tCapturedLog& r = capture.records[0];
  EXPECT_EQ(kLogRecordPackageEvent, r.kind);
  EXPECT_EQ(2u, r.event);
  EXPECT_EQ("zoraku.dll", r.moduleFileName);
  EXPECT_EQ("2.2.0f0 build", r.buildIdentity);
  EXPECT_EQ("kwMain", r.mainName);
  EXPECT_EQ(reinterpret_cast<const void*>(&fakeMain), r.mainAddress);
  EXPECT_NE(std::string::npos, r.line.find("package event 2 (process attach) of zoraku.dll"));
}

TEST(LogTest, FileSinkAppendsOneLinePerCall) {
  ztest::tScratchDir dir;
  std::string path = dir / "log.txt";
  {
    ztest::tScopedEnvironment env("TAVIRU_LOG_FILE", path.c_str());
    tavLogEvent("comp", "here: ", 1, "ctx", "first %d", 1);
    pkgModulePackageEventLog(0, "m.dll", "id", "kwMain", &fakeMain);
    tavWriteLine("TAVIRU_LOG_FILE", "plain");
  }
  tavLogCloseFiles();  // Windows removes no folder that holds an open file
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::istringstream lines(text.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ("comp [1] (ctx) here: first 1", line);
  std::getline(lines, line);
  EXPECT_EQ(0u, line.find("package event 0 (initialize) of m.dll [id], main kwMain at "));
  std::getline(lines, line);
  EXPECT_EQ("plain", line);
  EXPECT_FALSE(std::getline(lines, line));
}

TEST(LogTest, LongMessagesAreKeptWhole) {
  ztest::tLogCapture capture;
  std::string big(10000, 'y');
  tavLogEvent("c", "", 0, "", "%s", big.c_str());
  ASSERT_EQ(1u, capture.records.size());
  EXPECT_EQ(big, capture.records[0].message);
}

#if !defined(_WIN32)
TEST(LogDeathTest, HaltEndsTheProcess) { EXPECT_DEATH(kwHalt(), "kwHalt"); }
#endif

TEST(LogTest, AnnouncementsReachStandardErrorOnlyWhenAskedFor) {
  ztest::tScopedEnvironment noFile("TAVIRU_LOG_FILE", nullptr);
  {
    ztest::tScopedEnvironment quiet("TAVIRU_LOG_ANNOUNCEMENTS", nullptr);
    testing::internal::CaptureStderr();
    pkgModulePackageEventLog(0, "m.dll", "id", "kwMain", &fakeMain);
    tavLogEvent("comp", "here: ", 1, "", "refused");
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ("comp [1] here: refused\n", written);  // events always, announcements not
  }
  {
    ztest::tScopedEnvironment loud("TAVIRU_LOG_ANNOUNCEMENTS", "1");
    testing::internal::CaptureStderr();
    pkgModulePackageEventLog(3, "m.dll", "id", "kwMain", &fakeMain);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, written.find("package event 3 (process detach) of m.dll")) << written;
  }
}

// The null device means "discard": no warning and nothing on standard error, for both sinks,
// events and announcements included (announcements are asked for on standard error here).
TEST(LogTest, TheNullDeviceDiscardsEveryLine) {
#if defined(_WIN32)
  const char* const nullDevices[] = {"NUL", "nul", "C:\\logs\\NUL", "\\\\.\\NUL"};
#else
  const char* const nullDevices[] = {"/dev/null"};
#endif
  ztest::tScopedEnvironment loud("TAVIRU_LOG_ANNOUNCEMENTS", "1");
  for (const char* device : nullDevices) {
    for (const char* variable : {"TAVIRU_LOG_FILE", "BRASKU_LOG_FILE"}) {
      SCOPED_TRACE(std::string(variable) + "=" + device);
      ztest::tScopedEnvironment sink(variable, device);
      EXPECT_EQ(kLogSinkDiscard, tavLogSinkOf(variable));
      testing::internal::CaptureStderr();
      tavWriteLine(variable, "a line");
      tavWriteLine(variable, "another line");
      EXPECT_EQ("", testing::internal::GetCapturedStderr());
    }
    ztest::tScopedEnvironment sink("TAVIRU_LOG_FILE", device);
    testing::internal::CaptureStderr();
    tavLogEvent("comp", "here: ", 1, "", "an event");
    pkgModulePackageEventLog(0, "m.dll", "id", "kwMain", &fakeMain);
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << device;
  }
}

// What a line would reach, as tavLogSinkOf tells it without opening anything.
TEST(LogTest, TheSinkIsToldWithoutOpening) {
  ztest::tScratchDir scratch;
  scratch.makeFile("log.txt", "");
  scratch.makeDir("dir");
  const std::string file = scratch / "log.txt";
  const std::string missing = scratch / "new.txt";
  const std::string dir = scratch / "dir";
  struct tCase {
    const char* value;
    tLogSink sink;
  } cases[] = {
    {nullptr, kLogSinkStandardError},
    {"", kLogSinkStandardError},
    {file.c_str(), kLogSinkFile},
    {missing.c_str(), kLogSinkFile},
    {dir.c_str(), kLogSinkNotRegular},
#if defined(_WIN32)
    {"NUL", kLogSinkDiscard},
    {"CON", kLogSinkNotRegular},
    {"\\\\.\\pipe\\zoraku-no-such-pipe", kLogSinkNotRegular},
#else
    {"/dev/null", kLogSinkDiscard},
    {"/dev/zero", kLogSinkNotRegular},
    {"/dev/ptmx", kLogSinkNotRegular},
#endif
  };
  for (const tCase& c : cases) {
    ztest::tScopedEnvironment sink("TAVIRU_LOG_FILE", c.value);
    EXPECT_EQ(c.sink, tavLogSinkOf("TAVIRU_LOG_FILE")) << (c.value ? c.value : "(unset)");
  }
  EXPECT_FALSE(scratch.exists("new.txt"));  // told, not created
}

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
namespace {

// Runs body in a child process with standard error sent to errPath; false when the child has
// not ended within the limit (it is killed then).
bool endsWithin(std::chrono::seconds limit, const std::string& errPath, void (*body)()) {
  pid_t child = fork();
  if (child == 0) {
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // From here on whatever body writes to standard error lands in the file.
    dup2(err, 2);
    body();
    // Leaves at once, so the child neither returns into the test program nor runs its exit
    // handlers.
    _exit(0);
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG the call gives 0 while the child still runs, which lets the loop watch the
  // deadline.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Collects the killed child so that no zombie process stays behind.
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal counts as a failure, just as a non-zero exit code does.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Both sinks name a FIFO (nobody reading it, or a reader that never reads), a directory, a
// character device: each call returns at once, the lines reach standard error, and a path
// that is not a regular file is warned about once per variable.
TEST(LogTest, ALogFileThatIsNotARegularFileNeverBlocks) {
  ztest::tScratchDir scratch;
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  scratch.makeDir("dir");
  struct tCase {
    const char* name;
    std::string path;
    bool readerOpen;
    bool warned;
  };
  const tCase cases[] = {
      {"FIFO nobody reads", fifo, false, true},
      {"FIFO whose reader never reads", fifo, true, true},
      {"character device", "/dev/zero", false, true},
      {"directory", scratch / "dir", false, true},
  };
  for (const char* variable : {"TAVIRU_LOG_FILE", "BRASKU_LOG_FILE"}) {
    for (const tCase& c : cases) {
      SCOPED_TRACE(std::string(variable) + ", " + c.name);
      // Without O_NONBLOCK, opening the FIFO for reading would itself wait for a writer.
      int reader = c.readerOpen ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      ztest::tScopedEnvironment sink(variable, c.path.c_str());
      // A lambda converts to a plain function pointer only if it captures nothing, so the
      // variable's name reaches it through a static.
      static const char* current;
      current = variable;
      const std::string err = scratch / "stderr";
      // Each case gets a new child, so a warning given in one case cannot silence the warning
      // expected in the next.
      EXPECT_TRUE(endsWithin(std::chrono::seconds(20), err, [] {
        tavWriteLine(current, "first line");
        tavWriteLine(current, "second line");
      }));
      std::string written = readAll(err);
      std::string warning = std::string("taviru: ") + variable + " names '" + c.path +
                            "', which is not a regular file; log lines go to standard error\n";
      // Two lines are written but the warning is expected once, ahead of the first.
      EXPECT_EQ((c.warned ? warning : "") + "first line\nsecond line\n", written);
      if (reader >= 0) {
        char byte;
        // read gives 0 at end of file or -1 when nothing is waiting; 1 would mean that a byte had
        // arrived.
        EXPECT_GE(0, read(reader, &byte, 1));  // nothing was written to the FIFO
        close(reader);
      }
    }
  }
}

// A regular file still receives every line, appended.
TEST(LogTest, ALogFileReceivesLinesAppended) {
  ztest::tScratchDir scratch;
  scratch.makeFile("log", "earlier\n");
  const std::string log = scratch / "log";
  ztest::tScopedEnvironment sink("TAVIRU_LOG_FILE", log.c_str());
  testing::internal::CaptureStderr();
  tavWriteLine("TAVIRU_LOG_FILE", "one");
  tavWriteLine("TAVIRU_LOG_FILE", "two");
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ("earlier\none\ntwo\n", readAll(log));
}

namespace {

// Counts the opens of a file from now on, through inotify (an open that fails is no event).
// inotify folds an event into an identical one not yet read, so count after every step.
class tOpenCounter {
 public:
  explicit tOpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_LE(0, fd_);
    EXPECT_LE(0, inotify_add_watch(fd_, path.c_str(), IN_OPEN)) << path;
  }
  ~tOpenCounter() { close(fd_); }
  int count() {
    alignas(struct inotify_event) char buffer[4096];
    ssize_t length;
    while ((length = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + length;) {
        const struct inotify_event* event = reinterpret_cast<struct inotify_event*>(at);
        if ((event->mask & IN_OPEN) != 0) ++opens_;
        at += sizeof(struct inotify_event) + event->len;
      }
    }
    return opens_;
  }

 private:
  int fd_;
  int opens_ = 0;
};

}  // namespace

// A log file is opened once for all its lines, not once per line.
TEST(LogTest, ALogFileIsOpenedOnce) {
  ztest::tScratchDir scratch;
  scratch.makeFile("log", "");
  const std::string log = scratch / "log";
  for (const char* variable : {"TAVIRU_LOG_FILE", "BRASKU_LOG_FILE"}) {
    SCOPED_TRACE(variable);
    tavLogCloseFiles();
    ztest::tScopedEnvironment sink(variable, log.c_str());
    tOpenCounter opens(log);
    for (int i = 0; i < 5; ++i) {
      tavWriteLine(variable, "line");
      opens.count();
    }
    EXPECT_EQ(1, opens.count());
  }
  tavLogCloseFiles();
  EXPECT_EQ("line\nline\nline\nline\nline\nline\nline\nline\nline\nline\n", readAll(log));
}

// Nothing but a regular file is ever opened: the path is looked at first. A FIFO that has a
// reader, which an open would reach, shows it; a device whose open has effects of its own
// (/dev/ptmx makes a pseudo-terminal per open) takes the same path, but other processes open
// it too, so it is not counted here.
TEST(LogTest, WhatIsNotARegularFileIsNeverOpened) {
  ztest::tScratchDir scratch;
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  for (const char* variable : {"TAVIRU_LOG_FILE", "BRASKU_LOG_FILE"}) {
    SCOPED_TRACE(variable);
    ztest::tScopedEnvironment sink(variable, fifo.c_str());
    tOpenCounter opens(fifo);
    testing::internal::CaptureStderr();
    tavWriteLine(variable, "a line");
    tavWriteLine(variable, "another line");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, opens.count());
  }
  char byte;
  EXPECT_GE(0, read(reader, &byte, 1));
  close(reader);
}

// The open file follows the path: moved away or removed, the next line opens the path anew.
TEST(LogTest, ALogFileMovedAwayIsOpenedAnew) {
  ztest::tScratchDir scratch;
  const std::string log = scratch / "log";
  ztest::tScopedEnvironment sink("TAVIRU_LOG_FILE", log.c_str());
  tavWriteLine("TAVIRU_LOG_FILE", "first");
  ASSERT_EQ(0, rename(log.c_str(), (scratch / "log.1").c_str()));
  tavWriteLine("TAVIRU_LOG_FILE", "second");
  ASSERT_EQ(0, unlink(log.c_str()));
  tavWriteLine("TAVIRU_LOG_FILE", "third");
  tavLogCloseFiles();
  EXPECT_EQ("first\n", readAll(scratch / "log.1"));
  EXPECT_EQ("third\n", readAll(log));
}

// A link to the null device discards as the device does; a FIFO named by the log file gets
// a warning, but a routine announcement alone does not bring it (or the announcement) out.
TEST(LogTest, RoutineLinesStayQuietWhereverTheyWouldFallBack) {
  ztest::tScratchDir scratch;
  const std::string link = scratch / "quiet";
  ASSERT_EQ(0, symlink("/dev/null", link.c_str()));
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ztest::tScopedEnvironment quiet("TAVIRU_LOG_ANNOUNCEMENTS", nullptr);
  {
    ztest::tScopedEnvironment sink("TAVIRU_LOG_FILE", link.c_str());
    testing::internal::CaptureStderr();
    tavLogEvent("comp", "", 1, "", "dropped");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
  }
  ztest::tScopedEnvironment sink("TAVIRU_LOG_FILE", fifo.c_str());
  testing::internal::CaptureStderr();
  pkgModulePackageEventLog(0, "m.dll", "id", "kwMain", &fakeMain);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}
#endif
