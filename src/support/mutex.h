// A lock over the OS's own (SRW lock on Windows, pthread mutex elsewhere) and its scoped
// holder: no C++ standard library is needed, so every build uses this one form.
#ifndef ZORAKU_SUPPORT_MUTEX_H
#define ZORAKU_SUPPORT_MUTEX_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace nSync {

// Constant-initialised: a namespace-scope lock works before any constructor of the module has
// run, and needs no destructor.
class tMutex {
 public:
  constexpr tMutex() noexcept {}
  tMutex(const tMutex&) = delete;
  tMutex& operator=(const tMutex&) = delete;

#if defined(_WIN32)
  void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
#else
  void lock() noexcept { pthread_mutex_lock(&lock_); }
  void unlock() noexcept { pthread_mutex_unlock(&lock_); }

 private:
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

class tLockGuard {
 public:
  explicit tLockGuard(tMutex& mutex) noexcept : mutex_(mutex) { mutex_.lock(); }
  ~tLockGuard() { mutex_.unlock(); }
  tLockGuard(const tLockGuard&) = delete;
  tLockGuard& operator=(const tLockGuard&) = delete;

 private:
  tMutex& mutex_;
};

}  // namespace nSync

#endif
