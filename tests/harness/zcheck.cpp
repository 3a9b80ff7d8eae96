/*
 * Runs a table of plain test functions and reports to standard output. runTable picks cases by the
 * arguments and calls them; the checks inside end in pass or fail, which update counters shared by
 * the whole file. A failing check builds its message in a tText, prints it at once and returns
 * false, so the case can go on. runTable compares the failure count before and after a case to
 * judge it, and takes the exit code from the totals. Nothing resets the counters, so a second run
 * in one process adds to the first.
 */
#include "harness/zcheck.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zcheck {
namespace {

// Counts of the run; zero-initialised data, no constructor to run.
unsigned long gChecks;
unsigned long gFailures;
unsigned long gCaseFailures;
// Null outside a case; fail then prints "?" in place of the name.
const char* gCurrentCase;

// The system may accept only part of the bytes, so the loop resumes after what was written. On an
// error or a zero count the rest is dropped silently.
void writeBytes(const char* text, size_t size) {
#if defined(_WIN32)
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(out, text, static_cast<DWORD>(size), &written, nullptr) || written == 0) return;
    text += written;
    size -= written;
  }
#else
  while (size > 0) {
    ssize_t written = ::write(1, text, size);
    if (written <= 0) return;
    text += written;
    size -= static_cast<size_t>(written);
  }
#endif
}

// Arguments starting with '-' are not taken as names. With no names given every case is selected;
// otherwise a prefix is enough, so "fail." selects "fail.true".
bool selected(const char* name, int argc, char** argv) {
  bool any = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    any = true;
    if (startsWith(name, argv[i])) return true;
  }
  return !any;
}

}  // namespace

size_t length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

bool equal(const char* a, const char* b) {
  // Two nulls are equal, but null differs from an empty text.
  if (a == nullptr || b == nullptr) return a == b;
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

bool startsWith(const char* text, const char* start) {
  while (*start != '\0') {
    if (*text++ != *start++) return false;
  }
  return true;
}

bool endsWith(const char* text, const char* end) {
  size_t n = length(text), m = length(end);
  // The length test comes first, or text + n - m would point before the text: "t" against ".txt"
  // has 1 < 4.
  return n >= m && equal(text + n - m, end);
}

bool contains(const char* text, const char* part) {
  for (; *text != '\0'; ++text) {
    if (startsWith(text, part)) return true;
  }
  // Reached with an empty text too, which contains only the empty part.
  return *part == '\0';
}

uint64_t bitsOf(double value) {
  uint64_t bits;
  __builtin_memcpy(&bits, &value, sizeof bits);
  return bits;
}

tText& tText::add(const char* text) {
  return text != nullptr ? add(text, length(text)) : add("(null)");
}

tText& tText::add(const char* text, size_t n) {
  // One byte stays free for the terminator, so at most 1023 characters are kept.
  for (size_t i = 0; i < n && length_ + 1 < kCapacity; ++i) buffer_[length_++] = text[i];
  buffer_[length_] = '\0';
  return *this;
}

tText& tText::addChar(char c) { return add(&c, 1); }

// Digits come out lowest first and are then added in reverse: 5 in radix 2 with minDigits 8 gives
// 101, padded to 00000101. The radix must be at least 2. 72 places hold the 64 binary digits of
// the largest value.
tText& tText::addUnsigned(uint64_t value, unsigned radix, unsigned minDigits) {
  char digits[72];
  unsigned n = 0;
  do {
    unsigned d = static_cast<unsigned>(value % radix);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    value /= radix;
  } while (value != 0 && n < sizeof digits);
  while (n < minDigits && n < sizeof digits) digits[n++] = '0';
  while (n > 0) addChar(digits[--n]);
  return *this;
}

tText& tText::addSigned(int64_t value) {
  if (value < 0) {
    addChar('-');
    // Negated as unsigned, since the lowest int64_t has no positive counterpart.
    return addUnsigned(0 - static_cast<uint64_t>(value));
  }
  return addUnsigned(static_cast<uint64_t>(value));
}

tText& tText::addQuoted(const char* text) {
  if (text == nullptr) return add("null");
  addChar('"');
  for (; *text != '\0'; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      addChar(static_cast<char>(c));
    } else {
      add("\\x").addUnsigned(c, 16, 2);
    }
  }
  return addChar('"');
}

void write(const char* text) { writeBytes(text, length(text)); }

void writeLine(const tText& text) {
  writeBytes(text.c_str(), text.size());
  writeBytes("\n", 1);
}

bool pass() {
  ++gChecks;
  return true;
}

bool fail(const char* file, int line, const tText& message) {
  // Failures count as checks too, so the summary's check total includes them.
  ++gChecks;
  ++gFailures;
  tText t;
  t.add("FAIL ").add(gCurrentCase != nullptr ? gCurrentCase : "?").add(" at ");
  const char* base = file;
  for (const char* p = file; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  t.add(base).addChar(':').addSigned(line).add(": ").add(message.c_str());
  writeLine(t);
  return false;
}

bool checkTrue(bool value, const char* text, const char* file, int line) {
  if (value) return pass();
  tText t;
  t.add(text).add(" is false");
  return fail(file, line, t);
}

bool checkStrEq(const char* expected, const char* actual, const char* expectedText,
                const char* actualText, const char* file, int line) {
  if (equal(expected, actual)) return pass();
  tText t;
  t.add(actualText).add(" is ").addQuoted(actual).add(", expected ").add(expectedText);
  t.add(" = ").addQuoted(expected);
  return fail(file, line, t);
}

bool checkBits(double value, uint64_t bits, const char* text, const char* file, int line) {
  // Comparing bits tells 0.0 from -0.0 and lets a NaN match itself.
  if (bitsOf(value) == bits) return pass();
  tText t;
  t.add(text).add(" has the bits ").addHex(bitsOf(value)).add(", expected ").addHex(bits);
  return fail(file, line, t);
}

int runTable(const tCase* cases, size_t count, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (equal(argv[i], "--list")) {
      for (size_t c = 0; c < count; ++c) {
        tText t;
        writeLine(t.add(cases[c].name));
      }
      return 0;
    }
  }
  unsigned long ran = 0;
  for (size_t c = 0; c < count; ++c) {
    if (!selected(cases[c].name, argc, argv)) continue;
    ++ran;
    gCurrentCase = cases[c].name;
    unsigned long before = gFailures;
    cases[c].function();
    if (gFailures != before) ++gCaseFailures;
    tText t;
    t.add(gFailures != before ? "[FAILED] " : "[ok]     ").add(cases[c].name);
    writeLine(t);
  }
  gCurrentCase = nullptr;
  tText t;
  t.add("zcheck: ").addUnsigned(ran).add(ran == 1 ? " case, " : " cases, ").addUnsigned(gChecks);
  t.add(" checks, ").addUnsigned(gFailures).add(" failed");
  if (gCaseFailures != 0) t.add(" (in ").addUnsigned(gCaseFailures).add(" cases)");
  if (ran == 0) t.add("; no case matched");
  writeLine(t);
  // A run that matched no case fails, so a mistyped name cannot pass.
  return ran != 0 && gFailures == 0 ? 0 : 1;
}

}  // namespace zcheck
