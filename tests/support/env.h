// Sets an environment variable for a scope and restores the old value afterwards.
#ifndef ZORAKU_TESTS_SUPPORT_ENV_H
#define ZORAKU_TESTS_SUPPORT_ENV_H

#include <cstdlib>
#include <string>

namespace ztest {

inline void setEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

class tScopedEnvironment {
 public:
  tScopedEnvironment(const char* name, const char* value) : name_(name) {
    // getenv's pointer may go stale once the environment changes, so the text is copied before the
    // new value is set.
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setEnvironment(name, value);
  }
  // hadOld_ tells a variable that was absent from one that was empty, which old_ alone could not.
  ~tScopedEnvironment() { setEnvironment(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }
  tScopedEnvironment(const tScopedEnvironment&) = delete;
  tScopedEnvironment& operator=(const tScopedEnvironment&) = delete;

 private:
  std::string name_, old_;
  bool hadOld_ = false;
};

}  // namespace ztest

#endif
