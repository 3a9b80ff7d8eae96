// The harness checks itself: the "pass" cases must all pass, and every "fail" case must fail
// with the message that names its place and both values (tests/harness/CMakeLists.txt reads
// the output).
#include "harness/zcheck.h"

namespace {

void passChecks() {
  ZCHECK(1 + 1 == 2);
  ZCHECK_EQ(4294967295ul, 0xFFFFFFFFul);
  ZCHECK_EQ(-5, -5);
  ZCHECK_STREQ("abc", "abc");
  ZCHECK_STREQ(nullptr, nullptr);
  const char16_t wide[] = {'a', 0x100, 0};
  const char16_t same[] = {'a', 0x100, 0};
  ZCHECK_WSTREQ(wide, same);
  ZCHECK_BITS(0.5, 0x3FE0000000000000ull);
  ZCHECK(zcheck::startsWith("prefix.case", "prefix."));
  ZCHECK(zcheck::endsWith("name.txt", ".txt"));
  ZCHECK(!zcheck::endsWith("t", ".txt"));
  ZCHECK(zcheck::contains("a needle here", "needle"));
  ZCHECK(!zcheck::contains("a needle here", "pin"));
}

void passText() {
  zcheck::tText t;
  t.addSigned(-2147483647 - 1).addChar(' ').addUnsigned(18446744073709551615ull).addChar(' ');
  t.addHex(0xBEEF).addChar(' ').addUnsigned(5, 2, 8).addChar(' ').addQuoted("a\"\x01");
  ZCHECK_STREQ("-2147483648 18446744073709551615 0xBEEF 00000101 \"a\\x22\\x01\"", t.c_str());
  zcheck::tText w;
  const wchar_t wide[] = {'h', 'i', 0x20AC, 0};
  w.addQuotedWide(wide);
  ZCHECK_STREQ("\"hi\\u20AC\"", w.c_str());
}

void failTrue() { ZCHECK(2 < 1); }
void failEqual() { ZCHECK_EQ(4, 1 + 2); }
void failString() { ZCHECK_STREQ("expected", "actual"); }
void failWide() {
  const char16_t a[] = {'x', 0};
  const char16_t b[] = {'y', 0};
  ZCHECK_WSTREQ(a, b);
}
void failBits() { ZCHECK_BITS(1.0, 0); }
// A failed check does not end the case; ZCHECK_OR_RETURN does.
void failGoesOn() {
  ZCHECK(false);
  ZCHECK_OR_RETURN(false);
  ZCHECK_STREQ("never", "reached");
}

const zcheck::tCase kCases[] = {
    {"pass.checks", passChecks}, {"pass.text", passText},      {"fail.true", failTrue},
    {"fail.equal", failEqual},   {"fail.string", failString},  {"fail.wide", failWide},
    {"fail.bits", failBits},     {"fail.goes-on", failGoesOn},
};

}  // namespace

int main(int argc, char** argv) { return zcheck::run(kCases, argc, argv); }
