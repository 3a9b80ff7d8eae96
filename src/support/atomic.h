// Atomic words over the compiler's __atomic builtins (GCC and clang, every target): the
// Microsoft-ABI build has no C++ standard library, so the library and its companions share
// this one form everywhere.
#ifndef ZORAKU_SUPPORT_ATOMIC_H
#define ZORAKU_SUPPORT_ATOMIC_H

namespace nSync {

enum tMemoryOrder {
  kRelaxed = __ATOMIC_RELAXED,
  kAcquire = __ATOMIC_ACQUIRE,
  kRelease = __ATOMIC_RELEASE,
  kSequential = __ATOMIC_SEQ_CST,
};

// An integer, bool or pointer read and written indivisibly. Constant-initialised, so a
// namespace-scope object is ready before any constructor of the module runs.
template <class T>
class tAtomic {
 public:
  static constexpr bool is_always_lock_free = __atomic_always_lock_free(sizeof(T), 0);

  constexpr tAtomic(T value) noexcept : value_(value) {}
  tAtomic(const tAtomic&) = delete;
  tAtomic& operator=(const tAtomic&) = delete;

  T load(tMemoryOrder order = kSequential) const noexcept {
    return __atomic_load_n(&value_, order);
  }
  void store(T value, tMemoryOrder order = kSequential) noexcept {
    __atomic_store_n(&value_, value, order);
  }
  T exchange(T value, tMemoryOrder order = kSequential) noexcept {
    return __atomic_exchange_n(&value_, value, order);
  }
  T fetch_add(T value, tMemoryOrder order = kSequential) noexcept {
    return __atomic_fetch_add(&value_, value, order);
  }
  T fetch_sub(T value, tMemoryOrder order = kSequential) noexcept {
    return __atomic_fetch_sub(&value_, value, order);
  }

 private:
  // Naturally aligned, as the indivisible 8-byte accesses of 32-bit x86 need.
  alignas(sizeof(T)) T value_;
};

}  // namespace nSync

#endif
