// One scenario, printed: what the library's calls answer, one line each. Built in every
// flavour; tests/abi/transcript.cmake compares its output with scenario.expected, apart from
// the lines that name the platform (they begin with "platform "), so every build and ABI must
// answer alike. Needs both counters at 3,000,000,000 counts per second (the calibration
// component's overrides) and a configuration it writes itself.
#include <zoraku/zoraku.h>

#include <brasku/trace.h>
#include <taviru/version.h>

#include "abi/library_text.h"
#include "bus/fake_device.h"
#include "harness/fixture.h"
#include "harness/zcheck.h"

namespace {

using zabi::sortNames;
using zabi::widened;

using namespace nZORAK100;
using zcheck::tText;

void line(const tText& t) { zcheck::writeLine(t); }

// Starts a new line of output in t, throwing away what it held, so the previous line must have
// been written by then. It returns t so that the caller can chain the rest.
tText& named(tText& t, const char* name) {
  t.clear();
  return t.add(name).addChar(' ');
}

void printVersions() {
  tText t;
  tStatus status = 0;
  char text[tKWVersion::kTextSize];
  tKWVersion current = getCurrentVersion(status);
  line(named(t, "version current").addHex(u32(current)).addChar(' ').add(current.toString(text)));
  tKWVersion oldest = getOldestCompatibleVersion(status);
  line(named(t, "version oldest").addHex(u32(oldest)).addChar(' ').add(oldest.toString(text)));
}

// Collects what one compareVersion call traces: calls counts every callback, line comes from
// putPrefix, and putf keeps the text of the last putf.
struct tTraceText {
  int calls;
  tText putf;
  u32 line;
};

void onTrace(const nBRASK100::tTraceCall& call, void* context) {
  tTraceText& trace = *static_cast<tTraceText*>(context);
  ++trace.calls;
  if (zcheck::equal(call.operation, "putPrefix")) trace.line = call.line;
  // The text is copied into the trace, and clearing first means that a second putf replaces the
  // first instead of being joined to it.
  if (zcheck::equal(call.operation, "putf")) trace.putf.clear(), trace.putf.add(call.text);
}

void printVersionChecks() {
  struct tCheck {
    u32 upper, lower;
    tStatus status;
    const char* component;
  };
  const tCheck checks[] = {
      {0x0230C000, 0x0230C000, 0, nullptr}, {0x01004404, 0x01004404, 0, "abi"},
      {0x01004403, 0x01000000, 0, nullptr}, {0x03000000, 0x0230C001, 0, "abi"},
      {0x01000000, 0x02000000, 5, nullptr}, {0x0230C000, 0x01000000, 5, nullptr},
      {0x01000000, 0x02000000, -1, "abi"},  {0x80000000, 0x7FFFFFFF, 0, nullptr}};
  for (const tCheck& c : checks) {
    tTraceText trace;
    trace.calls = 0;
    trace.line = 0;
    nBRASK100::braskSetCapture(onTrace, &trace);
    tStatus status = c.status;
    compareVersion(tKWVersion(c.upper), tKWVersion(c.lower), status, c.component);
    nBRASK100::braskSetCapture(nullptr, nullptr);
    tText t;
    named(t, "compareVersion").addHex(c.upper).addChar(' ').addHex(c.lower).addChar(' ');
    t.addSigned(c.status).addChar(' ').add(c.component != nullptr ? c.component : "(null)");
    t.add(" -> ").addSigned(status).add(" traced ").addSigned(trace.calls);
    if (trace.calls != 0) t.add(" line ").addUnsigned(trace.line).add(": ").add(trace.putf.c_str());
    line(t);
  }
}

void printConversions() {
  const u32 values[] = {0, 5, 35, 255, 0x12345, 4294967295u};
  const unsigned radixes[] = {2, 8, 10, 16, 36, 0, 1, 37};
  tText t;
  char b[80];
  for (u32 v : values) {
    for (unsigned r : radixes) {
      named(t, "itoa").addUnsigned(v).addChar('/').addUnsigned(r).add(" -> ");
      char* end = itoa(b, v, r);
      t.addQuoted(b).add(" +").addUnsigned(uint64_t(end - b));
      end = xitoa(b, v, r);
      t.add(" xitoa ").addQuoted(b).add(" +").addUnsigned(uint64_t(end - b));
      end = paditoa(b, v, 6, r);
      t.add(" paditoa6 ").addQuoted(b).add(" +").addUnsigned(uint64_t(end - b));
      line(t);
    }
  }
  const uint64_t wide[] = {0, 0x100000000ull, 18446744073709551615ull};
  for (uint64_t v : wide) {
    for (unsigned r : radixes) {
      named(t, "itoa64").addUnsigned(v).addChar('/').addUnsigned(r).add(" -> ");
      char* end = itoa(b, u64(v), r);
      t.addQuoted(b).add(" +").addUnsigned(uint64_t(end - b));
      end = xitoa(b, u64(v), r);
      t.add(" xitoa ").addQuoted(b).add(" +").addUnsigned(uint64_t(end - b));
      line(t);
    }
  }
  const char* texts[] = {"  0x1A",
                         "0x",
                         "12abc",
                         "16#ff",
                         "2#1012",
                         "0x10#5",
                         "0#5",
                         "1#000",
                         "4294967296",
                         "4294967301",
                         "-0x10",
                         "- 5",
                         "--5",
                         "-8#17",
                         "+5",
                         "0X1F",
                         "18446744073709551616",
                         "36#zz",
                         "\t\n\v\f\r 77",
                         "\2001"};
  for (const char* text : texts) {
    named(t, "read").addQuoted(text).add(" -> xatoul ").addUnsigned(xatoul(text));
    t.add(" xatol ").addSigned(xatol(text)).add(" xatou64 ").addUnsigned(uint64_t(xatou64(text)));
    line(t);
  }
}

void printStringHelpers() {
  tText t;
  const char* sources[] = {"abcdef", "ab", "", nullptr};
  const unsigned counts[] = {0, 3, 4};
  for (const char* source : sources) {
    for (unsigned count : counts) {
      char d[8];
      for (char& c : d) c = 'z';
      char* end = xstrrncpy(d, source, count);
      named(t, "xstrrncpy").addQuoted(source).addChar(' ').addUnsigned(count).add(" -> ");
      for (char c : d) t.addChar(c == 0 ? '0' : c);
      t.add(" +").addUnsigned(uint64_t(end - d));
      line(t);
    }
  }
  const char* pairs[][2] = {{"aab", "ab"},   {"hello", ""},     {"", ""},        {"", "a"},
                            {"abc", "abcd"}, {"abcabc", "cab"}, {"abc", nullptr}};
  for (auto& p : pairs) {
    const char* found = nZORAK100::strstr(p[0], p[1]);
    named(t, "strstr").addQuoted(p[0]).addChar(' ').addQuoted(p[1]).add(" -> ");
    if (found == nullptr) {
      t.add("null");
    } else {
      t.add("+").addUnsigned(uint64_t(found - p[0]));
    }
    line(t);
  }
  const i32 powers[][2] = {{-2, 3}, {5, 0},  {0, 0},  {2, 31}, {2, 32},
                           {3, 21}, {2, -1}, {1, -2}, {-1, 7}};
  for (auto& p : powers) {
    line(named(t, "xpow").addSigned(p[0]).addChar(' ').addSigned(p[1]).add(" -> ").addSigned(
        xpow(p[0], p[1])));
  }
}

void printLimits() {
  tText t;
  struct tDouble {
    const char* name;
    double value;
  };
  const tDouble doubles[] = {{"min", (numeric_limits<double>::min)()},
                             {"max", (numeric_limits<double>::max)()},
                             {"epsilon", numeric_limits<double>::epsilon()},
                             {"round_error", numeric_limits<double>::round_error()},
                             {"denorm_min", numeric_limits<double>::denorm_min()},
                             {"infinity", numeric_limits<double>::infinity()},
                             {"quiet_NaN", numeric_limits<double>::quiet_NaN()},
                             {"kEpsilon", nF64E::f64e::kEpsilon}};
  for (const tDouble& d : doubles) {
    named(t, "limits double").add(d.name).addChar(' ').addHex(zcheck::bitsOf(d.value));
    t.add(" isInf ")
        .addSigned(isInf(d.value))
        .add(" isinf ")
        .addSigned((nZORAK100::isinf)(d.value));
    t.add(" isNan ")
        .addSigned(isNan(d.value) != 0)
        .add(" isnan ")
        .addSigned((nZORAK100::isnan)(d.value) != 0);
    line(t);
  }
  // 32-bit x86 may quiet a signalling NaN on its way out of a function (docs/numeric.md).
  double signaling = numeric_limits<double>::signaling_NaN();
  line(named(t, "limits double signaling_NaN isNan").addSigned(isNan(signaling) != 0));
  const u64 integers[] = {(numeric_limits<u64>::min)(),      (numeric_limits<u64>::max)(),
                          numeric_limits<u64>::epsilon(),    numeric_limits<u64>::round_error(),
                          numeric_limits<u64>::denorm_min(), numeric_limits<u64>::infinity(),
                          numeric_limits<u64>::quiet_NaN(),  numeric_limits<u64>::signaling_NaN()};
  named(t, "limits u64");
  for (u64 v : integers) t.addChar(' ').addUnsigned(uint64_t(v));
  line(t);
}

void printRandom() {
  tText t;
  tRandom first;
  named(t, "random seed 1");
  for (int i = 0; i < 6; ++i) t.addChar(' ').addUnsigned(first());
  line(t);
  // Copied after six draws, so the copy and the original should both go on with the seventh. They
  // are separate objects, and the order in which the next line draws from them does not matter.
  tRandom copy(first);
  line(named(t, "random copy").addUnsigned(copy()).addChar(' ').addUnsigned(first()));
  tRandom seeded(u32(4294967295u));
  named(t, "random seed 4294967295");
  for (int i = 0; i < 6; ++i) t.addChar(' ').addUnsigned(seeded());
  line(t);
  seeded.setSeed(0);
  named(t, "random seed 0");
  for (int i = 0; i < 4; ++i) t.addChar(' ').addUnsigned(seeded());
  // first has drawn seven numbers by now, so after the assignment copy should answer with the
  // eighth, whatever it drew before.
  copy = first;
  line(t.add(" assigned ").addUnsigned(copy()).add(" MAX_RAND ").addUnsigned(tRandom::MAX_RAND));
}

template <class S>
tText& addString(tText& t, const S& s) {
  t.addChar('"');
  for (size_t i = 0; i < s.size(); ++i) {
    // The mask keeps every unit within four digits. Where char is signed, a byte 0xE9 is first
    // extended to 0xFFFFFFE9 and so prints as FFE9.
    u32 unit = u32(s.c_str()[i]) & 0xFFFF;
    if (unit >= 0x20 && unit < 0x7F) {
      t.addChar(char(unit));
    } else {
      t.add("\\u").addUnsigned(unit, 16, 4);
    }
  }
  return t.addChar('"');
}

void printEnvironment(const zcheck::tScratch& scratch) {
  zcheck::tConfiguration configuration(scratch);
  configuration.setText("SOFTWARE\\Corvane\\Common\\Installer", "ORVDIR", "C:\\Orv\\Main");
  configuration.setText("SOFTWARE\\Corvane\\Common\\Installer", "ORVSHAREDDIR", "");
  configuration.setText("SOFTWARE\\Corvane\\Quellix\\CurrentVersion", "Path", "D:\\Quellix\\x");
  configuration.setNumber("Software\\Corvane\\Quellix\\CurrentVersion", "NetworkConfigTimeout", 0);
  tText t;
  for (int round = 0; round < 2; ++round) {
    const char* when = round == 0 ? "configured" : "cleared";
    char b[32];
    for (char& c : b) c = 0;
    u32 n = copyOrvDirName(sizeof b, b, 0);
    line(named(t, when).add("copyOrvDirName ").addUnsigned(n).addChar(' ').addQuoted(b));
    n = copyOrvSharedDirName(sizeof b, b, 7);
    line(named(t, when).add("copyOrvSharedDirName ").addUnsigned(n).addChar(' ').addQuoted(b));
    n = copyQuellixDirName(4, b, 0);
    line(named(t, when).add("copyQuellixDirName short ").addUnsigned(n));
    line(named(t, when)
             .add("copyQuellixDirName negative ")
             .addUnsigned(copyQuellixDirName(sizeof b, b, -1)));
    void (*narrow[])(tString&, tStatus&) = {getOrvDirectoryName, getOrvSharedDirectoryName,
                                            getQuellixDirectoryName, getQuellix32DirectoryName};
    for (auto get : narrow) {
      tString s("x");
      tStatus status = 3;
      get(s, status);
      addString(named(t, when).add("narrow "), s).add(" status ").addSigned(status);
      line(t);
    }
    void (*wide[])(tWString&, tStatus&) = {getOrvDirectoryName, getOrvSharedDirectoryName,
                                           getOrvShared32DirectoryName, getQuellixDirectoryName,
                                           getQuellix32DirectoryName};
    for (auto get : wide) {
      tWString s;
      tStatus status = 0;
      get(s, status);
      addString(named(t, when).add("wide "), s).add(" status ").addSigned(status);
      line(t);
    }
    line(named(t, when)
             .add("timeout ")
             .addUnsigned(getNetworkConfigTimeoutMilliseconds())
             .addChar(' ')
             .addUnsigned(getNetworkConfigTimeoutMilliseconds(9)));
    configuration.clear();
  }
  line(named(t, "platform").addUnsigned(tPlatformInfo::getPlatform()));
}

// The scratch folder's own path never enters the transcript.
template <class S>
tText& addRelative(tText& t, const S& path, const zcheck::tScratch& scratch) {
  // path must begin with the scratch folder's path, because that many characters are dropped
  // without being compared.
  size_t skip = zcheck::length(scratch.path());
  t.add("<scratch>");
  for (size_t i = skip; i < path.size(); ++i) t.addChar(char(path.c_str()[i]));
  return t;
}

void printFilesystem(const zcheck::tScratch& scratch) {
  scratch.makeDir("tree");
  scratch.makeDir("tree/sub");
  scratch.makeDir("tree/empty");
  scratch.makeFile("tree/a.txt");
  scratch.makeFile("tree/b.txt");
  scratch.makeFile("tree/c.log");
  scratch.makeFile("tree/sub/d.txt");
  scratch.makeFile("tree/sub/e.txt");
  tText p, t;
  const char* patterns[] = {"*", "*.txt", "?.log", "c.log", "none"};
  for (const char* pattern : patterns) {
    for (i32 flags = 0; flags <= 3; flags += 3) {
      tVector<tString> names;
      names.push_back(tString("kept"));
      tStatus status = 0;
      getFilenamesInDirectory(tString(scratch.join("tree", p)), tString(pattern), names, status,
                              flags);
      sortNames(names);
      named(t, "list")
          .add(pattern)
          .addChar(' ')
          .addSigned(flags)
          .add(" status ")
          .addSigned(status)
          .addChar(':');
      for (const tString& name : names) {
        t.addChar(' ');
        if (zcheck::startsWith(name.c_str(), scratch.path())) {
          addRelative(t, name, scratch);
        } else {
          t.add(name.c_str());
        }
      }
      line(t);
    }
  }
  tVector<tWString> wideNames;
  tStatus status = 0;
  getFilenamesInDirectory(widened(scratch.join("tree/sub", p)), widened("*.txt"), wideNames, status,
                          0);
  sortNames(wideNames);
  named(t, "list wide status").addSigned(status).addChar(':');
  for (const tWString& name : wideNames) addRelative(t.addChar(' '), name, scratch);
  line(t);
  const char* refused[] = {"", "1abc", ".", "//server/share", "\\\\server"};
  for (const char* directory : refused) {
    tVector<tString> names;
    status = 0;
    getFilenamesInDirectory(tString(directory), tString("*"), names, status, 1);
    line(named(t, "list")
             .addQuoted(directory)
             .add(" status ")
             .addSigned(status)
             .add(" names ")
             .addUnsigned(names.size()));
  }

  const char* paths[] = {"tree", "tree/a.txt", "tree/none", "tree/sub/"};
  for (const char* relative : paths) {
    const tString path(scratch.join(relative, p));
    status = 0;
    named(t, "path").add(relative).add(" exists ").addUnsigned(pathExists(path));
    t.add(" wide ").addUnsigned(pathExists(widened(path.c_str())));
    t.add(" directory ").addUnsigned(isDirectory(path, status)).add(" status ").addSigned(status);
    t.add(" link ").addUnsigned(isSymlink(path));
    line(t);
  }
  const char* made[] = {"tree/new", "tree/new", "none/new", "tree/a.txt"};
  for (const char* relative : made) {
    status = 0;
    u32 result = createDirectory(tString(scratch.join(relative, p)), status);
    line(named(t, "createDirectory")
             .add(relative)
             .add(" -> ")
             .addUnsigned(result)
             .add(" status ")
             .addSigned(status));
  }
  const char* removed[] = {"tree/b.txt", "tree/b.txt", "tree/empty", "tree/sub"};
  for (const char* relative : removed) {
    status = 0;
    u32 result = removeFileOrDirectory(tString(scratch.join(relative, p)), status);
    line(named(t, "removeFileOrDirectory")
             .add(relative)
             .add(" -> ")
             .addUnsigned(result)
             .add(" status ")
             .addSigned(status));
  }
  const char* trees[] = {"tree/c.log", "tree", "tree"};
  for (const char* relative : trees) {
    status = 0;
    u32 result = removeDirectoryTree(tString(scratch.join(relative, p)), status);
    line(named(t, "removeDirectoryTree")
             .add(relative)
             .add(" -> ")
             .addUnsigned(result)
             .add(" status ")
             .addSigned(status)
             .add(" left ")
             .addUnsigned(scratch.exists("tree")));
  }
}

void printCounters() {
  tText t;
  const tCPUCycleCounter* counters[] = {getCPUCycleCounter(), getSaferCPUCycleCounter()};
  line(named(t, "counter same as gCPUCycleCounter").addUnsigned(counters[0] == gCPUCycleCounter));
  const u32 values[] = {0, 1, 7, 30, 1500, 9999, 123456789, 4294967295u};
  for (const tCPUCycleCounter* c : counters) {
    named(t, c == counters[0] ? "counter normal" : "counter safer");
    t.addUnsigned(uint64_t(c->getFrequency())).addChar(' ').addSigned(c->getCalibrationStatus());
    line(t.addChar(' ').addUnsigned(c->isPreciseTimebase()));
    for (u32 unit = 0; unit <= 7; ++unit) {
      tTimerTimeUnit u = tTimerTimeUnit(unit);
      named(t, "  unit").addUnsigned(unit).addChar(':');
      for (u32 v : values) {
        t.addChar(' ').addUnsigned(c->convertToCycles(v, u)).addChar('/');
        t.addUnsigned(uint64_t(c->convertToCycles(u64(v), u))).addChar('/');
        t.addUnsigned(c->convertFromCycles(v, u)).addChar('/');
        t.addUnsigned(uint64_t(c->convertFromCycles(u64(uint64_t(v) * 1000003u), u)));
      }
      line(t);
    }
  }
  uint64_t ms = readCPUCounterValue_u64_ms();
  uint64_t us = readCPUCounterValue_u64_us();
  uint64_t ns = readCPUCounterValue_u64_ns();
  line(named(t, "readings in order")
           .addUnsigned(ms != 0 && ms <= (us + 999) / 1000 && us <= (ns + 999) / 1000));
}

void printTimer() {
  tText t;
  struct tUnitCase {
    u32 timeout;
    tTimerTimeUnit unit;
  };
  const tUnitCase cases[] = {{30, kTimerTimeUnitMilliseconds},
                             {31, kTimerTimeUnitMilliseconds},
                             {30999, kTimerTimeUnitMicroseconds},
                             {31000000, kTimerTimeUnitNanoseconds},
                             {4294967295u, kTimerTimeUnitPicoseconds},
                             {1, kTimerTimeUnitSeconds},
                             {0, kTimerTimeUnitHours},
                             {1, tTimerTimeUnit(7)}};
  for (const tUnitCase& c : cases) {
    tStatus status = 0;
    tTimerTimeoutSpinPrecise timer(c.timeout, c.unit, 0, &status);
    tStatus started = 0;
    timer.start(&started);
    tStatus stopped = 0;
    timer.stop(&stopped);
    named(t, "timer").addUnsigned(c.timeout).addChar(' ').addUnsigned(u32(c.unit)).add(" -> ");
    line(t.addSigned(status).add(" start ").addSigned(started).add(" stop ").addSigned(stopped));
  }
  const u32 counts[] = {90000000u, 90000001u, 0};
  for (u32 count : counts) {
    tStatus status = 0;
    tTimerTimeoutSpinPrecise timer(count, 1, &status);
    tStatus again = 4;
    timer.start(&again);
    tStatus running = 0;
    timer.setTimeout(count, &running);
    tStatus unit = 0;
    timer.setTimeout(31, kTimerTimeUnitMilliseconds, &unit);
    named(t, "timer counts").addUnsigned(count).add(" -> ").addSigned(status);
    line(t.add(" start again ")
             .addSigned(again)
             .add(" set while running ")
             .addSigned(running)
             .add(" unit ")
             .addSigned(unit));
  }
  tTimerTimeoutSpinPrecise plain;
  tStatus status = -7;
  plain.start(&status);
  line(named(t, "timer negative status")
           .addSigned(status)
           .add(" elapsed ")
           .addUnsigned(plain.getElapsedTime(&status))
           .add(" reached ")
           .addUnsigned(plain.isTimeoutElapsed()));
}

const u32 kDeviceId = 0x00AB1002;

void printBus() {
  alignas(8) unsigned char windows[6][32] = {};
  ztest::tCountingBus deviceBus;
  deviceBus.configuration = 0x600D;
  ztest::tFakeDevice device;
  device.bus = &deviceBus;
  ztest::tRegisteredDevice registration(kDeviceId, &device);
  tText t;
  tStatus status = 0;
  iBus* bus = new tMemMappedBus(kDeviceId, windows[0], 32, windows[1], 32, windows[2], 32, nullptr,
                                32, windows[4], 0, windows[5], 32, &status);
  line(named(t, "bus constructed")
           .addSigned(status)
           .add(" acquired ")
           .addSigned(device.acquireCalls));
  const u32 kinds[][2] = {{0, 0}, {0, 9}, {3, 1}, {3, 2}, {3, 4}, {3, 5},
                          {3, 6}, {3, 0}, {3, 7}, {1, 1}, {2, 1}, {4, 1}};
  for (auto& k : kinds) {
    status = 2;
    void* address = bus->getMappedAddress(k[0], k[1], 4, &status);
    named(t, "bus getMappedAddress").addUnsigned(k[0]).addChar(' ').addUnsigned(k[1]).add(" -> ");
    if (address == nullptr) {
      t.add("null");
    } else {
      for (int w = 0; w < 6; ++w) {
        unsigned char* base = windows[w];
        if (address >= base && address < base + 32) {
          t.add("window ").addUnsigned(w + 1).add(" +").addUnsigned(
              uint64_t(static_cast<unsigned char*>(address) - base));
        }
      }
    }
    line(t.add(" status ").addSigned(status));
  }
  void* w1 = bus->getMappedAddress(3, 1, 0, nullptr);
  bus->write8(w1, 1, 0x81, nullptr);
  bus->write16(w1, 2, 0x8283, nullptr);
  bus->write32(w1, 4, 0x84858687u, nullptr);
  bus->write8(3, 1, 0, 0x11, &status);
  bus->write64(3, 1, 0, u64(1), &status);
  named(t, "bus window 1");
  for (int i = 0; i < 8; ++i) t.addChar(' ').addUnsigned(windows[0][i], 16, 2);
  line(t);
  status = 0;
  named(t, "bus reads")
      .addUnsigned(bus->read8(w1, 1, nullptr))
      .addChar(' ')
      .addUnsigned(bus->read16(w1, 2, nullptr));
  t.addChar(' ')
      .addUnsigned(bus->read32(w1, 4, nullptr))
      .addChar(' ')
      .addUnsigned(bus->read8(3, 1, 0, &status));
  t.addChar(' ')
      .addUnsigned(bus->read16(3, 1, 0, &status))
      .addChar(' ')
      .addUnsigned(bus->read32(3, 1, 0, &status));
  t.addChar(' ')
      .addUnsigned(bus->read32(3, 1, 0, 0, &status))
      .addChar(' ')
      .addUnsigned(uint64_t(bus->read64(3, 1, 0, &status)));
  line(t.add(" status ").addSigned(status));
  named(t, "bus passed on")
      .addUnsigned(bus->readConfiguration(8, &status))
      .addChar(' ')
      .addUnsigned(bus->getType().getValue());
  line(t.add(" calls ").addSigned(deviceBus.totalCalls()));
  delete bus;
  line(named(t, "bus deleted released").addSigned(device.releaseCalls));
}

}  // namespace

int main() {
  zcheck::tScratch scratch("zoraku-scenario");
  if (!scratch.ok()) {
    zcheck::write("scenario: no scratch folder\n");
    return 1;
  }
  // The lines appear in the order of these calls, so moving one changes the transcript.
  printVersions();
  printVersionChecks();
  printConversions();
  printStringHelpers();
  printLimits();
  printRandom();
  printEnvironment(scratch);
  printFilesystem(scratch);
  printCounters();
  printTimer();
  printBus();
  // The result is 0 whatever the library answered; a wrong answer shows only in the comparison of
  // the output.
  return 0;
}
