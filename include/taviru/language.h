/// @file
/// The few language-support pieces the public headers need, without a C++ standard library:
/// the Microsoft-ABI build has none, and a caller's own library must stay free to sit beside
/// these headers. Everything lives in nTAVIRU100::nLanguage, so nothing here can clash with a
/// caller's std:: names or with its placement new.
#ifndef TAVIRU_LANGUAGE_H
#define TAVIRU_LANGUAGE_H

#include <stddef.h>

namespace nTAVIRU100 {
/// Language support for the public headers: the few traits and utilities of a standard
/// library that they need, under names of their own (see `taviru/language.h`). Callers use
/// their own standard library; these exist for the headers' templates.
namespace nLanguage {

/// A compile-time constant of type T, as std::integral_constant.
template <class T, T v>
struct tIntegralConstant {
  static constexpr T value = v;  ///< The constant.
  typedef T value_type;          ///< Its type.
  /// The constant.
  constexpr operator T() const noexcept { return v; }
};
/// The true constant.
typedef tIntegralConstant<bool, true> tTrue;
/// The false constant.
typedef tIntegralConstant<bool, false> tFalse;

/// True when A and B are the same type, as std::is_same.
template <class A, class B>
struct tIsSame : tFalse {};
/// @cond
template <class A>
struct tIsSame<A, A> : tTrue {};
/// @endcond

/// Member type T when condition holds, no member otherwise, as std::enable_if.
template <bool condition, class T = void>
struct tEnableIf {};
/// @cond
template <class T>
struct tEnableIf<true, T> {
  typedef T type;
};
/// @endcond

/// Member type A when condition holds, else B, as std::conditional.
template <bool condition, class A, class B>
struct tConditional {
  typedef A type; /**< A or B. */
};
/// @cond
template <class A, class B>
struct tConditional<false, A, B> {
  typedef B type;
};
/// @endcond

/// Member type T without const and volatile, as std::remove_cv.
template <class T>
struct tRemoveCv {
  typedef T type; /**< T without const and volatile. */
};
/// @cond
template <class T>
struct tRemoveCv<const T> {
  typedef T type;
};
template <class T>
struct tRemoveCv<volatile T> {
  typedef T type;
};
template <class T>
struct tRemoveCv<const volatile T> {
  typedef T type;
};
/// @endcond

/// Member type T without a reference, as std::remove_reference.
template <class T>
struct tRemoveReference {
  typedef T type; /**< T without a reference. */
};
/// @cond
template <class T>
struct tRemoveReference<T&> {
  typedef T type;
};
template <class T>
struct tRemoveReference<T&&> {
  typedef T type;
};
/// @endcond

/// True for the built-in integer types, as the language lists them (bool and the character
/// types too), without const or volatile; see tIsIntegral.
template <class T>
struct tIsIntegralBare : tFalse {};
/// @cond
#define TAVIRU_LANGUAGE_INTEGRAL(T) \
  template <>                       \
  struct tIsIntegralBare<T> : tTrue {};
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
/// @endcond
/// True for the built-in integer types, const or volatile ones included, as std::is_integral.
template <class T>
struct tIsIntegral : tIsIntegralBare<typename tRemoveCv<T>::type> {};

// Both compilers we build with, and Visual C++, know this trait natively.
/// True when T is trivially copyable, as std::is_trivially_copyable (the compiler's own
/// trait).
template <class T>
struct tIsTriviallyCopyable : tIntegralConstant<bool, __is_trivially_copyable(T)> {};

/// value as an rvalue, as std::move.
template <class T>
constexpr typename tRemoveReference<T>::type&& move(T&& value) noexcept {
  return static_cast<typename tRemoveReference<T>::type&&>(value);
}
/// value with the value category T names, as std::forward.
template <class T>
constexpr T&& forward(typename tRemoveReference<T>::type& value) noexcept {
  return static_cast<T&&>(value);
}
/// Exchanges a and b by moves, as std::swap.
template <class T>
inline void swap(T& a, T& b) noexcept {
  T held(nLanguage::move(a));
  a = nLanguage::move(b);
  b = nLanguage::move(held);
}

/// Tag of the library's own placement form, `new (tPlace(), where) T(...)`. A distinct
/// overload, so it never meets the standard library's placement form of `void*`.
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

/// The placement form that the tag tPlace selects: the object is constructed in where.
inline void* operator new(size_t, nTAVIRU100::nLanguage::tPlace, void* where) noexcept {
  return where;
}
/// The matching placement delete: does nothing.
inline void operator delete(void*, nTAVIRU100::nLanguage::tPlace, void*) noexcept {}

#endif
