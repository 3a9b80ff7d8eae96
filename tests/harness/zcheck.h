// A small test harness that needs no C++ standard library, for the suites that must also run
// where GoogleTest cannot be built (the Microsoft-ABI Windows build).
//
// A suite is a table of cases, each a plain function, handed to zcheck::run from main:
//
//   void numericItoa() { char b[40]; ZCHECK_STREQ("FF", (itoa(b, 255u, 16), b)); }
//   const zcheck::tCase kCases[] = {{"numeric.itoa", numericItoa}};
//   int main(int argc, char** argv) { return zcheck::run(kCases, argc, argv); }
//
// A table is constant data, so nothing depends on the order of static initialisation (a
// program without the C runtime's start-up may never run it). A failed check prints its place,
// its expression and both values, and the case goes on; zcheck::run prints one summary line
// and answers 0 when every check of every case that ran passed, 1 otherwise (also when no case
// ran). Arguments: case names or name prefixes to run (default all), --list to print the names.
//
// Output goes straight to the process's standard output through the operating system (write,
// or WriteFile on Windows); floating-point values are compared and shown by their bit patterns.
#ifndef ZORAKU_TESTS_HARNESS_ZCHECK_H
#define ZORAKU_TESTS_HARNESS_ZCHECK_H

#include <stddef.h>
#include <stdint.h>

namespace zcheck {

typedef void (*tCaseFunction)();
struct tCase {
  const char* name;
  tCaseFunction function;
};

// Runs the cases the arguments select; prints "zcheck: N cases, C checks, F failed".
int runTable(const tCase* cases, size_t count, int argc, char** argv);
template <size_t N>
int run(const tCase (&cases)[N], int argc, char** argv) {
  return runTable(cases, N, argc, argv);
}

// Text built in a fixed buffer; longer text is cut.
class tText {
 public:
  tText() : length_(0) { buffer_[0] = '\0'; }
  tText& add(const char* text);
  tText& add(const char* text, size_t length);
  tText& addChar(char c);
  tText& addUnsigned(uint64_t value, unsigned radix = 10, unsigned minDigits = 1);
  tText& addSigned(int64_t value);
  tText& addHex(uint64_t value) { return add("0x").addUnsigned(value, 16); }
  // Text with control characters and bytes above 0x7E written as \xNN, quoted.
  tText& addQuoted(const char* text);
  // UTF-16 units, quoted, units outside printable ASCII as \uNNNN.
  template <class C>
  tText& addQuotedWide(const C* text) {
    addChar('"');
    for (size_t i = 0; text != nullptr && text[i] != 0; ++i) {
      uint32_t unit = static_cast<uint32_t>(text[i]) & 0xFFFF;
      if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') {
        addChar(static_cast<char>(unit));
      } else {
        add("\\u").addUnsigned(unit, 16, 4);
      }
    }
    return addChar('"');
  }
  const char* c_str() const { return buffer_; }
  size_t size() const { return length_; }
  void clear() {
    length_ = 0;
    buffer_[0] = '\0';
  }

 private:
  enum { kCapacity = 1024 };
  char buffer_[kCapacity];
  size_t length_;
};

// Writes text to standard output as it stands.
void write(const char* text);
inline void write(const tText& text) { write(text.c_str()); }
void writeLine(const tText& text);

// Outcome of one check; fail prints the place and the message.
bool pass();
bool fail(const char* file, int line, const tText& message);

// Values shown in a failure message.
inline void show(tText& t, bool v) { t.add(v ? "true" : "false"); }
inline void show(tText& t, char v) { t.addSigned(v); }
inline void show(tText& t, signed char v) { t.addSigned(v); }
inline void show(tText& t, unsigned char v) { t.addUnsigned(v); }
inline void show(tText& t, short v) { t.addSigned(v); }
inline void show(tText& t, unsigned short v) { t.addUnsigned(v); }
inline void show(tText& t, int v) { t.addSigned(v); }
inline void show(tText& t, unsigned v) { t.addUnsigned(v); }
inline void show(tText& t, long v) { t.addSigned(v); }
inline void show(tText& t, unsigned long v) { t.addUnsigned(v); }
inline void show(tText& t, long long v) { t.addSigned(v); }
inline void show(tText& t, unsigned long long v) { t.addUnsigned(v); }
inline void show(tText& t, const void* v) { t.addHex(reinterpret_cast<uintptr_t>(v)); }
inline void show(tText& t, decltype(nullptr)) { t.add("null"); }

template <class E, class A>
bool checkEqual(const E& expected, const A& actual, const char* expectedText,
                const char* actualText, const char* file, int line) {
  if (expected == actual) return pass();
  tText t;
  t.add(actualText).add(" is ");
  show(t, actual);
  t.add(", expected ").add(expectedText).add(" = ");
  show(t, expected);
  return fail(file, line, t);
}

bool checkTrue(bool value, const char* text, const char* file, int line);
bool checkStrEq(const char* expected, const char* actual, const char* expectedText,
                const char* actualText, const char* file, int line);
// The bit patterns of two doubles.
bool checkBits(double value, uint64_t bits, const char* text, const char* file, int line);

template <class C>
bool wideEqual(const C* a, const C* b) {
  if (a == nullptr || b == nullptr) return a == b;
  size_t i = 0;
  for (; a[i] != 0 && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}
template <class C>
bool checkWideEq(const C* expected, const C* actual, const char* expectedText,
                 const char* actualText, const char* file, int line) {
  if (wideEqual(expected, actual)) return pass();
  tText t;
  t.add(actualText).add(" is ").addQuotedWide(actual).add(", expected ").add(expectedText);
  t.add(" = ").addQuotedWide(expected);
  return fail(file, line, t);
}

// Small text helpers for suites (no C runtime needed).
size_t length(const char* text);
bool equal(const char* a, const char* b);
bool startsWith(const char* text, const char* start);
bool endsWith(const char* text, const char* end);
bool contains(const char* text, const char* part);

// The bits of a double.
uint64_t bitsOf(double value);

}  // namespace zcheck

#define ZCHECK(...) ::zcheck::checkTrue(!!(__VA_ARGS__), #__VA_ARGS__, __FILE__, __LINE__)
#define ZCHECK_EQ(expected, actual) \
  ::zcheck::checkEqual((expected), (actual), #expected, #actual, __FILE__, __LINE__)
#define ZCHECK_STREQ(expected, actual) \
  ::zcheck::checkStrEq((expected), (actual), #expected, #actual, __FILE__, __LINE__)
#define ZCHECK_WSTREQ(expected, actual) \
  ::zcheck::checkWideEq((expected), (actual), #expected, #actual, __FILE__, __LINE__)
#define ZCHECK_BITS(value, bits) ::zcheck::checkBits((value), (bits), #value, __FILE__, __LINE__)
// Leaves the case when the check fails (for checks later steps depend on).
#define ZCHECK_OR_RETURN(...)         \
  do {                                \
    if (!ZCHECK(__VA_ARGS__)) return; \
  } while (0)

#endif
