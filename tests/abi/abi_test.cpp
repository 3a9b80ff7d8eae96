// Every exported function and constructor of the library, called through the public headers
// at least once with a case whose answer is checked, in the harness that needs no C++ standard
// library, so that the same suite runs in every build: natively, with mingw (GNU C++ ABI) and
// for the Microsoft C++ ABI. The bus's operations are called by their vtable slot, which proves
// where each one sits in the ABI the suite was compiled for.
//
// Expects both counters fixed at 3,000,000,000 counts per second (the calibration component's
// ZORAKK_TSC_FREQUENCY and ZORAKK_TIMEBASE_FREQUENCY, set by tests/abi/CMakeLists.txt).
#include <zoraku/zoraku.h>

#include <brasku/trace.h>
#include <taviru/device.h>
#include <taviru/status.h>

#include "abi/library_text.h"
#include "bus/fake_device.h"
#include "harness/fixture.h"
#include "harness/zcheck.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace {

using zabi::sortNames;
using zabi::widened;

using namespace nZORAK100;

// ---- Conversions ------------------------------------------------------------------------------

void numericToText() {
  // The longest text written here is 64 binary digits with their terminator, 65 characters, so 80
  // leaves room for each call.
  char b[80];
  // The answer points at the terminator, so its distance from b is the length of the text: 10
  // digits here, 1 for the zero below.
  ZCHECK_EQ(b + 10, itoa(b, u32(4294967295u), 10));
  ZCHECK_STREQ("4294967295", b);
  ZCHECK_EQ(b + 1, itoa(b, u32(0), 10));
  ZCHECK_STREQ("0", b);
  ZCHECK_EQ(b + 20, itoa(b, u64(18446744073709551615ull), 10));
  ZCHECK_STREQ("18446744073709551615", b);
  // 2^63 in base 2 is a 1 followed by 63 zeros, which gives 64 digits.
  ZCHECK_EQ(b + 64, itoa(b, u64(0x8000000000000000ull), 2));
  ZCHECK_EQ('1', b[0]);
  // The width also cuts: only the lowest four digits of 0x12345 are kept, and the leading 1 is
  // dropped. A shorter number is filled with zeros on the left, as 255 is below.
  ZCHECK_EQ(b + 4, paditoa(b, 0x12345, 4, 16));
  ZCHECK_STREQ("2345", b);
  paditoa(b, 255, 4, 16);
  ZCHECK_STREQ("00FF", b);
  // A width of 0 leaves no digits to write, so the end is the start of the buffer.
  ZCHECK_EQ(b, paditoa(b, 255, 0, 16));
  xitoa(b, u32(5), 2);
  ZCHECK_STREQ("2#101", b);
  // The returned end counts the prefix too: two characters of 0x and two digits. Base 16 has this
  // prefix of its own, while the other bases tested write the base in decimal and a #.
  ZCHECK_EQ(b + 4, xitoa(b, u32(255), 16));
  ZCHECK_STREQ("0xFF", b);
  xitoa(b, u32(35), 36);
  ZCHECK_STREQ("36#Z", b);
  ZCHECK_EQ(b + 18, xitoa(b, u64(18446744073709551615ull), 16));
  ZCHECK_STREQ("0xFFFFFFFFFFFFFFFF", b);
  // 0x100000000 is 2^32, or 4 times 8^10, hence a 4 and ten zeros.
  xitoa(b, u64(0x100000000ull), 8);
  ZCHECK_STREQ("8#40000000000", b);
}

// One input for xatoul and the number it must give.
struct tReadCase {
  const char* text;
  u32 value;
};

void textToNumber() {
  const tReadCase cases[] = {{"  0x1A", 26}, {"0x", 0},         {"12abc", 12},
                             {"16#ff", 255}, {"2#1012", 5},     {"0x10#5", 16},
                             {"0X1F", 0},    {"4294967301", 5}, {"+5", 0}};
  for (const tReadCase& c : cases) {
    if (!ZCHECK_EQ(c.value, xatoul(c.text))) zcheck::write("  for the text above\n");
  }
  ZCHECK_EQ(i32(-15), xatol("-8#17"));
  ZCHECK_EQ(i32(-5), xatol("- 5"));
  ZCHECK_EQ(i32(-1), xatol("4294967295"));
  ZCHECK_EQ(i32(0), xatol("--5"));
  ZCHECK_EQ(18446744073709551615ull, uint64_t(xatou64("18446744073709551615")));
  ZCHECK_EQ(0ull, uint64_t(xatou64("18446744073709551616")));
  ZCHECK_EQ(0x123456789ABCDEFull, uint64_t(xatou64("0x123456789abcdef")));
  ZCHECK_EQ(1295ull, uint64_t(xatou64("36#zz")));
}

void stringHelpers() {
  char d[16];
  // The copy takes the end of the source, not its beginning: the last 3 of 6 characters. The
  // answer is the address of the terminator.
  ZCHECK_EQ(d + 3, xstrrncpy(d, "abcdef", 3));
  ZCHECK_STREQ("def", d);
  // The fill makes visible how far the next copy writes.
  for (char& c : d) c = 'z';
  ZCHECK_EQ(d + 4, xstrrncpy(d, "ab", 4));
  ZCHECK_STREQ("ab", d);
  // A source shorter than the count is padded with zeros. With count 4, the indexes 0 to 4 are
  // written, terminator included, and index 5 keeps its fill; the destination therefore needs
  // count + 1 characters.
  ZCHECK(d[2] == 0 && d[3] == 0 && d[4] == 0 && d[5] == 'z');
  ZCHECK_EQ(d, xstrrncpy(d, "abc", 0));
  ZCHECK_EQ(0, d[0]);
  const char* text = "aab";
  // The search must start again one character on after the partial match at index 0, where "aa"
  // differs from "ab". The namespace is spelled out to keep the call apart from the C library's
  // strstr.
  ZCHECK_EQ(text + 1, static_cast<const char*>(nZORAK100::strstr(text, "ab")));
  ZCHECK_EQ(text, static_cast<const char*>(nZORAK100::strstr(text, "")));
  ZCHECK(nZORAK100::strstr(text, "abc") == nullptr);
  ZCHECK_EQ(i32(-8), xpow(-2, 3));
  ZCHECK_EQ(i32(1), xpow(0, 0));
  // 2^31 wraps to the smallest i32. It is written as a difference because the literal 2147483648
  // does not fit an int. One power further, all 32 bits are shifted out and 0 is left.
  ZCHECK_EQ(i32(-2147483647 - 1), xpow(2, 31));
  ZCHECK_EQ(i32(0), xpow(2, 32));
  ZCHECK_EQ(i32(1), xpow(2, -1));
  ZCHECK_EQ(i32(0), xpow(1, -2));
}

// ---- Limits and classification -------------------------------------------------------------

void limitsAndClassification() {
  ZCHECK_BITS((numeric_limits<double>::min)(), 0x0010000000000000ull);
  ZCHECK_BITS((numeric_limits<double>::max)(), 0x7FEFFFFFFFFFFFFFull);
  ZCHECK_BITS(numeric_limits<double>::epsilon(), 0x3CB0000000000000ull);
  ZCHECK_BITS(numeric_limits<double>::round_error(), 0x3FE0000000000000ull);
  ZCHECK_BITS(numeric_limits<double>::denorm_min(), 0x0000000000000001ull);
  ZCHECK_BITS(numeric_limits<double>::infinity(), 0x7FF0000000000000ull);
  ZCHECK_BITS(numeric_limits<double>::quiet_NaN(), 0x7FF8000000000000ull);
  // 32-bit x86 returns doubles in the x87 register, which may quiet a signalling NaN on the
  // way (docs/numeric.md): the NaN itself is what every target keeps.
  ZCHECK((zcheck::bitsOf(numeric_limits<double>::signaling_NaN()) & 0x7FF0000000000000ull) ==
         0x7FF0000000000000ull);
  ZCHECK((zcheck::bitsOf(numeric_limits<double>::signaling_NaN()) & 0x000FFFFFFFFFFFFFull) != 0);
  ZCHECK_EQ(18446744073709551615ull, uint64_t((numeric_limits<u64>::max)()));
  const u64 zeros[] = {(numeric_limits<u64>::min)(),        numeric_limits<u64>::epsilon(),
                       numeric_limits<u64>::round_error(),  numeric_limits<u64>::denorm_min(),
                       numeric_limits<u64>::infinity(),     numeric_limits<u64>::quiet_NaN(),
                       numeric_limits<u64>::signaling_NaN()};
  for (u64 zero : zeros) ZCHECK_EQ(0ull, uint64_t(zero));

  const double inf = numeric_limits<double>::infinity();
  const double nan = numeric_limits<double>::quiet_NaN();
  ZCHECK_EQ(1, isInf(inf));
  ZCHECK_EQ(1, isInf(-inf));
  ZCHECK_EQ(1, isInf(nan));
  ZCHECK_EQ(0, isInf((numeric_limits<double>::max)()));
  ZCHECK_EQ(1, (nZORAK100::isinf)(inf));
  ZCHECK_EQ(0, (nZORAK100::isinf)(0.0));
  ZCHECK(isNan(nan) != 0);
  ZCHECK_EQ(0, isNan(inf));
  ZCHECK((nZORAK100::isnan)(nan) != 0);
  ZCHECK_EQ(0, (nZORAK100::isnan)(0.0));
  ZCHECK_BITS(nF64E::f64e::kEpsilon, 0x3E7AD7F29ABCAF48ull);
}

// ---- Random sequence -----------------------------------------------------------------------

void randomSequence() {
  // The first five values of the sequence started from seed 1.
  const u32 seedOne[] = {41, 18467, 6334, 26500, 19169};
  ZCHECK_EQ(u32(32767), u32(tRandom::MAX_RAND));
  tRandom first;  // seed 1
  for (u32 value : seedOne) ZCHECK_EQ(value, first());
  tRandom copy(first);  // restarts the shared sequence from the copied seed
  ZCHECK_EQ(seedOne[0], copy());
  // There is one sequence for all objects: copy has just taken the first value after the restart,
  // so first continues with the second value and not with its own sixth.
  ZCHECK_EQ(seedOne[1], first());
  tRandom seeded(u32(12345));
  // The two declarators are evaluated in order, so a is the first value after seeding and b the
  // second; the checks after setSeed rely on that.
  u32 a = seeded(), b = seeded();
  seeded.setSeed(12345);
  ZCHECK_EQ(a, seeded());
  ZCHECK_EQ(b, seeded());
  // Assignment restarts the sequence as copying does. It was last running from 12345, and the seed
  // 1 held by first brings back 41.
  copy = first;
  ZCHECK_EQ(seedOne[0], copy());
  // Going through a pointer keeps the self-assignment below from being plain to the compiler,
  // which may warn about it.
  tRandom* heap = &seeded;
  *heap = *heap;  // self-assignment re-seeds with its own seed
  ZCHECK_EQ(a, seeded());
  for (int i = 0; i < 200; ++i) ZCHECK(seeded() <= tRandom::MAX_RAND);
}

// ---- Version check and its trace -----------------------------------------------------------

struct tTraceLog {
  // Counts past the eight records that are kept, so that too many calls show up in the count.
  int calls;
  char operations[8][24];
  u32 lines[8];
  u32 numbers[8];
  char text[256];
};

// The capture hook: context is the tTraceLog that was given to braskSetCapture, and it must stay
// alive until the capture is taken off.
void onTrace(const nBRASK100::tTraceCall& call, void* context) {
  tTraceLog& log = *static_cast<tTraceLog*>(context);
  if (log.calls < 8) {
    zcheck::tText op;
    op.add(call.operation);
    // The bound includes i == op.size() so that the terminator is copied too. A name of up to 23
    // characters fits its 24-byte record.
    for (size_t i = 0; i <= op.size() && i < 24; ++i) log.operations[log.calls][i] = op.c_str()[i];
    log.lines[log.calls] = call.line;
    log.numbers[log.calls] = call.number;
    // Only putf has its text read and kept; a later putf replaces the text of an earlier one.
    if (zcheck::equal(call.operation, "putf")) {
      size_t i = 0;
      // i + 1 keeps the last byte of text free for the terminator, cutting longer messages at 255
      // characters.
      for (; call.text[i] != '\0' && i + 1 < sizeof log.text; ++i) log.text[i] = call.text[i];
      log.text[i] = '\0';
    }
  }
  ++log.calls;
}

void versionCheck() {
  tStatus status = -1;
  ZCHECK_EQ(u32(0x0230C000), u32(getCurrentVersion(status)));
  ZCHECK_EQ(u32(0x01004404), u32(getOldestCompatibleVersion(status)));
  ZCHECK_EQ(-1, status);

  tTraceLog log = {};
  nBRASK100::braskSetCapture(onTrace, &log);
  status = 0;
  compareVersion(tKWVersion(0x0230C000), tKWVersion(0x01004404), status, "abi");
  ZCHECK_EQ(0, status);
  ZCHECK_EQ(0, log.calls);
  status = 5;
  compareVersion(tKWVersion(0x03000000), tKWVersion(0x0230C001), status, nullptr);
  ZCHECK_EQ(kStatusVersionTooOld, status);
  status = 0;
  compareVersion(tKWVersion(0x01000000), tKWVersion(0x02000000), status, nullptr);
  ZCHECK_EQ(kStatusVersionRangeInvalid, status);
  log = tTraceLog();
  status = 0;
  compareVersion(tKWVersion(0x01004403), tKWVersion(0x01000000), status, "abi");
  nBRASK100::braskSetCapture(nullptr, nullptr);
  ZCHECK_EQ(kStatusVersionTooNew, status);
  const char* expected[] = {"evalCheck",   "notificationAction", "continuationAction",
                            "getInstance", "putPrefix",          "putf",
                            "endl"};
  ZCHECK_EQ(7, log.calls);
  for (int i = 0; i < 7 && i < log.calls; ++i) ZCHECK_STREQ(expected[i], log.operations[i]);
  ZCHECK_EQ(u32(119), log.lines[0]);
  ZCHECK_EQ(u32(105), log.numbers[4]);
  ZCHECK(zcheck::startsWith(
      log.text, "version check failed with status = -50253. Component 'abi' desires the range "));
  ZCHECK(zcheck::endsWith(log.text, " however the installed range is 1.0.0a1028 - 2.3.0f0"));
}

// ---- Directories and timeout from the registry ---------------------------------------------

const char kInstaller[] = "SOFTWARE\\Corvane\\Common\\Installer";
const char kQuellix[] = "SOFTWARE\\Corvane\\Quellix\\CurrentVersion";
// Differs from kQuellix only in the case of its first word; the timeout is stored under this
// spelling.
const char kTimeoutKey[] = "Software\\Corvane\\Quellix\\CurrentVersion";

template <class S>
bool sameText(const S& s, const char* text) {
  size_t i = 0;
  for (; text[i] != '\0'; ++i) {
    if (i >= s.size() || u32(s.c_str()[i]) != u32(static_cast<unsigned char>(text[i])))
      return false;
  }
  return i == s.size();
}

void directoriesAndTimeout() {
  zcheck::tScratch scratch("zoraku-abi-config");
  ZCHECK_OR_RETURN(scratch.ok());
  // Built on the scratch directory, so it is declared after it and destroyed before it.
  zcheck::tConfiguration configuration(scratch);
  ZCHECK(configuration.setText(kInstaller, "ORVDIR", "C:\\Orv\\Main"));
  ZCHECK(configuration.setText(kInstaller, "ORVSHAREDDIR", "C:\\Orv\\Shared"));
  ZCHECK(configuration.setText(kQuellix, "Path", "C:\\Quellix"));
  ZCHECK(configuration.setNumber(kTimeoutKey, "NetworkConfigTimeout", 4321));

  char buffer[64];
  // The answer counts the terminator: 11 characters and 1. The last argument may be 0 or a
  // positive warning, as 5 below; with -1 the call is refused and answers 0.
  ZCHECK_EQ(u32(12), copyOrvDirName(sizeof buffer, buffer, 0));
  ZCHECK_STREQ("C:\\Orv\\Main", buffer);
  ZCHECK_EQ(u32(14), copyOrvSharedDirName(sizeof buffer, buffer, 5));
  ZCHECK_STREQ("C:\\Orv\\Shared", buffer);
  ZCHECK_EQ(u32(11), copyQuellixDirName(sizeof buffer, buffer, 0));
  ZCHECK_STREQ("C:\\Quellix", buffer);
  ZCHECK_EQ(u32(0), copyQuellixDirName(sizeof buffer, buffer, -1));
  ZCHECK_EQ(u32(12), copyOrvDirName(4, buffer, 0));  // too small: the size needed

  // A warning that each successful call up to the check for 7 must leave in place.
  tStatus status = 7;
  // The directory is appended: the text already in the string stays in front of it.
  tString narrow("dir=");
  getOrvDirectoryName(narrow, status);
  ZCHECK_STREQ("dir=C:\\Orv\\Main", narrow.c_str());
  tString shared, quellix, quellix32;
  getOrvSharedDirectoryName(shared, status);
  getQuellixDirectoryName(quellix, status);
  getQuellix32DirectoryName(quellix32, status);
  ZCHECK_STREQ("C:\\Orv\\Shared", shared.c_str());
  ZCHECK_STREQ("C:\\Quellix", quellix.c_str());
  ZCHECK_STREQ("C:\\Quellix", quellix32.c_str());
  tWString wide[5];
  getOrvDirectoryName(wide[0], status);
  getOrvSharedDirectoryName(wide[1], status);
  // The names with 32 in them must give the same directories as the plain ones.
  getOrvShared32DirectoryName(wide[2], status);
  getQuellixDirectoryName(wide[3], status);
  getQuellix32DirectoryName(wide[4], status);
  ZCHECK_EQ(7, status);
  ZCHECK(sameText(wide[0], "C:\\Orv\\Main"));
  ZCHECK(sameText(wide[1], "C:\\Orv\\Shared"));
  ZCHECK(sameText(wide[2], "C:\\Orv\\Shared"));
  ZCHECK(sameText(wide[3], "C:\\Quellix"));
  ZCHECK(sameText(wide[4], "C:\\Quellix"));
  ZCHECK_EQ(u32(4321), getNetworkConfigTimeoutMilliseconds());
  // The argument is a fallback and not an override: a stored value wins over it. After the clear
  // below, 17 is used, or 3000 when no argument is given.
  ZCHECK_EQ(u32(4321), getNetworkConfigTimeoutMilliseconds(17));

  configuration.clear();
  ZCHECK_EQ(u32(3000), getNetworkConfigTimeoutMilliseconds());
  ZCHECK_EQ(u32(17), getNetworkConfigTimeoutMilliseconds(17));
  // A failed lookup must leave the caller's string as it was, while the warning 7 is replaced by
  // the error.
  tString missing("kept");
  status = 7;
  getOrvDirectoryName(missing, status);
  ZCHECK_EQ(kStatusNotFound, status);
  ZCHECK_STREQ("kept", missing.c_str());
}

// ---- Platform identification ---------------------------------------------------------------

// What the host is, found without the library: the width of this process and, on Windows,
// the Wine prefix the run chose (a 64-bit system in the 64-bit prefix), or the kernel's
// release. Only a 32-bit process on a 64-bit system is a WoW64 one; a 64-bit process answers
// the version like a 32-bit one on a 32-bit system.
tPlatform expectedPlatform() {
#if defined(_WIN32)
  zcheck::tText arch;
  bool system64 =
      zcheck::getEnvironment("ZORAKU_WINE_ARCH", arch) && zcheck::equal(arch.c_str(), "win64");
  if (sizeof(void*) == 4 && system64) return kPlatformWow64;
  return kPlatformWindowsVistaOrLater;  // Wine's default system
#else
  struct utsname name;
  if (uname(&name) != 0) return kPlatformOlderWindows;
  if (sizeof(void*) == 4 && zcheck::equal(name.machine, "x86_64")) return kPlatformWow64;
  u32 major = xatoul(name.release);
  const char* dot = name.release;
  while (*dot != '\0' && *dot != '.') ++dot;
  u32 minor = *dot == '.' ? xatoul(dot + 1) : 0;
  if (major >= 6) return kPlatformWindowsVistaOrLater;
  if (major == 5 && minor >= 1) return kPlatformWindowsXP;
  return kPlatformOlderWindows;
#endif
}

void platformIdentification() {
  ZCHECK_EQ(expectedPlatform(), tPlatformInfo::getPlatform());
#if defined(_WIN32)
  // The system's own answer agrees with what the test took the process for.
  BOOL wow64 = FALSE;
  ZCHECK(IsWow64Process(GetCurrentProcess(), &wow64));
  ZCHECK_EQ(expectedPlatform() == kPlatformWow64, wow64 != FALSE);
#endif
}

// ---- Listing, path queries and tree removal over a scratch tree ----------------------------

void filesystemOverScratchTree() {
  zcheck::tScratch scratch("zoraku-abi-tree");
  ZCHECK_OR_RETURN(scratch.ok());
  // && runs from left to right, so each directory exists before anything is put in it, and the
  // first failure ends the test.
  ZCHECK_OR_RETURN(scratch.makeDir("tree") && scratch.makeDir("tree/sub") &&
                   scratch.makeFile("tree/a.txt") && scratch.makeFile("tree/b.txt") &&
                   scratch.makeFile("tree/c.log") && scratch.makeFile("tree/sub/d.txt"));
  zcheck::tText p;
  const tString tree(scratch.join("tree", p));

  tStatus status = 0;
  tVector<tString> names;
  // The last argument 1 asks for bare names; the 0 further down gives whole paths.
  getFilenamesInDirectory(tree, tString("*.txt"), names, status, 1);
  ZCHECK_EQ(0, status);
  // The order in which a directory is listed is not fixed, so names are sorted before they are
  // compared by index.
  sortNames(names);
  // Returns on a wrong count, because the indexing below would run past the end. Two names also
  // show that the search does not descend: d.txt in tree/sub matches the pattern but is not
  // listed.
  ZCHECK_OR_RETURN(ZCHECK_EQ(size_t(2), names.size()));
  ZCHECK_STREQ("a.txt", names[0].c_str());
  ZCHECK_STREQ("b.txt", names[1].c_str());
  tVector<tString> paths;
  getFilenamesInDirectory(tree, tString("c.log"), paths, status, 0);
  ZCHECK_OR_RETURN(ZCHECK_EQ(size_t(1), paths.size()));
  ZCHECK_STREQ(scratch.join("tree/c.log", p), paths[0].c_str());
  tVector<tWString> wideNames;
  getFilenamesInDirectory(widened(tree.c_str()), widened("*.txt"), wideNames, status, 1);
  sortNames(wideNames);
  ZCHECK_OR_RETURN(ZCHECK_EQ(size_t(2), wideNames.size()));
  ZCHECK(sameText(wideNames[1], "b.txt"));
  ZCHECK_EQ(0, status);
  getFilenamesInDirectory(tString("1digit"), tString("*"), names, status, 1);
  ZCHECK_EQ(kStatusInvalidPath, status);

  const tString file(scratch.join("tree/a.txt", p));
  const tString missingPath(scratch.join("tree/none", p));
  ZCHECK_EQ(u32(1), pathExists(file));
  ZCHECK_EQ(u32(1), pathExists(widened(file.c_str())));
  ZCHECK_EQ(u32(0), pathExists(missingPath));
  ZCHECK_EQ(u32(0), pathExists(widened(missingPath.c_str())));
  status = 0;
  ZCHECK_EQ(u32(1), isDirectory(tree, status));
  ZCHECK_EQ(u32(0), isDirectory(file, status));
  ZCHECK_EQ(0, status);
  // For a missing path the answer is 0, as for a plain file; only the status tells them apart.
  ZCHECK_EQ(u32(0), isDirectory(missingPath, status));
  ZCHECK_EQ(kStatusNotFound, status);
  ZCHECK_EQ(u32(0), isSymlink(file));
  ZCHECK_EQ(u32(0), isSymlink(tree));

  status = 0;
  const tString made(scratch.join("tree/made", p));
  ZCHECK_EQ(u32(1), createDirectory(made, status));
  // An existing directory is no error: the answer 1 means that this call made it, and 0 leaves the
  // status alone.
  ZCHECK_EQ(u32(0), createDirectory(made, status));
  ZCHECK_EQ(0, status);
  ZCHECK(scratch.exists("tree/made"));
  // Parents are not created, so a missing one is a failure.
  ZCHECK_EQ(u32(0), createDirectory(tString(scratch.join("none/made", p)), status));
  ZCHECK_EQ(kStatusFileOperationFailed, status);

  status = 0;
  ZCHECK_EQ(u32(1), removeFileOrDirectory(file, status));
  ZCHECK(!scratch.exists("tree/a.txt"));
  ZCHECK_EQ(u32(0), removeFileOrDirectory(file, status));
  ZCHECK_EQ(u32(0), removeFileOrDirectory(tree, status));  // not empty
  ZCHECK_EQ(kStatusFileOperationFailed, status);
  status = 0;
  // Unlike the call above, this takes the contents along: the two files left, sub with its file,
  // and made.
  ZCHECK_EQ(u32(1), removeDirectoryTree(tree, status));
  ZCHECK_EQ(0, status);
  ZCHECK(!scratch.exists("tree"));
  // A tree that is already gone answers 0 without an error, so removal can be repeated.
  ZCHECK_EQ(u32(0), removeDirectoryTree(tree, status));
  ZCHECK_EQ(0, status);
}

// ---- Counters, the plain reading functions, the timer --------------------------------------

void counterConversions() {
  const tCPUCycleCounter* normal = getCPUCycleCounter();
  const tCPUCycleCounter* safer = getSaferCPUCycleCounter();
  ZCHECK_OR_RETURN(normal != nullptr && safer != nullptr);
  ZCHECK_EQ(normal, gCPUCycleCounter);
  ZCHECK(normal != safer);
  ZCHECK_EQ(0, normal->getCalibrationStatus());
  ZCHECK_EQ(3000000000ull, uint64_t(normal->getFrequency()));
  ZCHECK_EQ(3000000000ull, uint64_t(safer->getFrequency()));
  ZCHECK_EQ(u32(0), normal->isPreciseTimebase());
  ZCHECK_EQ(u32(1), safer->isPreciseTimebase());
  const tCPUCycleCounter* counters[] = {normal, safer};
  for (const tCPUCycleCounter* c : counters) {
    ZCHECK_EQ(u32(90000000), c->convertToCycles(u32(30), kTimerTimeUnitMilliseconds));
    ZCHECK_EQ(u32(6), c->convertToCycles(u32(1500), kTimerTimeUnitPicoseconds));
    ZCHECK_EQ(u32(4227196224u), c->convertToCycles(u32(9999), kTimerTimeUnitMilliseconds));
    ZCHECK_EQ(29997000000ull, uint64_t(c->convertToCycles(u64(9999), kTimerTimeUnitMilliseconds)));
    ZCHECK_EQ(u32(3), c->convertFromCycles(u32(7), kTimerTimeUnitNanoseconds));
    ZCHECK_EQ(u32(3000), c->convertFromCycles(u32(7), kTimerTimeUnitPicoseconds));
    ZCHECK_EQ(u32(1), c->convertFromCycles(u32(5), kTimerTimeUnitMinutes));
    ZCHECK_EQ(2500ull,
              uint64_t(c->convertFromCycles(u64(7500000000ull), kTimerTimeUnitMilliseconds)));
    ZCHECK_EQ(1432ull,
              uint64_t(c->convertFromCycles(u64(4294967296ull), kTimerTimeUnitMilliseconds)));
  }
}

void plainReadingFunctions() {
  // The coarsest unit is read first, since the comparisons below need each reading to be no later
  // than the finer one after it.
  uint64_t ms = readCPUCounterValue_u64_ms();
  uint64_t us = readCPUCounterValue_u64_us();
  uint64_t ns = readCPUCounterValue_u64_ns();
  uint64_t later = readCPUCounterValue_u64_ns();
  // One counter read in turn, each rounded up: every reading covers the one before it.
  ZCHECK(ms != 0 && us != 0 && ns != 0);
  // Adding 999 rounds the division up as the reading itself does. At 1,200,000 ns the readings are
  // 2 ms and 1200 us: (1200 + 999) / 1000 is 2, where plain division would give 1 and fail.
  ZCHECK(ms <= (us + 999) / 1000);
  ZCHECK(us <= (ns + 999) / 1000);
  ZCHECK(ns <= later);
}

void timer() {
  tStatus status = 0;
  tTimerTimeoutSpinPrecise stopped(&status);
  ZCHECK_EQ(u32(0), stopped.getElapsedTime(&status));
  stopped.stop(&status);
  ZCHECK_EQ(kStatusInvalidState, status);

  status = 0;
  tTimerTimeoutSpinPrecise refused(31, kTimerTimeUnitMilliseconds, 1, &status);
  ZCHECK_EQ(kStatusInvalidParameter, status);
  status = 0;
  refused.stop(&status);
  ZCHECK_EQ(kStatusInvalidState, status);  // the refused timeout prevented the start

  status = 0;
  tTimerTimeoutSpinPrecise counted(90000000u, 0, &status);
  ZCHECK_EQ(0, status);
  counted.setTimeout(90000001u, &status);
  ZCHECK_EQ(kStatusInvalidParameter, status);
  status = 0;
  counted.setTimeout(1, kTimerTimeUnitSeconds, &status);
  ZCHECK_EQ(kStatusInvalidParameter, status);

  status = 0;
  tTimerTimeoutSpinPrecise running(1u, kTimerTimeUnitNanoseconds, 1, &status);
  ZCHECK_EQ(0, status);
  running.start(&status);
  ZCHECK_EQ(kStatusInvalidState, status);
  status = 0;
  running.setTimeout(1u, &status);
  ZCHECK_EQ(kStatusInvalidState, status);
  status = 0;
  u32 elapsed = 0;
  for (long spins = 0; spins < 100000000L && (elapsed = running.getElapsedTime(&status)) < 3;) {
    ++spins;
  }
  ZCHECK(elapsed >= 3);
  ZCHECK_EQ(u32(1), running.isTimeoutElapsed());
  running.stop(&status);
  ZCHECK_EQ(0, status);
  u32 total = running.getElapsedTime(&status);
  ZCHECK(total >= elapsed);
  ZCHECK_EQ(total, running.getElapsedTime(&status));  // stopped: it stays
  running.setTimeout(3000000u, &status);              // 1 ms in counts
  ZCHECK_EQ(0, status);
  running.start(nullptr);
  running.stop(nullptr);
  ZCHECK(running.getElapsedTime(nullptr) >= total);
}

// ---- The memory-mapped bus, by vtable slot -------------------------------------------------

// How the ABI the suite is compiled for lays the vtable out and passes objects:
//   Microsoft: one slot for the destructor (the scalar deleting destructor, which takes a
//   flags word), members __thiscall, class values returned through a hidden pointer after
//   `this` (the callee answers that pointer);
//   GNU: two destructor slots (complete, deleting); on 32-bit Windows members are __thiscall
//   too; class values of this size come back as the C ABI returns them.
#if defined(_WIN32) && !defined(__MINGW32__)
#define ZABI_MICROSOFT 1
#endif
#if defined(_WIN32) && defined(__i386__)
#define ZABI_MEMBER __attribute__((thiscall))
#else
#define ZABI_MEMBER
#endif

#if defined(ZABI_MICROSOFT)
const int kDestructorSlots = 1;
#else
const int kDestructorSlots = 2;
#endif

// The slot of operation n (1 to 41) of the table.
int slotOf(int operation) {
  return operation <= 39 ? operation - 1 : operation - 2 + kDestructorSlots;
}

// Reads the table's address from the object's first word. F must be the exact type of the
// operation, since the cast hides any mismatch. Operation 40 lands at index 39 with one destructor
// slot and at 40 with two.
template <class F>
F slot(iBus* bus, int operation) {
  void* const* vtable = *reinterpret_cast<void* const* const*>(bus);
  return reinterpret_cast<F>(vtable[slotOf(operation)]);
}

// Calls an operation that returns a class value (tBusType or u64).
template <class R, class... A>
R callValue(iBus* bus, int operation, A... args) {
#if defined(ZABI_MICROSOFT)
  // The storage for the answer belongs to the caller, and its address goes in as the second
  // argument, ahead of the operation's own.
  R result;
  typedef R*(ZABI_MEMBER * tSlot)(iBus*, R*, A...);
  R* answered = slot<tSlot>(bus, operation)(bus, &result, args...);
  ZCHECK_EQ(static_cast<const void*>(&result), static_cast<const void*>(answered));
  return result;
#else
  typedef R(ZABI_MEMBER * tSlot)(iBus*, A...);
  return slot<tSlot>(bus, operation)(bus, args...);
#endif
}

// For operations that answer nothing, a pointer or a built-in integer. Callers spell out the
// argument types, so that a literal such as 0x11 is passed as the uint8_t the slot takes and not
// as an int.
template <class R, class... A>
R call(iBus* bus, int operation, A... args) {
  typedef R(ZABI_MEMBER * tSlot)(iBus*, A...);
  return slot<tSlot>(bus, operation)(bus, args...);
}

// The bus must come from new, and its pointer must not be used afterwards.
void destroyBySlot(iBus* bus) {
#if defined(ZABI_MICROSOFT)
  typedef void*(ZABI_MEMBER * tDestructor)(iBus*, unsigned int);
  slot<tDestructor>(bus, 39)(bus, 1);  // flag 1: free the storage too
#else
  typedef void(ZABI_MEMBER * tDestructor)(iBus*);
  void* const* vtable = *reinterpret_cast<void* const* const*>(bus);
  // slotOf(39) is the complete destructor, which would leave the storage allocated; the deleting
  // one sits right after it.
  reinterpret_cast<tDestructor>(vtable[slotOf(39) + 1])(bus);  // the deleting destructor
#endif
}

const u32 kDeviceId = 0x00AB1001;

void busBySlot() {
  alignas(8) unsigned char window1[64] = {};
  alignas(8) unsigned char window2[64] = {};
  ztest::tCountingBus deviceBus;
  deviceBus.configuration = 0xC0FFEE01;
  deviceBus.physicalAddress = 0x123456789Aull;
  deviceBus.nativeHandle = &deviceBus;
  ztest::tFakeDevice device;
  device.bus = &deviceBus;
  ztest::tRegisteredDevice registration(kDeviceId, &device);

  tStatus status = 0;
  iBus* bus = new tMemMappedBus(kDeviceId, window1, 64, window2, 64, nullptr, 0, nullptr, 0,
                                nullptr, 0, nullptr, 0, &status);
  ZCHECK_OR_RETURN(bus != nullptr);
  ZCHECK_EQ(0, status);
  ZCHECK_EQ(1, device.acquireCalls);

  // 1: the kind, a class value.
  ZCHECK_EQ(u32(0), callValue<tBusType>(bus, 1).getValue());
  // 2, 8 to 12: nothing happens, nothing is passed on, the status stays.
  status = 7;
  call<void, tStatus*>(bus, 2, &status);
  for (int op = 8; op <= 12; ++op) call<void, u32, tStatus*>(bus, op, 1, &status);
  call<void, u32, u32, u32, const void*, u32, u32, tStatus*>(bus, 13, 3, 1, 0, window1, 1, 1,
                                                             &status);
  ZCHECK_EQ(7, status);
  ZCHECK_EQ(0, deviceBus.totalCalls());
  // 3 to 7 are passed on to the device's own bus, arguments and answers as they are.
  ZCHECK_EQ(u32(0xC0FFEE01), (call<u32, u32, tStatus*>(bus, 3, 0x40, &status)));
  ZCHECK_EQ(1, deviceBus.calls[3]);
  ZCHECK_EQ(u32(0x40), deviceBus.argOffset);
  ZCHECK_EQ(&status, deviceBus.argStatus);
  ZCHECK_EQ(0x123456789Aull,
            uint64_t(callValue<u64, u32, u32, u32, tStatus*>(bus, 4, 3, 2, 8, &status)));
  ZCHECK(deviceBus.calls[4] == 1 && deviceBus.argKind == 3 && deviceBus.argIndex == 2 &&
         deviceBus.argOffset == 8);
  call<void, u32, u32, tStatus*>(bus, 5, 0x44, 0xABCD, &status);
  ZCHECK(deviceBus.calls[5] == 1 && deviceBus.argOffset == 0x44 && deviceBus.argValue == 0xABCD);
  ZCHECK_EQ(static_cast<void*>(&deviceBus), (call<void*, tStatus*>(bus, 6, &status)));
  call<void, tStatus*>(bus, 7, &status);
  ZCHECK_EQ(1, deviceBus.calls[7]);
  ZCHECK_EQ(5, deviceBus.totalCalls());

  // 31: window translation.
  void* w1 = call<void*, u32, u32, u32, tStatus*>(bus, 31, 3, 1, 8, &status);
  ZCHECK_EQ(static_cast<void*>(window1 + 8), w1);
  ZCHECK_EQ(static_cast<void*>(window2 + 4),
            (call<void*, u32, u32, u32, tStatus*>(bus, 31, 0, 9, 4, &status)));
  ZCHECK_EQ(7, status);
  ZCHECK(call<void*, u32, u32, u32, tStatus*>(bus, 31, 1, 1, 0, &status) == nullptr);
  ZCHECK_EQ(kStatusUnsupported, status);
  status = 0;
  ZCHECK(call<void*, u32, u32, u32, tStatus*>(bus, 31, 3, 3, 0, &status) == nullptr);
  ZCHECK_EQ(kStatusInvalidParameter, status);
  status = 0;

  // 14 to 20: the window forms write nothing, the address forms store.
  call<void, u32, u32, u32, uint8_t, tStatus*>(bus, 14, 3, 1, 0, 0x11, &status);
  call<void, u32, u32, u32, uint16_t, tStatus*>(bus, 16, 3, 1, 0, 0x2222, &status);
  call<void, u32, u32, u32, u32, tStatus*>(bus, 18, 3, 1, 0, 0x33333333, &status);
  call<void, u32, u32, u32, u64, tStatus*>(bus, 20, 3, 1, 0, u64(0x4444444444444444ull), &status);
  bool untouched = true;
  for (unsigned char byte : window1) untouched = untouched && byte == 0;
  ZCHECK(untouched);
  tStatus negative = -1;
  call<void, void*, u32, uint8_t, tStatus*>(bus, 15, w1, 0, 0xA1, &negative);
  call<void, void*, u32, uint16_t, tStatus*>(bus, 17, w1, 2, 0xB2C3, nullptr);
  call<void, void*, u32, u32, tStatus*>(bus, 19, w1, 4, 0xD4E5F607u, &status);
  ZCHECK_EQ(-1, negative);
  ZCHECK(window1[8] == 0xA1 && window1[10] == 0xC3 && window1[11] == 0xB2);
  ZCHECK(window1[12] == 0x07 && window1[13] == 0xF6 && window1[14] == 0xE5 && window1[15] == 0xD4);

  // 21 to 28: the window forms answer all bits set, the address forms read.
  ZCHECK_EQ(0xFF, int(call<uint8_t, u32, u32, u32, tStatus*>(bus, 21, 3, 1, 0, &status)));
  ZCHECK_EQ(0xA1, int(call<uint8_t, void*, u32, tStatus*>(bus, 22, w1, 0, &status)));
  ZCHECK_EQ(0xFFFF, int(call<uint16_t, u32, u32, u32, tStatus*>(bus, 23, 3, 1, 0, &status)));
  ZCHECK_EQ(0xB2C3, int(call<uint16_t, void*, u32, tStatus*>(bus, 24, w1, 2, &status)));
  ZCHECK_EQ(u32(0xFFFFFFFF),
            (call<u32, u32, u32, u32, u32, tStatus*>(bus, 25, 3, 1, 0, 0, &status)));
  ZCHECK_EQ(u32(0xFFFFFFFF), (call<u32, u32, u32, u32, tStatus*>(bus, 26, 3, 1, 0, &status)));
  ZCHECK_EQ(u32(0xD4E5F607u), (call<u32, void*, u32, tStatus*>(bus, 27, w1, 4, &status)));
  ZCHECK_EQ(0xFFFFFFFFFFFFFFFFull,
            uint64_t(callValue<u64, u32, u32, u32, tStatus*>(bus, 28, 3, 1, 0, &status)));
  ZCHECK_EQ(0, status);

  // 29, 30, 32 to 38: each answers 0.
  u64 busAddress = 0;
  ZCHECK_EQ(u32(0), (call<u32, tStatus*>(bus, 29, &status)));
  ZCHECK((call<void*, u32, u32, u32, u64*, tStatus*>(bus, 30, 64, 8, 0, &busAddress, &status)) ==
         nullptr);
  ZCHECK_EQ(u32(0), (call<u32, u32, u32, u32, void*, u32, u32, tStatus*>(bus, 32, 3, 1, 0, window2,
                                                                         1, 1, &status)));
  ZCHECK_EQ(u32(0), (call<u32, u32, void*, void*, u32, tStatus*>(bus, 33, 1, nullptr, nullptr, 0,
                                                                 &status)));
  ZCHECK_EQ(u32(0), (call<u32, u32, u32, u32, tStatus*>(bus, 34, 1, 0, 0, &status)));
  ZCHECK_EQ(u32(0), (call<u32, u32, void*, u32, u32, u32, tStatus*>(bus, 35, 0, window2, 8, 0, 0,
                                                                    &status)));
  ZCHECK_EQ(u32(0), (call<u32, u32, u32, tStatus*>(bus, 36, 1, 0, &status)));
  ZCHECK_EQ(u32(0), (call<u32, tStatus*>(bus, 37, &status)));
  ZCHECK_EQ(u32(0), (call<u32>(bus, 38)));
  // 40 and 41 follow the destructor: nothing happens, and the bus is still there afterwards.
  call<void, u32, u32, u32, tStatus*>(bus, 40, 1, 1, 0, &status);
  call<void, void*, u32, u32, tStatus*>(bus, 41, window2, 8, 0, &status);
  ZCHECK_EQ(0, status);
  ZCHECK_EQ(0, device.releaseCalls);
  ZCHECK_EQ(5, deviceBus.totalCalls());
  ZCHECK_EQ(static_cast<void*>(window1 + 8), w1);
  ZCHECK_EQ(static_cast<void*>(window1),
            (call<void*, u32, u32, u32, tStatus*>(bus, 31, 3, 1, 0, &status)));

  // 39: the destructor gives the device's bus back and frees the object.
  destroyBySlot(bus);
  ZCHECK_EQ(1, device.releaseCalls);
  ZCHECK_EQ(static_cast<iBus*>(&deviceBus), device.releasedBus);
  ZCHECK(device.releaseStatus == nullptr);

  // The exported constructor on the caller's own storage, and the exported destructor.
  status = -5;
  {
    tMemMappedBus local(kDeviceId, window1, 64, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                        nullptr, 0, &status);
    ZCHECK_EQ(-5, status);  // a negative status asks nothing of the platform
    ZCHECK(local.getMappedAddress(3, 1, 0, nullptr) == nullptr);
  }
  ZCHECK_EQ(1, device.acquireCalls);
  ZCHECK_EQ(1, device.releaseCalls);
}

// ---- Layouts: the fields of the interface tables where the documentation puts them --------

// Reads a field of an object at a byte offset, as a caller written from the tables would.
template <class T>
T fieldAt(const void* object, size_t offset) {
  T value;
  __builtin_memcpy(&value, static_cast<const unsigned char*>(object) + offset, sizeof value);
  return value;
}

// docs/timing.md and docs/bus.md give the offsets: a u64 is 8-aligned everywhere but on 32-bit
// Linux (4), and a pointer takes the process's width; long stays 32 bits on 64-bit Windows.
void documentedLayouts() {
#if defined(_WIN32)
  const size_t u64Align = 8;
#else
  const size_t u64Align = sizeof(void*) == 8 ? 8 : 4;
#endif
  const size_t pointer = sizeof(void*);

  const tCPUCycleCounter* normal = getCPUCycleCounter();
  ZCHECK_OR_RETURN(normal != nullptr);
  // The documented fields end at u64Align + 72; the conversion plan follows them (no caller
  // makes an instance, so only the offsets are the interface).
  ZCHECK(sizeof(tCPUCycleCounter) >= u64Align + 72);
  ZCHECK_EQ(u32(1), fieldAt<u32>(normal, 0));
  ZCHECK_EQ(uint64_t(normal->getFrequency()), fieldAt<uint64_t>(normal, u64Align));
  ZCHECK_EQ(u32(3), fieldAt<u32>(normal, u64Align + 8 + 3 * 4));             // factor 3
  ZCHECK_EQ(u32(3000000000u), fieldAt<u32>(normal, u64Align + 8 + 12 * 4));  // factor 12
  ZCHECK_EQ(0, fieldAt<tStatus>(normal, u64Align + 60));                     // calibration status
  ZCHECK_EQ(u32(0), fieldAt<u32>(normal, u64Align + 64));                    // timebase flag
  ZCHECK_EQ(u32(1), fieldAt<u32>(getSaferCPUCycleCounter(), u64Align + 64));

  tStatus status = 0;
  tTimerTimeoutSpinPrecise timer(90000000u, 1, &status);
  ZCHECK_EQ(0, status);
  ZCHECK_EQ(size_t(20), sizeof timer);
  ZCHECK_EQ(u32(0), fieldAt<u32>(&timer, 4));          // elapsed count
  ZCHECK_EQ(u32(90000000u), fieldAt<u32>(&timer, 8));  // timeout count
  ZCHECK_EQ(u32(1), fieldAt<u32>(&timer, 12));         // running flag
  ZCHECK_EQ(u32(0), fieldAt<u32>(&timer, 16));         // spare word

  unsigned char windows[6][16];
  ztest::tCountingBus deviceBus;
  ztest::tFakeDevice device;
  device.bus = &deviceBus;
  ztest::tRegisteredDevice registration(kDeviceId, &device);
  tMemMappedBus bus(kDeviceId, windows[0], 11, windows[1], 12, windows[2], 13, windows[3], 14,
                    windows[4], 15, windows[5], 16, &status);
  ZCHECK_EQ(0, status);
  ZCHECK_EQ(15 * pointer, sizeof bus);
  ZCHECK_EQ(static_cast<void*>(static_cast<iBus*>(&deviceBus)), fieldAt<void*>(&bus, pointer));
  ZCHECK_EQ(static_cast<void*>(static_cast<nTAVIRU100::iDevice*>(&device)),
            fieldAt<void*>(&bus, 2 * pointer));
  for (size_t i = 0; i < 6; ++i) {
    size_t window = 3 * pointer + 2 * pointer * i;
    ZCHECK_EQ(static_cast<void*>(windows[i]), fieldAt<void*>(&bus, window));
    ZCHECK_EQ(u32(11 + i), fieldAt<u32>(&bus, window + pointer));
  }
}

const zcheck::tCase kCases[] = {
    {"numeric.to-text", numericToText},
    {"numeric.from-text", textToNumber},
    {"numeric.string-helpers", stringHelpers},
    {"numeric.limits", limitsAndClassification},
    {"numeric.random", randomSequence},
    {"frame.version", versionCheck},
    {"environment.directories-and-timeout", directoriesAndTimeout},
    {"environment.platform", platformIdentification},
    {"filesystem.scratch-tree", filesystemOverScratchTree},
    {"timing.conversions", counterConversions},
    {"timing.reading-functions", plainReadingFunctions},
    {"timing.timer", timer},
    {"bus.by-slot", busBySlot},
    {"layout.documented-offsets", documentedLayouts},
};

}  // namespace

// The runner's answer becomes the exit code of the process.
int main(int argc, char** argv) { return zcheck::run(kCases, argc, argv); }
