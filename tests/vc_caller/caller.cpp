// A caller of zoraku.dll written the way a Visual C++ module of the platform writes one: its
// own declarations, taken from the interface tables of the library's documentation, none of
// the library's headers, linked against zoraku.lib. It checks the documented answers of each
// subsystem and reaches the bus's operations as virtual calls on an interface that it declares
// itself in table order. Expects both counters at 3,000,000,000 counts per second (the
// calibration component's overrides) and the test's registry lock.
#include <stdio.h>
#include <string.h>
#include <windows.h>

// ---- Declarations, from the interface tables ------------------------------------------------

namespace nTAVIRU100 {
// The platform layer's unsigned 64-bit value class, low half first.
class u64 {
 public:
  // The constructors are part of the calling convention: Visual C++ returns a class that has them
  // through a hidden pointer, not in registers. Declaring the functions below with a plain
  // unsigned __int64 result would break the calls.
  u64() : value_(0) {}
  u64(unsigned __int64 value) : value_(value) {}
  operator unsigned __int64() const { return value_; }

 private:
  unsigned __int64 value_;
};
// The packed 32-bit version.
class tKWVersion {
 public:
  // Converts both ways without a cast, so a packed version can be compared directly with a number.
  tKWVersion(unsigned long packed) : packed_(packed) {}
  operator unsigned long() const { return packed_; }

 private:
  unsigned long packed_;
};
}  // namespace nTAVIRU100

// Functions could be linked without dllimport, but imported data could not be used as declared
// here: MAX_RAND, kEpsilon and gCPUCycleCounter are reached through the import table.
#define IMPORT __declspec(dllimport)

namespace nZORAK100 {
using nTAVIRU100::tKWVersion;
using nTAVIRU100::u64;

IMPORT char* itoa(char* buffer, unsigned long value, unsigned int radix);
// A 64-bit value has to be wrapped in u64 by the caller. A bare unsigned __int64 would choose the
// unsigned long overload, since a built-in conversion ranks above one through a constructor, and
// would lose its high half.
IMPORT char* itoa(char* buffer, u64 value, unsigned int radix);
IMPORT char* paditoa(char* buffer, unsigned long value, unsigned long width, unsigned int radix);
IMPORT char* xitoa(char* buffer, unsigned long value, unsigned int radix);
IMPORT char* xitoa(char* buffer, u64 value, unsigned int radix);
IMPORT unsigned long xatoul(const char* text);
IMPORT long xatol(const char* text);
IMPORT u64 xatou64(const char* text);
IMPORT char* xstrrncpy(char* destination, const char* source, unsigned int count);
IMPORT char* strstr(const char* text, const char* pattern);
IMPORT long xpow(long base, long exponent);

// Declared but not defined, so using a type other than the two specialised below fails at compile
// time.
template <class T>
class numeric_limits;
template <>
class IMPORT numeric_limits<double> {
 public:
  // The parentheses around the name keep the function-like min and max macros of windows.h from
  // expanding here and at the calls.
  static double(min)();
  static double(max)();
  static double epsilon();
  static double round_error();
  static double denorm_min();
  static double infinity();
  static double quiet_NaN();
  static double signaling_NaN();
};
template <>
class IMPORT numeric_limits<u64> {
 public:
  static u64(min)();
  static u64(max)();
  static u64 epsilon();
  static u64 round_error();
  static u64 denorm_min();
  static u64 infinity();
  static u64 quiet_NaN();
  static u64 signaling_NaN();
};
IMPORT int isInf(double value);
IMPORT int isinf(double value);
IMPORT int isNan(double value);
IMPORT int isnan(double value);
namespace nF64E {
class IMPORT f64e {
 public:
  // Has no initializer here, so the value that is checked is the one the library holds.
  static const double kEpsilon;
};
}  // namespace nF64E

class IMPORT tRandom {
 public:
  static const unsigned long MAX_RAND;
  tRandom();
  tRandom(unsigned long seed);
  tRandom(const tRandom& other);
  tRandom& operator=(const tRandom& other);
  ~tRandom();
  void setSeed(unsigned long seed);
  unsigned long operator()();

 private:
  // The only word in the object. The library's constructors write it into storage that the caller
  // reserves, so the size declared here must match the library's.
  unsigned long seed_;
};

IMPORT tKWVersion getCurrentVersion(long& status);
IMPORT tKWVersion getOldestCompatibleVersion(long& status);
IMPORT void compareVersion(const tKWVersion& upper, const tKWVersion& lower, long& status,
                           const char* componentName);

IMPORT unsigned long copyOrvDirName(unsigned long bufferSize, char* buffer, long status);
IMPORT unsigned long copyOrvSharedDirName(unsigned long bufferSize, char* buffer, long status);
IMPORT unsigned long copyQuellixDirName(unsigned long bufferSize, char* buffer, long status);
IMPORT unsigned long getNetworkConfigTimeoutMilliseconds();
IMPORT unsigned long getNetworkConfigTimeoutMilliseconds(unsigned long defaultMilliseconds);

enum tPlatform {
  kPlatformOlderWindows = 0,
  kPlatformWindowsXP = 1,
  kPlatformWindowsVistaOrLater = 2,
  kPlatformWow64 = 3
};
class tPlatformInfo {
 public:
  // Only this member is imported, not the whole class, so nothing else of the class is expected
  // from the library.
  IMPORT static tPlatform getPlatform();
};

enum tTimerTimeUnit : unsigned int {
  kTimerTimeUnitPicoseconds = 0,
  kTimerTimeUnitNanoseconds = 1,
  kTimerTimeUnitMicroseconds = 2,
  kTimerTimeUnitMilliseconds = 3,
  kTimerTimeUnitSeconds = 4,
  kTimerTimeUnitMinutes = 5,
  kTimerTimeUnitHours = 6
};
class tCPUCycleCounter {
 public:
  // The unsigned long and u64 forms share a name, so the type of the first argument decides the
  // width of both the calculation and the result.
  IMPORT unsigned long convertToCycles(unsigned long value, tTimerTimeUnit unit) const;
  IMPORT u64 convertToCycles(u64 value, tTimerTimeUnit unit) const;
  IMPORT unsigned long convertFromCycles(unsigned long cycles, tTimerTimeUnit unit) const;
  IMPORT u64 convertFromCycles(u64 cycles, tTimerTimeUnit unit) const;

 private:
  // Private, so callers cannot make a counter of their own and use the ones the library hands out.
  tCPUCycleCounter();
};
IMPORT const tCPUCycleCounter* getCPUCycleCounter();
IMPORT const tCPUCycleCounter* getSaferCPUCycleCounter();
// Without extern, a const pointer at namespace scope would have internal linkage and would not
// name the library's object.
IMPORT extern const tCPUCycleCounter* const gCPUCycleCounter;

class tTimerTimeoutSpinPrecise {
 public:
  IMPORT tTimerTimeoutSpinPrecise(long* status);
  IMPORT tTimerTimeoutSpinPrecise(unsigned long timeout, tTimerTimeUnit unit,
                                  unsigned long startNow, long* status);
  // Takes the timeout in counter cycles, while the constructor above takes it in a unit. Only the
  // number of arguments tells the two apart, and setTimeout is overloaded in the same way.
  IMPORT tTimerTimeoutSpinPrecise(unsigned long timeoutCycles, unsigned long startNow,
                                  long* status);
  IMPORT void start(long* status);
  IMPORT void stop(long* status);
  IMPORT void setTimeout(unsigned long timeout, tTimerTimeUnit unit, long* status);
  IMPORT void setTimeout(unsigned long timeoutCycles, long* status);
  IMPORT unsigned long getElapsedTime(long* status);

 private:
  // The library fills these words in the caller's storage. Were the class declared smaller, the
  // constructor would write over whatever lies behind the object.
  unsigned long startCount_, elapsedCount_, timeoutCount_, running_, spare_;
};

// The bus interface: its 41 operations in the order of the table, each under a name of this
// caller's own (the table leaves most unnamed), with the documented parameters: a status, an
// address, a buffer, a handler or its context is a pointer (64 bits in a 64-bit caller), every
// other word a 32-bit unsigned long.
class tValue32 {
 public:
  // Stays a class although it holds one word: Visual C++ returns a class from a member function
  // through a hidden pointer, so op01 declared with a plain unsigned long would be called wrongly.
  unsigned long value;
};
// The order of declaration is the order of the vtable slots, so adding, removing or moving one
// function shifts every later call to the wrong operation. No name is used twice, because Visual
// C++ groups overloaded virtual functions in the vtable and does not keep them in declared order.
// The bodies only let this caller link without definitions from the library; calls through the
// interface are meant to land in the library's own functions.
class iBus {
 public:
  virtual tValue32 op01() { return tValue32(); }
  virtual void op02(long*) {}
  virtual unsigned long op03(unsigned long, long*) { return 0; }
  virtual u64 op04(unsigned long, unsigned long, unsigned long, long*) { return 0; }
  virtual void op05(unsigned long, unsigned long, long*) {}
  virtual void* op06(long*) { return 0; }
  virtual void op07(long*) {}
  virtual void op08(unsigned long, long*) {}
  virtual void op09(unsigned long, long*) {}
  virtual void op10(unsigned long, long*) {}
  virtual void op11(unsigned long, long*) {}
  virtual void op12(void*, long*) {}
  virtual void op13(unsigned long, unsigned long, unsigned long, const void*, unsigned long,
                    unsigned long, long*) {}
  virtual void write8Window(unsigned long, unsigned long, unsigned long, unsigned char, long*) {}
  virtual void write8Address(void*, unsigned long, unsigned char, long*) {}
  virtual void write16Window(unsigned long, unsigned long, unsigned long, unsigned short, long*) {}
  virtual void write16Address(void*, unsigned long, unsigned short, long*) {}
  virtual void write32Window(unsigned long, unsigned long, unsigned long, unsigned long, long*) {}
  virtual void write32Address(void*, unsigned long, unsigned long, long*) {}
  virtual void write64Window(unsigned long, unsigned long, unsigned long, u64, long*) {}
  virtual unsigned char read8Window(unsigned long, unsigned long, unsigned long, long*) {
    return 0;
  }
  virtual unsigned char read8Address(void*, unsigned long, long*) { return 0; }
  virtual unsigned short read16Window(unsigned long, unsigned long, unsigned long, long*) {
    return 0;
  }
  virtual unsigned short read16Address(void*, unsigned long, long*) { return 0; }
  virtual unsigned long read32Third(unsigned long, unsigned long, unsigned long, unsigned long,
                                    long*) {
    return 0;
  }
  virtual unsigned long read32Window(unsigned long, unsigned long, unsigned long, long*) {
    return 0;
  }
  virtual unsigned long read32Address(void*, unsigned long, long*) { return 0; }
  virtual u64 read64Window(unsigned long, unsigned long, unsigned long, long*) { return 0; }
  virtual unsigned long op29(long*) { return 0; }
  virtual void* op30(unsigned long, unsigned long, unsigned long, u64*, long*) { return 0; }
  virtual void* getMappedAddress(unsigned long, unsigned long, unsigned long, long*) { return 0; }
  virtual unsigned long op32(unsigned long, unsigned long, unsigned long, void*, unsigned long,
                             unsigned long, long*) {
    return 0;
  }
  virtual unsigned long op33(unsigned long, void (*)(void*, unsigned long), void*, unsigned long,
                             long*) {
    return 0;
  }
  virtual unsigned long op34(unsigned long, unsigned long, unsigned long, long*) { return 0; }
  virtual unsigned long op35(unsigned long, void*, unsigned long, unsigned long, unsigned long,
                             long*) {
    return 0;
  }
  virtual unsigned long op36(unsigned long, unsigned long, long*) { return 0; }
  virtual unsigned long op37(long*) { return 0; }
  virtual unsigned long op38() { return 0; }
  // The destructor takes the 39th slot, so it has to stay between op38 and op40.
  virtual ~iBus() {}
  virtual void op40(unsigned long, unsigned long, unsigned long, long*) {}
  virtual void op41(void*, unsigned long, unsigned long, long*) {}
};
// Declares none of the operations again. The imported constructor installs the library's vtable,
// and that is how a virtual call gets to the library's code.
class tMemMappedBus : public iBus {
 public:
  IMPORT tMemMappedBus(unsigned long deviceId, void* base1, unsigned long size1, void* base2,
                       unsigned long size2, void* base3, unsigned long size3, void* base4,
                       unsigned long size4, void* base5, unsigned long size5, void* base6,
                       unsigned long size6, long* status);
  IMPORT virtual ~tMemMappedBus();

 private:
  // These private fields are never read here. They give the object its size, which has to be right
  // because the library's constructor fills storage on this caller's stack.
  void* heldBus_;
  void* device_;
  struct {
    void* base;
    unsigned long size;
  } windows_[6];
};

const long kStatusVersionTooNew = -50253;
const long kStatusInvalidParameter = -50003;
const long kStatusInvalidState = -50006;
}  // namespace nZORAK100

extern "C" {
// With C linkage the exported name carries no types, so a wrong result type would still link.
// These return the built-in 64-bit integer, not the u64 class.
IMPORT unsigned __int64 readCPUCounterValue_u64_ms();
IMPORT unsigned __int64 readCPUCounterValue_u64_us();
IMPORT unsigned __int64 readCPUCounterValue_u64_ns();
}

// ---- Checks ---------------------------------------------------------------------------------

using namespace nZORAK100;

// gChecks counts the checks that ran, so main can also fail a run that checked nothing.
static int gChecks, gFailed;

// Records a failure and goes on, so one run reports all failed checks. Code after a CHECK
// therefore cannot rely on its condition.
static void check(bool ok, const char* what, int line) {
  ++gChecks;
  if (!ok) {
    ++gFailed;
    printf("FAIL line %d: %s\n", line, what);
  }
}
// A macro, so that the message shows the text of the condition and the line of the call.
#define CHECK(condition) check((condition), #condition, __LINE__)

// Gives the bit pattern of a double. Comparing patterns works for NaN too, which is not equal even
// to itself.
static unsigned __int64 bitsOf(double value) {
  unsigned __int64 bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

static void conversions() {
  char b[80];
  // The result points at the terminating NUL: "FF" has two characters, hence b + 2. The && makes
  // the conversion run before strcmp reads the buffer.
  CHECK(itoa(b, 255ul, 16) == b + 2 && strcmp(b, "FF") == 0);
  CHECK(itoa(b, u64(18446744073709551615ull), 10) == b + 20 &&
        strcmp(b, "18446744073709551615") == 0);
  CHECK(xitoa(b, u64(18446744073709551615ull), 16) == b + 18 &&
        strcmp(b, "0xFFFFFFFFFFFFFFFF") == 0);
  // xitoa writes the radix in front: 5 in radix 2 becomes "2#101", radix 16 gets "0x", and radix
  // 10 gets nothing.
  CHECK(xitoa(b, 5ul, 2) == b + 5 && strcmp(b, "2#101") == 0);
  CHECK(xitoa(b, 100ul, 10) == b + 3 && strcmp(b, "100") == 0);
  // The width is exact, not a minimum: 0x12345 at width 4 keeps its low four digits, "2345".
  CHECK(paditoa(b, 0x12345ul, 4ul, 16) == b + 4 && strcmp(b, "2345") == 0);
  // Accepts leading spaces, "0x" and a decimal radix before '#'. In "0x10#5" the number is already
  // hexadecimal, so reading stops at '#' and gives 16.
  CHECK(xatoul("  0x1A") == 26 && xatoul("16#FF") == 255 && xatoul("0x10#5") == 16);
  // Overflow wraps: 4294967301 is 2^32 + 5 and gives 5. A capital X is no prefix, so "0X1F" ends
  // after its first 0.
  CHECK(xatoul("4294967301") == 5 && xatoul("0X1F") == 0);
  // The sign stands before the radix: octal 17 is 15, negated to -15. 4294967295 wraps to -1, and
  // a second minus ends the number at 0.
  CHECK(xatol("-8#17") == -15 && xatol("4294967295") == -1 && xatol("--5") == 0);
  CHECK(xatou64("18446744073709551616") == 0ull);
  CHECK(xatou64("0xFFFFFFFFFFFFFFFF") == 18446744073709551615ull);
  char d[8];
  // Keeps the end of the source: the last 3 characters of "abcdef" are "def". With a source
  // shorter than the count, the result is still d + count, and the byte after "ab" and its NUL is
  // zero as well.
  CHECK(xstrrncpy(d, "abcdef", 3) == d + 3 && strcmp(d, "def") == 0);
  CHECK(xstrrncpy(d, "ab", 4) == d + 4 && strcmp(d, "ab") == 0 && d[3] == 0);
  const char* text = "aab";
  // Qualified because string.h declares a global strstr with the same parameters, and the using
  // directive would make a bare call ambiguous.
  CHECK(nZORAK100::strstr(text, "ab") == text + 1 && nZORAK100::strstr("hello", "") != 0);
  // 2^31 wraps to the lowest 32-bit long. It is written as -2147483647L - 1 because 2147483648
  // does not fit a long.
  CHECK(xpow(-2, 3) == -8 && xpow(2, 31) == -2147483647L - 1 && xpow(2, -1) == 1 &&
        xpow(1, -2) == 0);
}

static void limits() {
  CHECK(bitsOf((numeric_limits<double>::min)()) == 0x0010000000000000ull);
  CHECK(bitsOf((numeric_limits<double>::max)()) == 0x7FEFFFFFFFFFFFFFull);
  // The exponent field 0x3CB is 971, and less the bias of 1023 that makes 2^-52. In the next check
  // 0x3FE makes 2^-1, which is 0.5.
  CHECK(bitsOf(numeric_limits<double>::epsilon()) == 0x3CB0000000000000ull);
  CHECK(bitsOf(numeric_limits<double>::round_error()) == 0x3FE0000000000000ull);
  CHECK(bitsOf(numeric_limits<double>::denorm_min()) == 1ull);
  CHECK(bitsOf(numeric_limits<double>::infinity()) == 0x7FF0000000000000ull);
  CHECK(bitsOf(numeric_limits<double>::quiet_NaN()) == 0x7FF8000000000000ull);
  // Tested only for being a NaN, not by its bits, because returning it through an x87 register can
  // turn a signaling NaN into a quiet one.
  CHECK(isNan(numeric_limits<double>::signaling_NaN()) != 0);
  CHECK((numeric_limits<u64>::max)() == 18446744073709551615ull);
  // An integer has no infinity or NaN, and the u64 form answers 0 for both.
  CHECK((numeric_limits<u64>::min)() == 0ull && numeric_limits<u64>::infinity() == 0ull &&
        numeric_limits<u64>::quiet_NaN() == 0ull);
  double inf = numeric_limits<double>::infinity(), nan = numeric_limits<double>::quiet_NaN();
  // isInf also answers 1 for a NaN and gives no sign for -inf, so only isNan can tell a NaN from
  // an infinity.
  CHECK(isInf(inf) == 1 && isInf(-inf) == 1 && isInf(nan) == 1 && isInf(0.0) == 0);
  CHECK(nZORAK100::isinf(inf) == 1 && nZORAK100::isnan(nan) != 0 && isNan(inf) == 0);
  CHECK(nF64E::f64e::kEpsilon == 1e-7);
}

static void randomNumbers() {
  CHECK(tRandom::MAX_RAND == 32767);
  tRandom first(7);
  unsigned long a = first(), b = first();
  tRandom again(first);  // restarts the sequence of seed 7
  // first() has already given a and b, yet gives b again after the copy: both objects draw on one
  // sequence, which the copy restarted. The && keeps the calls in the order this needs.
  CHECK(again() == a && first() == b);
  tRandom other;
  other.setSeed(7);
  CHECK(other() == a);
  // Assignment restarts the sequence as well, so the next number is a again.
  other = first;
  CHECK(other() == a);
  for (int i = 0; i < 100; ++i) CHECK(other() <= 32767);
}

static void versions() {
  // Starts as a failure to check that both version functions answer whatever status they are
  // given.
  long status = -1;
  CHECK(getCurrentVersion(status) == 0x0230C000ul);
  CHECK(getOldestCompatibleVersion(status) == 0x01004404ul);
  // Cleared first, so that a zero after compareVersion means that the two versions were accepted.
  status = 0;
  compareVersion(tKWVersion(0x0230C000), tKWVersion(0x01004404), status, "vc-caller");
  CHECK(status == 0);
  // The upper version 0x01004403 lies one below the library's oldest compatible version,
  // 0x01004404, and is refused.
  compareVersion(tKWVersion(0x01004403), tKWVersion(0x01000000), status, "vc-caller");
  CHECK(status == kStatusVersionTooNew);
}

// view: 0 for the process's own view, where the directories are read; KEY_WOW64_32KEY for
// the timeout, which is read from the 32-bit view by a caller of either width.
static bool setValue(const char* key, const char* name, DWORD type, const void* data, DWORD size,
                     REGSAM view) {
  HKEY handle;
  // Opens the key if it exists and creates it otherwise, missing parents included, so no earlier
  // setup is needed.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, 0, 0, KEY_WRITE | view, 0, &handle, 0) != 0) {
    return false;
  }
  LONG result = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
  // Closed before the result is looked at, so a failed write does not leak the handle.
  RegCloseKey(handle);
  return result == 0;
}

// HKEY_LOCAL_MACHINE\SOFTWARE\Corvane in both views (one registry on a 32-bit system).
static void removeConfiguration() {
  const REGSAM views[2] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
  for (int i = 0; i < 2; ++i) {
    HKEY software;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | views[i], &software) ==
        0) {
      // Removes the whole subtree, including values this program did not set. The result is
      // ignored because the tree may be absent from a view.
      RegDeleteTreeA(software, "Corvane");
      RegCloseKey(software);
    }
  }
}

// The order matters: values are set and read back, then removed, and only then are the defaults
// checked.
static void environment() {
  const char orv[] = "C:\\VC\\Orv";
  DWORD timeout = 2468;
  CHECK(setValue("SOFTWARE\\Corvane\\Common\\Installer", "ORVDIR", REG_SZ, orv, sizeof orv, 0));
  CHECK(setValue("Software\\Corvane\\Quellix\\CurrentVersion", "NetworkConfigTimeout", REG_DWORD,
                 &timeout, sizeof timeout, KEY_WOW64_32KEY));
  char b[32];
  // Returns the size with its NUL: 9 characters make 10, which is sizeof orv. The next check gives
  // a 4-byte buffer and still gets 10, so a caller can learn the size it needs.
  CHECK(copyOrvDirName(sizeof b, b, 0) == sizeof orv && strcmp(b, orv) == 0);
  CHECK(copyOrvDirName(4, b, 0) == sizeof orv);
  // A failed status on entry makes the function answer 0.
  CHECK(copyQuellixDirName(sizeof b, b, -1) == 0);
  // A configured timeout wins over the caller's default of 5. After the removal below, the answer
  // is 3000, or the 5 that was passed.
  CHECK(getNetworkConfigTimeoutMilliseconds() == 2468 &&
        getNetworkConfigTimeoutMilliseconds(5) == 2468);
  removeConfiguration();
  CHECK(copyOrvSharedDirName(sizeof b, b, 0) == 0);
  CHECK(getNetworkConfigTimeoutMilliseconds() == 3000 &&
        getNetworkConfigTimeoutMilliseconds(5) == 5);
  // Only a 32-bit caller on a 64-bit system (the 64-bit Wine prefix) is a WoW64 process; a
  // 64-bit caller answers the version, as a 32-bit one does on a 32-bit system.
  char arch[16] = "";
  // If the variable is not set, arch stays empty and the process is expected not to run under
  // WoW64.
  GetEnvironmentVariableA("ZORAKU_WINE_ARCH", arch, sizeof arch);
  bool wow64 = sizeof(void*) == 4 && strcmp(arch, "win64") == 0;
  CHECK(tPlatformInfo::getPlatform() == (wow64 ? kPlatformWow64 : kPlatformWindowsVistaOrLater));
  // Preset to the opposite of the expected answer, so a call that leaves it alone fails the check.
  BOOL system = !wow64;
  CHECK(IsWow64Process(GetCurrentProcess(), &system) && (system != FALSE) == wow64);
}

static void timing() {
  const tCPUCycleCounter* normal = getCPUCycleCounter();
  CHECK(normal != 0 && normal == gCPUCycleCounter && getSaferCPUCycleCounter() != normal);
  // At 3,000,000 counts per millisecond, 30 ms make 90,000,000 cycles.
  CHECK(normal->convertToCycles(30ul, kTimerTimeUnitMilliseconds) == 90000000ul);
  // 1,500 ps would be 4.5 cycles. The expected 6 comes from rounding up to 2 ns first, at 3 cycles
  // each.
  CHECK(normal->convertToCycles(1500ul, kTimerTimeUnitPicoseconds) == 6ul);
  // The result does not fit 32 bits, so this needs the u64 overload.
  CHECK(normal->convertToCycles(u64(9999), kTimerTimeUnitMilliseconds) == 29997000000ull);
  // Converting back rounds up: 7 cycles at 3 per nanosecond are 2.33 ns and give 3. Likewise 2^32
  // cycles are 1431.66 ms and give 1432 below.
  CHECK(normal->convertFromCycles(7ul, kTimerTimeUnitNanoseconds) == 3ul);
  CHECK(normal->convertFromCycles(u64(7500000000ull), kTimerTimeUnitMilliseconds) == 2500ull);
  CHECK(getSaferCPUCycleCounter()->convertFromCycles(u64(4294967296ull),
                                                     kTimerTimeUnitMilliseconds) == 1432ull);
  // The declarators run in order, so the finer counts are read later and cannot lag behind. The
  // check rounds them up to the coarser unit before it compares.
  unsigned __int64 ms = readCPUCounterValue_u64_ms(), us = readCPUCounterValue_u64_us(),
                   ns = readCPUCounterValue_u64_ns();
  CHECK(ms != 0 && ms <= (us + 999) / 1000 && us <= (ns + 999) / 1000);

  long status = 0;
  // 31 ms is over the limit. In cycles, 90,000,000 is accepted below and 90,000,001 is refused.
  tTimerTimeoutSpinPrecise refused(31, kTimerTimeUnitMilliseconds, 1, &status);
  CHECK(status == kStatusInvalidParameter);
  status = 0;
  tTimerTimeoutSpinPrecise counted(90000000ul, 1, &status);
  CHECK(status == 0);
  // The fields where the table puts them, as the library wrote them: five 32-bit words (start
  // count, elapsed count, timeout count, running flag, spare word) at either width.
  unsigned long words[5];
  CHECK(sizeof counted == sizeof words);
  // The fields are private, so their bytes are copied out. words[0], the start count, depends on
  // the moment and is not checked.
  memcpy(words, &counted, sizeof words);
  CHECK(words[1] == 0 && words[2] == 90000000ul && words[3] == 1 && words[4] == 0);
  // The constructor has already started this timer, and a second start is an invalid state.
  counted.start(&status);
  CHECK(status == kStatusInvalidState);
  status = 0;
  // Stopped first, so that the refusal of the next call is due to its value and not to a running
  // timer.
  counted.stop(&status);
  counted.setTimeout(90000001ul, &status);
  CHECK(status == kStatusInvalidParameter);
  status = 0;
  tTimerTimeoutSpinPrecise plain(&status);
  // 30,999 us are accepted although they make 92,997,000 cycles, so the form with a unit does not
  // share the exact limit of the cycle form.
  plain.setTimeout(30999ul, kTimerTimeUnitMicroseconds, &status);
  CHECK(status == 0 && plain.getElapsedTime(&status) == 0);
}

static void bus() {
  unsigned long window1[8] = {0};
  unsigned long window2[8] = {0};
  long status = 0;
  // No device of this identifier is registered: the bus is incomplete, its windows absent, and
  // its address forms work all the same.
  tMemMappedBus memory(0x0DEF0001, window1, sizeof window1, window2, sizeof window2, 0, 0, 0, 0, 0,
                       0, 0, 0, &status);
  CHECK(status < 0);
  // The table's fields after the vtable pointer: two pointers and six windows of a pointer and
  // a 32-bit size, each window padded to two pointers: 60 bytes at 32 bits, 120 at 64.
  CHECK(sizeof memory == (sizeof(void*) == 8 ? 120u : 60u));
  // Reading the pointer through a volatile hides the object's type from the compiler. Otherwise it
  // could bind the calls directly to the bodies in iBus above and never enter the library.
  iBus* volatile through = &memory;
  iBus* bus = through;
  status = 0;
  // A first argument of 3 is refused as a parameter, while 1 is accepted but has no window here,
  // which gives a different status.
  CHECK(bus->getMappedAddress(3, 1, 0, &status) == 0 && status == kStatusInvalidParameter);
  status = 0;
  CHECK(bus->getMappedAddress(1, 1, 0, &status) == 0 && status == -50016);
  status = 0;
  // Offsets count bytes, so 4, 8 and 12 land in elements 1, 2 and 3. The address forms also take a
  // null status.
  bus->write32Address(window1, 4, 0xA5A5F00Dul, &status);
  bus->write16Address(window1, 8, 0xBEEF, 0);
  bus->write8Address(window1, 12, 0x7E, 0);
  // Must not reach memory: element 3 still has to hold the 0x7E written just before.
  bus->write8Window(3, 1, 12, 0x11, &status);
  CHECK(window1[1] == 0xA5A5F00Dul && window1[2] == 0xBEEF && window1[3] == 0x7E);
  CHECK(bus->read32Address(window1, 4, 0) == 0xA5A5F00Dul &&
        bus->read16Address(window1, 8, 0) == 0xBEEF && bus->read8Address(window1, 12, 0) == 0x7E);
  // Window reads with a first argument of 3 give all ones at each width and leave the status at 0,
  // unlike getMappedAddress above.
  CHECK(bus->read8Window(3, 1, 0, &status) == 0xFF &&
        bus->read16Window(3, 1, 0, &status) == 0xFFFF &&
        bus->read32Third(3, 1, 0, 0, &status) == 0xFFFFFFFFul &&
        bus->read32Window(3, 1, 0, &status) == 0xFFFFFFFFul);
  CHECK(bus->read64Window(3, 1, 0, &status) == 18446744073709551615ull && status == 0);
  CHECK(bus->op01().value == 0 && bus->op38() == 0 && bus->op29(&status) == 0);
  u64 busAddress(0x5A5A);
  // Returns null and leaves the caller's address as it was.
  CHECK(bus->op30(64, 8, 0, &busAddress, &status) == 0 && busAddress == 0x5A5Aull);
  // Reports nothing transferred, and the zero in window2 shows that the buffer was not written.
  CHECK(bus->op32(3, 1, 0, window2, 2, 4, &status) == 0 && window2[0] == 0);
  CHECK(bus->op35(0, window2, 8, 0, 1, &status) == 0 && bus->op36(1, 10, &status) == 0 &&
        bus->op37(&status) == 0 && status == 0);
  // These three return nothing, so the checks can only show that the calls come back and leave
  // window1 alone.
  bus->op02(&status);
  bus->op40(0, 1, 0, &status);
  bus->op41(window2, 8, 1, &status);
  CHECK(bus->read32Address(window1, 4, 0) == 0xA5A5F00Dul);  // still there after 40 and 41
}

int main() {
  conversions();
  limits();
  randomNumbers();
  versions();
  environment();
  timing();
  bus();
  printf("vc caller: %d checks, %d failed\n", gChecks, gFailed);
  // Exit code 0 needs at least one check to have run as well as none to have failed.
  return gFailed == 0 && gChecks > 0 ? 0 : 1;
}
