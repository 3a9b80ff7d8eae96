// Thread-safe initialisation of function-local statics, the protocol the Microsoft ABI's
// compilers follow: each static has a guard word (0 not yet, -1 being initialised, else the
// epoch it was finished in), and a thread that saw a finished epoch once skips the lock from
// then on through its own _Init_thread_epoch.
#include <windows.h>

namespace {

const int kUninitialised = 0;
const int kBeingInitialised = -1;
const int kFirstEpoch = -2147483647 - 1;

SRWLOCK gLock = SRWLOCK_INIT;
CONDITION_VARIABLE gFinished = CONDITION_VARIABLE_INIT;
int gGlobalEpoch = kFirstEpoch;

}  // namespace

extern "C" {

thread_local int _Init_thread_epoch = kFirstEpoch;

// Either claims the initialisation (the guard becomes -1 and the caller runs it) or waits
// until another thread has finished it.
void __cdecl _Init_thread_header(int* guard) {
  AcquireSRWLockExclusive(&gLock);
  if (*guard == kUninitialised) {
    *guard = kBeingInitialised;
  } else {
    while (*guard == kBeingInitialised) SleepConditionVariableSRW(&gFinished, &gLock, INFINITE, 0);
    _Init_thread_epoch = gGlobalEpoch;
  }
  ReleaseSRWLockExclusive(&gLock);
}

void __cdecl _Init_thread_footer(int* guard) {
  AcquireSRWLockExclusive(&gLock);
  ++gGlobalEpoch;
  *guard = gGlobalEpoch;
  _Init_thread_epoch = gGlobalEpoch;
  ReleaseSRWLockExclusive(&gLock);
  WakeAllConditionVariable(&gFinished);
}

// The initialiser did not finish: the next caller tries again.
void __cdecl _Init_thread_abort(int* guard) {
  AcquireSRWLockExclusive(&gLock);
  *guard = kUninitialised;
  ReleaseSRWLockExclusive(&gLock);
  WakeAllConditionVariable(&gFinished);
}

}  // extern "C"
