// Thread-local storage and guarded statics, which the Microsoft-ABI build's own start-up code
// provides (src/runtime): threads started after the library loaded each get their own
// random generator state inside zoraku.dll, a thread_local with a dynamic initialiser is
// initialised in every thread, and a function-local static with a dynamic initialiser that
// many threads reach at once is initialised exactly once. Needs no C++
// standard library; threads are the OS's own.
#include <stdio.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <zoraku/numeric.h>

namespace {

const int kThreads = 8;
const int kDraws = 200;

volatile long gInitialisations = 0;
volatile long gArrived = 0;

long countedInitialisation() {
  __atomic_fetch_add(&gInitialisations, 1, __ATOMIC_SEQ_CST);
  return 42;
}

long threadNumber() {
  static volatile long next = 0;
  return __atomic_add_fetch(&next, 1, __ATOMIC_SEQ_CST);
}
thread_local long tNumber = threadNumber();  // dynamic: run as each thread starts

struct tWork {
  nZORAK100::u32 seed;
  nZORAK100::u32 draws[kDraws];
  long sharedValue;
  long number;
};

void work(tWork* w) {
  // Every thread waits for the others, so they reach the static together.
  __atomic_fetch_add(&gArrived, 1, __ATOMIC_SEQ_CST);
  while (__atomic_load_n(&gArrived, __ATOMIC_SEQ_CST) < kThreads) {
  }
  static long shared = countedInitialisation();
  w->sharedValue = shared;
  w->number = tNumber;
  nZORAK100::tRandom random(w->seed);
  for (int i = 0; i < kDraws; ++i) w->draws[i] = random();
}

#if defined(_WIN32)
DWORD WINAPI threadMain(LPVOID context) {
  work(static_cast<tWork*>(context));
  return 0;
}
#else
void* threadMain(void* context) {
  work(static_cast<tWork*>(context));
  return nullptr;
}
#endif

}  // namespace

int main() {
  static tWork works[kThreads];
  for (int t = 0; t < kThreads; ++t) works[t].seed = 1000u + 7u * t;
#if defined(_WIN32)
  HANDLE threads[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    threads[t] = CreateThread(nullptr, 0, threadMain, &works[t], 0, nullptr);
    if (threads[t] == nullptr) return 2;
  }
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (int t = 0; t < kThreads; ++t) CloseHandle(threads[t]);
#else
  pthread_t threads[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    if (pthread_create(&threads[t], nullptr, threadMain, &works[t]) != 0) return 2;
  }
  for (int t = 0; t < kThreads; ++t) pthread_join(threads[t], nullptr);
#endif

  int failures = 0;
  // The main thread and the eight each drew one number, so they are 1 to 9, each once.
  unsigned seen = 1u << tNumber;
  for (int t = 0; t < kThreads; ++t) seen |= 1u << works[t].number;
  if (tNumber < 1 || seen != 0x3FEu) {
    printf("FAIL thread_local initialisers: main %ld, set of numbers 0x%x\n", tNumber, seen);
    ++failures;
  }
  if (gInitialisations != 1) {
    printf("FAIL the shared static was initialised %ld times\n", gInitialisations);
    ++failures;
  }
  // Each thread's sequence is its seed's, undisturbed by the others: drawn again here, alone.
  for (int t = 0; t < kThreads; ++t) {
    if (works[t].sharedValue != 42) {
      printf("FAIL thread %d read %ld from the shared static\n", t, works[t].sharedValue);
      ++failures;
    }
    nZORAK100::tRandom random(works[t].seed);
    for (int i = 0; i < kDraws; ++i) {
      nZORAK100::u32 expected = random();
      if (works[t].draws[i] != expected) {
        printf("FAIL thread %d draw %d: %lu, alone %lu\n", t, i,
               static_cast<unsigned long>(works[t].draws[i]), static_cast<unsigned long>(expected));
        ++failures;
        break;
      }
    }
  }
  printf("threads: %d threads, %d failed\n", kThreads, failures);
  return failures == 0 ? 0 : 1;
}
