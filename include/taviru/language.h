// The few language-support pieces the public headers need, without a C++ standard library:
// the Microsoft-ABI build has none, and a caller's own library must stay free to sit beside
// these headers. Everything lives in nTAVIRU100::nLanguage, so nothing here can clash with a
// caller's std:: names or with its placement new.
#ifndef TAVIRU_LANGUAGE_H
#define TAVIRU_LANGUAGE_H

#include <stddef.h>

namespace nTAVIRU100 {
namespace nLanguage {

template <class T, T v>
struct tIntegralConstant {
  static constexpr T value = v;
  typedef T value_type;
  constexpr operator T() const noexcept { return v; }
};
typedef tIntegralConstant<bool, true> tTrue;
typedef tIntegralConstant<bool, false> tFalse;

template <class A, class B> struct tIsSame : tFalse {};
template <class A> struct tIsSame<A, A> : tTrue {};

template <bool condition, class T = void> struct tEnableIf {};
template <class T> struct tEnableIf<true, T> { typedef T type; };

template <bool condition, class A, class B> struct tConditional { typedef A type; };
template <class A, class B> struct tConditional<false, A, B> { typedef B type; };

template <class T> struct tRemoveCv { typedef T type; };
template <class T> struct tRemoveCv<const T> { typedef T type; };
template <class T> struct tRemoveCv<volatile T> { typedef T type; };
template <class T> struct tRemoveCv<const volatile T> { typedef T type; };

template <class T> struct tRemoveReference { typedef T type; };
template <class T> struct tRemoveReference<T&> { typedef T type; };
template <class T> struct tRemoveReference<T&&> { typedef T type; };

// The built-in integer types, as the language lists them (bool and the character types too).
template <class T> struct tIsIntegralBare : tFalse {};
#define TAVIRU_LANGUAGE_INTEGRAL(T) \
  template <> struct tIsIntegralBare<T> : tTrue {};
TAVIRU_LANGUAGE_INTEGRAL(bool)
TAVIRU_LANGUAGE_INTEGRAL(char)
TAVIRU_LANGUAGE_INTEGRAL(signed char)
TAVIRU_LANGUAGE_INTEGRAL(unsigned char)
TAVIRU_LANGUAGE_INTEGRAL(wchar_t)
TAVIRU_LANGUAGE_INTEGRAL(char16_t)
TAVIRU_LANGUAGE_INTEGRAL(char32_t)
#if defined(__cpp_char8_t)
TAVIRU_LANGUAGE_INTEGRAL(char8_t)
#endif
TAVIRU_LANGUAGE_INTEGRAL(short)
TAVIRU_LANGUAGE_INTEGRAL(unsigned short)
TAVIRU_LANGUAGE_INTEGRAL(int)
TAVIRU_LANGUAGE_INTEGRAL(unsigned int)
TAVIRU_LANGUAGE_INTEGRAL(long)
TAVIRU_LANGUAGE_INTEGRAL(unsigned long)
TAVIRU_LANGUAGE_INTEGRAL(long long)
TAVIRU_LANGUAGE_INTEGRAL(unsigned long long)
#undef TAVIRU_LANGUAGE_INTEGRAL
template <class T> struct tIsIntegral : tIsIntegralBare<typename tRemoveCv<T>::type> {};

// Both compilers we build with, and Visual C++, know this trait natively.
template <class T>
struct tIsTriviallyCopyable : tIntegralConstant<bool, __is_trivially_copyable(T)> {};

template <class T>
constexpr typename tRemoveReference<T>::type&& move(T&& value) noexcept {
  return static_cast<typename tRemoveReference<T>::type&&>(value);
}
template <class T>
constexpr T&& forward(typename tRemoveReference<T>::type& value) noexcept {
  return static_cast<T&&>(value);
}
template <class T>
inline void swap(T& a, T& b) noexcept {
  T held(nLanguage::move(a));
  a = nLanguage::move(b);
  b = nLanguage::move(held);
}

// Tag of the library's own placement form: ::new (tPlace(), where) T(...). A distinct
// overload, so it never meets the standard library's operator new(size_t, void*).
struct tPlace {};

/// Tag of the library's own nothrow form, for the classes whose allocation yields null where
/// memory runs out: `new (nTAVIRU100::nLanguage::kNoThrow) T(...)`. A public header then names
/// nothing in namespace std; where the compiler's `<new>` is there, bus.h takes std::nothrow
/// as well.
struct tNoThrow {
  /// Explicit, as the standard's tag: it is named (kNoThrow), never made from `{}`.
  explicit constexpr tNoThrow() = default;
};
/// The nothrow tag's one value.
constexpr tNoThrow kNoThrow{};

}  // namespace nLanguage
}  // namespace nTAVIRU100

inline void* operator new(size_t, nTAVIRU100::nLanguage::tPlace, void* where) noexcept {
  return where;
}
inline void operator delete(void*, nTAVIRU100::nLanguage::tPlace, void*) noexcept {}

#endif
