/// @file
/// The library's strings and lists.
///
/// They never throw. Their memory comes from the module allocation (the platform layer's
/// _memNewUsingCRT with flags 0), which answers exhaustion with null. An operation that cannot
/// get memory keeps what the container held (a new container stays empty), answers false, and
/// raises the container's allocation-failed mark. The mark stays raised for the life of that
/// object and is carried into every copy made from it: a function that builds or fills a
/// container can look at the mark once, at the end, instead of after every step.
///
/// A length beyond kMaxLength (narrow text: 4,294,967,294 characters; wide text: 2,147,483,646
/// units) is a programming error: the request ends in the platform layer's fatal stop kwHalt,
/// before any memory is touched.
///
/// Text is always terminated: c_str() is valid, also for a string that never held memory.
///
/// @code
/// nZORAK100::tVector<nZORAK100::tString> names;
/// nZORAK100::tString dir("C:/data");
/// if (!dir.append("/")) {
///   // no memory: dir is unchanged and marked
/// }
/// names.push_back(dir);
/// if (names.isAllocationFailed()) {
///   // some growth of names failed at some point
/// }
/// @endcode
#ifndef ZORAKU_CONTAINERS_H
#define ZORAKU_CONTAINERS_H

#include <stddef.h>
#include <string.h>

#include <taviru/language.h>
#include <taviru/log.h>
#include <taviru/memory.h>
#include <zoraku/types.h>

namespace nZORAK100 {

namespace nContainerDetail {

inline void* allocate(size_t bytes) noexcept {
  return nTAVIRU100::_memNewUsingCRT(bytes, 0, nullptr);
}
inline void release(void* block) noexcept { nTAVIRU100::_memDelete(block); }

// Whether a copy came out shorter than its source (its own allocation failed). Overloaded for
// the containers; other element types copy without allocating.
template <class T>
inline bool copyFellShort(const T&, const T&) noexcept {
  return false;
}

}  // namespace nContainerDetail

/// The library's string of characters C, at most kMax of them: tString and tWString. Every
/// member is noexcept; see the file's description for the memory rules and the mark.
template <class C, size_t kMax>
class tBasicString {
 public:
  typedef C value_type;             ///< The character type.
  typedef size_t size_type;         ///< Lengths and indexes.
  typedef C* iterator;              ///< A character to write.
  typedef const C* const_iterator;  ///< A character to read.

  static constexpr size_t kMaxLength = kMax;  ///< The longest text; beyond it is kwHalt.

  /// Empty; holds no memory.
  tBasicString() noexcept : data_(nullptr), size_(0), capacity_(0), failed_(false) {}
  /// A copy of the terminated text (null: empty); without memory, empty and marked.
  tBasicString(const C* text) noexcept : tBasicString() {
    if (text != nullptr) append(text, lengthOf(text));
  }
  /// A copy of length characters of text, which may hold zeros; without memory, empty and
  /// marked.
  tBasicString(const C* text, size_t length) noexcept : tBasicString() { append(text, length); }
  /// A copy of other with its mark; without memory, empty and marked.
  tBasicString(const tBasicString& other) noexcept : tBasicString() {
    failed_ = other.failed_;
    append(other.data_, other.size_);
  }
  /// Takes other's memory and mark; other is left empty.
  tBasicString(tBasicString&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_), failed_(other.failed_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  /// Gives the memory back to the module allocation.
  ~tBasicString() { nContainerDetail::release(data_); }

  /// Copies other's characters and takes on its mark; without memory, unchanged and marked.
  tBasicString& operator=(const tBasicString& other) noexcept {
    if (this != &other) {
      failed_ = failed_ || other.failed_;
      if (reserve(other.size_)) {
        size_ = 0;
        appendUnchecked(other.data_, other.size_);
      }
    }
    return *this;
  }
  /// Takes other's memory and mark (its own mark stays raised); other is left empty.
  tBasicString& operator=(tBasicString&& other) noexcept {
    if (this != &other) {
      nContainerDetail::release(data_);
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      failed_ = failed_ || other.failed_;
      other.data_ = nullptr;
      other.size_ = 0;
      other.capacity_ = 0;
    }
    return *this;
  }

  size_t size() const noexcept { return size_; }          ///< The characters held.
  size_t length() const noexcept { return size_; }        ///< The characters held.
  size_t capacity() const noexcept { return capacity_; }  ///< Room before the next growth.
  bool empty() const noexcept { return size_ == 0; }      ///< Whether size() is 0.
  /// The sticky allocation-failed mark: some growth or copy of this object failed.
  bool isAllocationFailed() const noexcept { return failed_; }

  /// The text, always terminated, never null.
  const C* c_str() const noexcept { return data_ != nullptr ? data_ : emptyText(); }
  /// The text, as c_str().
  const C* data() const noexcept { return c_str(); }
  /// The characters to write to.
  /// Null while the string has never held memory.
  C* data() noexcept { return data_; }

  /// The character at index; no bounds check.
  C& operator[](size_t index) noexcept { return data_[index]; }
  /// The character at index (index size() is the terminator); no bounds check.
  const C& operator[](size_t index) const noexcept { return c_str()[index]; }
  C* begin() noexcept { return data_; }                ///< The first character (null: no memory).
  C* end() noexcept { return data_ + size_; }          ///< Past the last character.
  const C* begin() const noexcept { return c_str(); }  ///< The first character.
  const C* end() const noexcept { return c_str() + size_; }  ///< Past the last character.

  /// Makes room for length characters; false (contents kept, mark raised) without memory.
  /// A length beyond kMaxLength ends in kwHalt.
  bool reserve(size_t length) noexcept {
    if (length <= capacity_) return true;
    if (length > kMax) nTAVIRU100::kwHalt();
    size_t grown = capacity_ < kMax / 2 ? capacity_ * 2 : kMax;
    if (grown < 15) grown = 15;
    if (grown < length) grown = length;
    C* block = static_cast<C*>(nContainerDetail::allocate((grown + 1) * sizeof(C)));
    if (block == nullptr && grown > length) {
      grown = length;  // the generous size failed; the exact one may still fit
      block = static_cast<C*>(nContainerDetail::allocate((grown + 1) * sizeof(C)));
    }
    if (block == nullptr) {
      failed_ = true;
      return false;
    }
    if (size_ != 0) memcpy(block, data_, size_ * sizeof(C));
    block[size_] = C(0);
    nContainerDetail::release(data_);
    data_ = block;
    capacity_ = grown;
    return true;
  }

  /// Adds length characters of text at the end (text may lie inside this string); false
  /// (unchanged, mark raised) without memory. A total beyond kMaxLength ends in kwHalt.
  bool append(const C* text, size_t length) noexcept {
    if (length == 0) return true;
    if (length > kMax - size_) nTAVIRU100::kwHalt();
    // The text may lie inside this string; find it again after a reallocation.
    bool inside = data_ != nullptr && text >= data_ && text < data_ + size_;
    size_t offset = inside ? static_cast<size_t>(text - data_) : 0;
    if (!reserve(size_ + length)) return false;
    appendUnchecked(inside ? data_ + offset : text, length);
    return true;
  }
  /// Adds the terminated text at the end (null adds nothing); as append(text, length).
  bool append(const C* text) noexcept { return text == nullptr || append(text, lengthOf(text)); }
  /// Adds other's characters at the end (other may be this string); as append(text, length).
  bool append(const tBasicString& other) noexcept { return append(other.data_, other.size_); }
  /// Adds one character at the end; as append(text, length).
  bool push_back(C character) noexcept { return append(&character, 1); }

  /// Sets the length; new characters are fill. False (unchanged, mark raised) without memory.
  bool resize(size_t length, C fill = C(0)) noexcept {
    if (length > size_) {
      if (!reserve(length)) return false;
      for (size_t i = size_; i < length; ++i) data_[i] = fill;
    }
    size_ = length;
    if (data_ != nullptr) data_[size_] = C(0);
    return true;
  }

  /// Empties the string, keeping its memory and its mark.
  void clear() noexcept { resize(0); }

  /// The same characters in the same length (the marks are not compared).
  bool operator==(const tBasicString& other) const noexcept {
    return size_ == other.size_ &&
           (size_ == 0 || memcmp(data_, other.data_, size_ * sizeof(C)) == 0);
  }
  /// Not operator==.
  bool operator!=(const tBasicString& other) const noexcept { return !(*this == other); }
  /// The same characters as the terminated text (a null text equals an empty string).
  bool operator==(const C* text) const noexcept {
    size_t length = text != nullptr ? lengthOf(text) : 0;
    return size_ == length && (size_ == 0 || memcmp(data_, text, size_ * sizeof(C)) == 0);
  }
  /// Not operator==.
  bool operator!=(const C* text) const noexcept { return !(*this == text); }

  /// The characters of the terminated text before its terminator (text must not be null).
  static size_t lengthOf(const C* text) noexcept {
    size_t length = 0;
    while (text[length] != C(0)) ++length;
    return length;
  }

 private:
  static const C* emptyText() noexcept {
    static const C empty[1] = {C(0)};
    return empty;
  }
  void appendUnchecked(const C* text, size_t length) noexcept {
    if (length != 0) memmove(data_ + size_, text, length * sizeof(C));
    size_ += length;
    if (data_ != nullptr) data_[size_] = C(0);
  }

  C* data_;
  size_t size_;
  size_t capacity_;
  bool failed_;
};

/// Narrow text: 8-bit characters, up to 4,294,967,294 of them.
typedef tBasicString<char, 4294967294u> tString;
/// Wide text: UTF-16 code units, up to 2,147,483,646 of them.
typedef tBasicString<tWChar, 2147483646u> tWString;

/// @cond
template <class T>
class tVector;
/// @endcond

namespace nContainerDetail {
template <class C, size_t kMax>
inline bool copyFellShort(const tBasicString<C, kMax>& copy,
                          const tBasicString<C, kMax>& source) noexcept {
  return copy.size() != source.size();
}
template <class U>
inline bool copyFellShort(const tVector<U>& copy, const tVector<U>& source) noexcept {
  return copy.size() != source.size();
}
}  // namespace nContainerDetail

/// The library's list of elements of T, which must be movable; strings and lists as elements
/// report their own copies falling short. Every member is noexcept; see the file's
/// description for the memory rules and the mark.
template <class T>
class tVector {
 public:
  typedef T value_type;             ///< The element type.
  typedef size_t size_type;         ///< Counts and indexes.
  typedef T* iterator;              ///< An element to write.
  typedef const T* const_iterator;  ///< An element to read.

  /// The most elements; beyond it is kwHalt.
  static constexpr size_t kMaxSize = (~size_t(0) / sizeof(T)) / 2;

  /// Empty; holds no memory.
  tVector() noexcept : data_(nullptr), size_(0), capacity_(0), failed_(false) {}
  /// A copy of other with its mark; when it falls short (also when an element's own copy
  /// fell short), empty and marked.
  tVector(const tVector& other) noexcept : tVector() {
    failed_ = other.failed_;
    copyFrom(other);
  }
  /// Takes other's elements and mark; other is left empty.
  tVector(tVector&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_), failed_(other.failed_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  /// Destroys the elements, last first, and gives the memory back.
  ~tVector() {
    destroyAll();
    nContainerDetail::release(data_);
  }

  /// A copy of other's elements, taking on its mark; when the copy falls short, unchanged and
  /// marked.
  tVector& operator=(const tVector& other) noexcept {
    if (this != &other) {
      failed_ = failed_ || other.failed_;
      tVector copy(other);
      if (copy.size_ != other.size_) {
        failed_ = true;  // keep what this list held
      } else {
        swapContents(copy);
      }
    }
    return *this;
  }
  /// Takes other's elements and mark (its own mark stays raised); other is left empty.
  tVector& operator=(tVector&& other) noexcept {
    if (this != &other) {
      destroyAll();
      nContainerDetail::release(data_);
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      failed_ = failed_ || other.failed_;
      other.data_ = nullptr;
      other.size_ = 0;
      other.capacity_ = 0;
    }
    return *this;
  }

  size_t size() const noexcept { return size_; }          ///< The elements held.
  size_t capacity() const noexcept { return capacity_; }  ///< Room before the next growth.
  bool empty() const noexcept { return size_ == 0; }      ///< Whether size() is 0.
  /// The sticky allocation-failed mark: some growth or copy of this object failed.
  bool isAllocationFailed() const noexcept { return failed_; }

  T* data() noexcept { return data_; }              ///< The elements; null while none was held.
  const T* data() const noexcept { return data_; }  ///< The elements; null while none was held.
  /// The element at index; no bounds check.
  T& operator[](size_t index) noexcept { return data_[index]; }
  /// The element at index; no bounds check.
  const T& operator[](size_t index) const noexcept { return data_[index]; }
  T& front() noexcept { return data_[0]; }                     ///< The first; undefined when empty.
  T& back() noexcept { return data_[size_ - 1]; }              ///< The last; undefined when empty.
  const T& back() const noexcept { return data_[size_ - 1]; }  ///< The last; undefined when empty.
  T* begin() noexcept { return data_; }                        ///< The first element.
  T* end() noexcept { return data_ + size_; }                  ///< Past the last element.
  const T* begin() const noexcept { return data_; }            ///< The first element.
  const T* end() const noexcept { return data_ + size_; }      ///< Past the last element.

  /// Makes room for count elements; false (contents kept, mark raised) without memory. A
  /// count beyond kMaxSize ends in kwHalt.
  bool reserve(size_t count) noexcept {
    if (count <= capacity_) return true;
    if (count > kMaxSize) nTAVIRU100::kwHalt();
    size_t grown = capacity_ < kMaxSize / 2 ? capacity_ * 2 : kMaxSize;
    if (grown < 4) grown = 4;
    if (grown < count) grown = count;
    T* block = static_cast<T*>(nContainerDetail::allocate(grown * sizeof(T)));
    if (block == nullptr && grown > count) {
      grown = count;
      block = static_cast<T*>(nContainerDetail::allocate(grown * sizeof(T)));
    }
    if (block == nullptr) {
      failed_ = true;
      return false;
    }
    relocateInto(block);
    capacity_ = grown;
    return true;
  }

  /// Appends a copy. False, with the list unchanged and its mark raised, when the list cannot
  /// grow or the copy cannot get its own memory.
  bool push_back(const T& value) noexcept {
    if (size_ == capacity_) {
      // The value may be an element of this list: copy it before the old storage goes.
      T copy(value);
      if (nContainerDetail::copyFellShort(copy, value)) {
        failed_ = true;
        return false;
      }
      return push_back(nTAVIRU100::nLanguage::move(copy));
    }
    ::new (nTAVIRU100::nLanguage::tPlace(), data_ + size_) T(value);
    if (nContainerDetail::copyFellShort(data_[size_], value)) {
      data_[size_].~T();
      failed_ = true;
      return false;
    }
    ++size_;
    return true;
  }
  /// Moves value in at the end. False, with the list unchanged and its mark raised, when the
  /// list cannot grow.
  bool push_back(T&& value) noexcept {
    if (size_ == capacity_ && !reserve(size_ + 1)) return false;
    ::new (nTAVIRU100::nLanguage::tPlace(), data_ + size_) T(nTAVIRU100::nLanguage::move(value));
    ++size_;
    return true;
  }
  /// Destroys the last element (the list must not be empty); the memory stays.
  void pop_back() noexcept {
    --size_;
    data_[size_].~T();
  }

  /// Empties the list, keeping its memory and its mark.
  void clear() noexcept {
    destroyAll();
    size_ = 0;
  }

  /// The same size and elements equal in order (the marks are not compared).
  bool operator==(const tVector& other) const noexcept {
    if (size_ != other.size_) return false;
    for (size_t i = 0; i < size_; ++i) {
      if (!(data_[i] == other.data_[i])) return false;
    }
    return true;
  }
  /// Not operator==.
  bool operator!=(const tVector& other) const noexcept { return !(*this == other); }

 private:
  void destroyAll() noexcept {
    for (size_t i = size_; i > 0; --i) data_[i - 1].~T();
  }
  void relocateInto(T* block) noexcept {
    for (size_t i = 0; i < size_; ++i) {
      ::new (nTAVIRU100::nLanguage::tPlace(), block + i) T(nTAVIRU100::nLanguage::move(data_[i]));
      data_[i].~T();
    }
    nContainerDetail::release(data_);
    data_ = block;
  }
  void copyFrom(const tVector& other) noexcept {
    if (other.size_ == 0) return;
    T* block = static_cast<T*>(nContainerDetail::allocate(other.size_ * sizeof(T)));
    if (block == nullptr) {
      failed_ = true;
      return;
    }
    size_t made = 0;
    for (; made < other.size_; ++made) {
      ::new (nTAVIRU100::nLanguage::tPlace(), block + made) T(other.data_[made]);
      if (nContainerDetail::copyFellShort(block[made], other.data_[made])) {
        block[made].~T();
        break;
      }
    }
    if (made != other.size_) {
      for (size_t i = made; i > 0; --i) block[i - 1].~T();
      nContainerDetail::release(block);
      failed_ = true;
      return;
    }
    data_ = block;
    size_ = other.size_;
    capacity_ = other.size_;
  }
  void swapContents(tVector& other) noexcept {
    nTAVIRU100::nLanguage::swap(data_, other.data_);
    nTAVIRU100::nLanguage::swap(size_, other.size_);
    nTAVIRU100::nLanguage::swap(capacity_, other.capacity_);
  }

  T* data_;
  size_t size_;
  size_t capacity_;
  bool failed_;
};

}  // namespace nZORAK100

#endif
