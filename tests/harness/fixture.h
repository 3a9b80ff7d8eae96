// Fixtures for the suites of zcheck.h, built on the operating system directly (never on the
// library under test) and without the C++ standard library: a scratch folder, files in it,
// environment variables, and the configuration the library's environment functions read.
#ifndef ZORAKU_TESTS_HARNESS_FIXTURE_H
#define ZORAKU_TESTS_HARNESS_FIXTURE_H

#include "harness/zcheck.h"

namespace zcheck {

// A fresh folder, removed with its content by the destructor. Its path uses '/' and begins
// with a drive letter on Windows.
class tScratch {
 public:
  explicit tScratch(const char* tag);
  ~tScratch();
  tScratch(const tScratch&) = delete;
  tScratch& operator=(const tScratch&) = delete;

  bool ok() const { return ok_; }
  const char* path() const { return path_.c_str(); }
  // path() + "/" + relative, in a text of the caller's.
  const char* join(const char* relative, tText& out) const;
  bool makeDir(const char* relative) const;
  bool makeFile(const char* relative, const char* content = "x") const;
  bool exists(const char* relative) const;

 private:
  tText path_;
  bool ok_;
};

// Removes a tree without following links.
void removeTree(const char* path);
bool setEnvironment(const char* name, const char* value);
// The variable's value into out; false when it is not set.
bool getEnvironment(const char* name, tText& out);

// The configuration of the environment functions: Windows' registry under
// HKEY_LOCAL_MACHINE\SOFTWARE\Corvane, elsewhere a .reg store in the scratch folder that
// ZORAKU_REGISTRY names, with every value in both views (the 32-bit and the 64-bit one), so a
// process of either width finds it. clear() removes it all.
class tConfiguration {
 public:
  explicit tConfiguration(const tScratch& scratch);
  ~tConfiguration() { clear(); }
  tConfiguration(const tConfiguration&) = delete;
  tConfiguration& operator=(const tConfiguration&) = delete;

  // key below HKEY_LOCAL_MACHINE, e.g. "SOFTWARE\\Corvane\\Common\\Installer".
  bool setText(const char* key, const char* name, const char* value);
  bool setNumber(const char* key, const char* name, uint32_t value);
  void clear();

 private:
  bool append(const char* key, const char* line);
  tText store_;
};

}  // namespace zcheck

#endif
