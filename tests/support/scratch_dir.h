// A fresh, uniquely named directory for one test, removed with everything in it afterwards.
// Built on the OS directly, never on the library under test.
#ifndef ZORAKU_TESTS_SUPPORT_SCRATCH_DIR_H
#define ZORAKU_TESTS_SUPPORT_SCRATCH_DIR_H

#include <string>

namespace ztest {

class tScratchDir {
 public:
  tScratchDir();
  ~tScratchDir();
  tScratchDir(const tScratchDir&) = delete;
  tScratchDir& operator=(const tScratchDir&) = delete;

  // The directory, with '/' separators and no closing separator.
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Helpers that build fixtures; each fails the current test on error.
  void makeDir(const std::string& relative) const;
  void makeFile(const std::string& relative, const std::string& content = "x") const;
  bool exists(const std::string& relative) const;

 private:
  std::string path_;
};

// Removes a tree without following links (test clean-up and fixtures only).
void removeTreeForTests(const std::string& path);

}  // namespace ztest

#endif
