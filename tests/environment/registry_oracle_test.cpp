// The configuration store against the registry itself: each .reg text below is imported into
// the registry with "reg import" and read back both through the registry and through the
// store's parser over the same bytes. Every key, every value and every answer of the
// environment functions must agree.
//
// Runs in the Windows builds (under Wine, in its scratch prefix). reg.exe of the process's own
// width imports the text into the process's native view, where a 32-bit process also asks for
// the 32-bit view (its own, in a 32-bit prefix or under WoW64); a 64-bit process asking for the
// 32-bit view (the timeout's access mask) reads SOFTWARE\WOW6432Node. The store behind the seam
// is read in the same views.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <zoraku/environment.h>

#include "os/registry.h"
#include "store/registry_store.h"
#include "store/registry_text.h"
#include "store/unicode_text.h"
#include "support/registry_views.h"
#include "support/scratch_dir.h"

namespace {

using namespace nZORAK100;

typedef std::vector<uint8_t> tBytes;

// ---- Encodings of a fixture -------------------------------------------------------------

std::wstring fromUtf8(const std::string& text) {
  // MultiByteToWideChar treats a source length of zero as an error, so empty text is answered
  // here.
  if (text.empty()) return std::wstring();
  // The first call only counts the units and the second fills them in. With an explicit length no
  // terminating zero is counted or written.
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// Starts with the byte order mark FF FE, then writes each unit low byte first, so "A" becomes 41
// 00. A character beyond 16 bits is already two units in the wide text.
tBytes asUtf16(const std::string& utf8) {
  tBytes out = {0xFF, 0xFE};
  for (wchar_t unit : fromUtf8(utf8)) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return out;
}

bool isAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// ---- The store behind the registry seam ------------------------------------------------

const tBytes* gStoreText = nullptr;

// What an opened key is in the store's case: just its path. The store has no open state, so each
// query searches the text again with this path.
struct tStoreKey {
  tWString path;
};

i32 storeOpen(const std::wstring& path, u32 access, nOs::tRegistryKey* key) {
  tStoreKey* opened = new tStoreKey;
  bool view32 = sizeof(void*) == 8 && (access & KEY_WOW64_32KEY) != 0;
  nRegistryStore::appendViewPath(path.c_str(), path.size(), view32, opened->path);
  i32 result = nRegistryStore::findKey(gStoreText->data(), gStoreText->size(), opened->path.c_str(),
                                       opened->path.size());
  if (result != 0) {
    delete opened;
    return result;
  }
  *key = opened;
  return 0;
}
i32 storeOpenA(nOs::tRegistryRoot, const char* path, u32, u32 access, nOs::tRegistryKey* key) {
  return storeOpen(fromUtf8(path), access, key);
}
i32 storeOpenW(nOs::tRegistryRoot, const tWChar* path, u32, u32 access, nOs::tRegistryKey* key) {
  return storeOpen(path, access, key);
}
i32 storeQuery(nOs::tRegistryKey key, const std::wstring& name, bool narrow, u32* type,
               uint8_t* data, u32* size) {
  tStoreKey* opened = static_cast<tStoreKey*>(key);
  return nRegistryStore::queryValue(gStoreText->data(), gStoreText->size(), opened->path.c_str(),
                                    opened->path.size(), name.c_str(), name.size(), narrow, type,
                                    data, size);
}
i32 storeQueryA(nOs::tRegistryKey key, const char* name, u32* type, uint8_t* data, u32* size) {
  return storeQuery(key, fromUtf8(name != nullptr ? name : ""), true, type, data, size);
}
i32 storeQueryW(nOs::tRegistryKey key, const tWChar* name, u32* type, uint8_t* data, u32* size) {
  return storeQuery(key, name != nullptr ? name : L"", false, type, data, size);
}
i32 storeClose(nOs::tRegistryKey key) {
  delete static_cast<tStoreKey*>(key);
  return 0;
}

// While this object lives, the environment functions read the given text in place of the registry.
// Only a pointer to the text is kept, so the text must outlive it, and there can be one at a time
// because gStoreText is shared.
class tStoreSeam {
 public:
  explicit tStoreSeam(const tBytes& text) : guard_(nOs::registryCalls()) {
    gStoreText = &text;
    nOs::tRegistryCalls& calls = nOs::registryCalls();
    calls.openKeyA = storeOpenA;
    calls.openKeyW = storeOpenW;
    calls.queryValueA = storeQueryA;
    calls.queryValueW = storeQueryW;
    calls.closeKey = storeClose;
  }
  ~tStoreSeam() { gStoreText = nullptr; }

 private:
  nOs::tOsOverride<nOs::tRegistryCalls> guard_;
};

// ---- What the environment functions answer, as one text --------------------------------

std::string hex(const void* data, size_t size) {
  std::string out;
  // Each byte prints as two digits and a terminating zero, which fits.
  char digits[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<const uint8_t*>(data)[i]);
    out += digits;
  }
  return out;
}

// Calls the environment functions and writes results, statuses and texts into one transcript. The
// test makes one transcript over the registry and one over the store, so a single string
// comparison covers them all. With narrowToo false the narrow forms are left out.
std::string answers(bool narrowToo) {
  std::ostringstream out;
  // These pointer types select the narrow or wide overload of names that exist in both forms.
  typedef void (*tNarrow)(tString&, tStatus&);
  typedef void (*tWide)(tWString&, tStatus&);
  const std::pair<const char*, tNarrow> narrowForms[] = {
      {"getOrvDirectoryName", getOrvDirectoryName},
      {"getOrvSharedDirectoryName", getOrvSharedDirectoryName},
      {"getQuellixDirectoryName", getQuellixDirectoryName}};
  const std::pair<const char*, tWide> wideForms[] = {
      {"getOrvDirectoryName", getOrvDirectoryName},
      {"getOrvSharedDirectoryName", getOrvSharedDirectoryName},
      {"getOrvShared32DirectoryName", getOrvShared32DirectoryName},
      {"getQuellixDirectoryName", getQuellixDirectoryName},
      {"getQuellix32DirectoryName", getQuellix32DirectoryName}};
  // Each form runs with a clear status and with one already set to 3, so the handling of an
  // earlier error is compared too.
  for (tStatus before : {0, 3}) {
    for (const auto& form : wideForms) {
      tStatus status = before;
      // The starting text makes it visible whether a call appended, replaced or left the string
      // alone.
      tWString s(L"pre");
      form.second(s, status);
      // Hex shows the wide text unit by unit, including units that would not print; a wchar_t is
      // two bytes on Windows.
      out << form.first << "/wide " << before << ": " << status << " "
          << hex(s.c_str(), s.size() * 2) << "\n";
    }
    if (!narrowToo) continue;
    for (const auto& form : narrowForms) {
      tStatus status = before;
      tString s("pre");
      form.second(s, status);
      out << form.first << "/narrow " << before << ": " << status << " " << s.c_str() << "\n";
    }
  }
  const std::pair<const char*, u32 (*)(u32, char*, tStatus)> bufferForms[] = {
      {"copyOrvDirName", copyOrvDirName},
      {"copyOrvSharedDirName", copyOrvSharedDirName},
      {"copyQuellixDirName", copyQuellixDirName}};
  for (const auto& form : bufferForms) {
    char buffer[512];
    // Zeroed so that bytes a call leaves unwritten cannot differ between the two transcripts.
    std::memset(buffer, 0, sizeof buffer);
    if (!narrowToo) break;  // narrow bytes: the ANSI code page against UTF-8
    u32 count = form.second(sizeof buffer, buffer, 0);
    out << form.first << ": " << count << " " << hex(buffer, count)
        << " short: " << form.second(4, buffer, 0) << "\n";
  }
  // Asked without an argument and with 77, so a fallback that depends on the argument shows up in
  // the transcript.
  out << "timeout: " << getNetworkConfigTimeoutMilliseconds() << " "
      << getNetworkConfigTimeoutMilliseconds(77) << "\n";
  return out.str();
}

// ---- The keys and value names a text mentions ------------------------------------------

// Names compare without case, as in the registry.
std::wstring upper(std::wstring text) {
  // CharUpperBuffW works in place and keeps the length, so "ß" does not turn into "SS": "Größe"
  // and "GRÖSSE" remain two names, while "größe" equals the first.
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}
// Orders by the uppercase copies, so spellings that differ only in case share one entry in the
// sets and maps below.
struct tNoCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return upper(a) < upper(b);
  }
};
typedef std::set<std::wstring, tNoCase> tNames;

// Collects the keys and value names a text mentions, not their data. Removed ones are collected as
// well, which lets the comparison confirm that they are absent on both sides.
class tMentions : public nRegistryText::tRegistryTextHandler {
 public:
  // Splits the path at the first backslash into root and rest: HKLM\SOFTWARE\Corvane\Gone is filed
  // as SOFTWARE\Corvane\Gone. The flag is ignored, so a key is listed however the text mentions
  // it.
  bool onKey(const tWChar* path, size_t length, bool) override {
    std::wstring p(path, length);
    size_t slash = p.find(L'\\');
    std::wstring root = p.substr(0, slash);
    // Cleared before the root is checked, so values under another root are not added to the key
    // before them.
    current_ = nullptr;
    if (upper(root) != L"HKEY_LOCAL_MACHINE" && upper(root) != L"HKLM") {
      return true;
    }
    std::wstring rest = slash == std::wstring::npos ? L"" : p.substr(slash + 1);
    // The lookup lists the key even if no values follow. Entries of a std::map do not move, so the
    // pointer stays good as more keys arrive.
    current_ = &keys[rest];
    return true;
  }
  bool onValue(const tWChar* name, size_t length, bool, u32, const uint8_t*, size_t) override {
    // A null pointer here means the values belong to a root that is not compared.
    if (current_ != nullptr) current_->insert(std::wstring(name, length));
    return true;
  }
  std::map<std::wstring, tNames, tNoCase> keys;

 private:
  tNames* current_ = nullptr;
};

// ---- The registry side -----------------------------------------------------------------

void removeCorvaneTree() {
  LONG result = ztest::removeCorvaneTreeInBothViews();
  ASSERT_EQ(ERROR_SUCCESS, result);
}

void importFile(const std::string& path) {
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::wstring exe = std::wstring(system) + L"\\reg.exe";
  std::wstring windowsPath = fromUtf8(path);
  for (wchar_t& c : windowsPath) {
    if (c == L'/') c = L'\\';
  }
  std::wstring command = L"reg import \"" + windowsPath + L"\"";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION process;
  ASSERT_TRUE(CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process))
      << GetLastError();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 120000));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(nul);
}

struct tRealValue {
  DWORD type;
  tBytes data;
};

// Lists all values of an open key by raising the index until the enumeration stops succeeding. The
// key stays open and belongs to the caller.
std::map<std::wstring, tRealValue> realValues(HKEY key) {
  std::map<std::wstring, tRealValue> values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    // Counted in characters and overwritten with the actual length by each call, so it has to be
    // set again for every index. A value name has at most 16383 characters, plus the terminating
    // zero.
    DWORD nameLength = 16384;
    DWORD type = 0, size = 0;
    // No data buffer is passed: this call gives the name, type and size, and the data is then read
    // by name into a buffer of that size.
    LONG result = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS) break;
    tRealValue value;
    value.type = type;
    value.data.resize(size);
    DWORD read = size;
    RegQueryValueExW(key, name, nullptr, nullptr, value.data.data(), &read);
    value.data.resize(read);
    values[std::wstring(name, nameLength)] = value;
  }
  return values;
}

// Wide counterpart of the check above, used to decide which value names can be queried in narrow
// form.
bool isAscii(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Gives readable trace messages and the names for narrow queries. Names that contain a "?" from
// this conversion are skipped before their narrow result is compared.
std::string narrowOf(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Every key and value the text mentions, compared one by one.
void compareKeysAndValues(const tBytes& text) {
  tMentions mentions;
  ASSERT_EQ(nRegistryText::kParseOk,
            nRegistryText::parseRegistryText(text.data(), text.size(), mentions, nullptr));
  for (const auto& entry : mentions.keys) {
    const std::wstring& path = entry.first;
    SCOPED_TRACE("key " + narrowOf(path));
    tWString storePath;
    nRegistryStore::appendViewPath(path.c_str(), path.size(), false, storePath);
    bool storeHas =
        nRegistryStore::findKey(text.data(), text.size(), storePath.c_str(), storePath.size()) == 0;
    HKEY key;
    bool realHas = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == 0;
    ASSERT_EQ(realHas, storeHas);
    if (!realHas) continue;

    std::map<std::wstring, tRealValue> real = realValues(key);
    size_t storeCount = 0;
    for (const std::wstring& name : entry.second) {
      SCOPED_TRACE("value " + narrowOf(name));
      for (bool narrow : {false, true}) {
        u32 type = 0, size = 0;
        i32 found = nRegistryStore::queryValue(text.data(), text.size(), storePath.c_str(),
                                               storePath.size(), name.c_str(), name.size(), narrow,
                                               &type, nullptr, &size);
        DWORD realType = 0, realSize = 0;
        LONG realFound = narrow ? RegQueryValueExA(key, std::string(narrowOf(name)).c_str(),
                                                   nullptr, &realType, nullptr, &realSize)
                                : RegQueryValueExW(key, name.empty() ? nullptr : name.c_str(),
                                                   nullptr, &realType, nullptr, &realSize);
        if (narrow && !isAscii(name)) continue;  // names outside ASCII: wide only
        ASSERT_EQ(realFound == 0, found == 0) << (narrow ? "narrow" : "wide");
        if (found != 0) continue;
        EXPECT_EQ(realType, type);
        tBytes data(size);
        u32 read = size;
        nRegistryStore::queryValue(text.data(), text.size(), storePath.c_str(), storePath.size(),
                                   name.c_str(), name.size(), narrow, nullptr, data.data(), &read);
        if (narrow) {
          // The registry's narrow text is the ANSI code page, the store's UTF-8: they agree
          // where the text is ASCII.
          tBytes realData(realSize);
          RegQueryValueExA(key, narrowOf(name).c_str(), nullptr, nullptr, realData.data(),
                           &realSize);
          realData.resize(realSize);
          if (isAscii(std::string(data.begin(), data.end()))) {
            EXPECT_EQ(hex(realData.data(), realData.size()), hex(data.data(), data.size()))
                << "narrow";
          }
        } else {
          ++storeCount;
          bool listed = false;
          for (const auto& r : real) {
            if (upper(r.first) == upper(name)) {
              listed = true;
              EXPECT_EQ(r.second.type, type);
              EXPECT_EQ(hex(r.second.data.data(), r.second.data.size()),
                        hex(data.data(), data.size()));
            }
          }
          EXPECT_TRUE(listed);
        }
      }
    }
    EXPECT_EQ(real.size(), storeCount) << "values the registry holds beyond the store's";
    RegCloseKey(key);
  }
}

struct tFixture {
  const char* name;
  std::string text;  // UTF-8
};

// The fixtures join these pieces: the header picks the format, and the two key lines open the
// sections that most fixtures write to.
const std::string kV5 = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kInstaller = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer]\r\n";
const std::string kQuellix = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Quellix\\CurrentVersion]\r\n";

std::vector<tFixture> fixtures() {
  std::vector<tFixture> list = {
      {"directories and timeout",
       kV5 + kInstaller +
           "\"ORVDIR\"=\"C:\\\\Corvane\\\\Main\"\r\n\"ORVSHAREDDIR\"=\"D:\\\\Shared\"\r\n" +
           kQuellix + "\"Path\"=\"C:\\\\Quellix\"\r\n\"NetworkConfigTimeout\"=dword:00002710\r\n"},
      {"timeout as text", kV5 + kQuellix + "\"NetworkConfigTimeout\"=\"5000\"\r\n"},
      {"timeout zero", kV5 + kQuellix + "\"NetworkConfigTimeout\"=dword:0\r\n"},
      {"timeout of two bytes", kV5 + kQuellix + "\"NetworkConfigTimeout\"=hex(4):10,27\r\n"},
      {"timeout of eight bytes",
       kV5 + kQuellix + "\"NetworkConfigTimeout\"=hex(4):10,27,00,00,00,00,00,00\r\n"},
      {"timeout as a qword",
       kV5 + kQuellix + "\"NetworkConfigTimeout\"=hex(b):10,27,00,00,00,00,00,00\r\n"},
      {"removals and later lines",
       kV5 + kInstaller + "\"ORVDIR\"=\"first\"\r\n\"ORVSHAREDDIR\"=\"shared\"\r\n" +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer\\Sub]\r\n\"s\"=\"1\"\r\n" +
           kQuellix + "\"Path\"=\"q\"\r\n" + kInstaller +
           "\"orvdir\"=\"second\"\r\n\"ORVSHAREDDIR\"=-\r\n" +
           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Quellix]\r\n\"Path\"=\"ignored\"\r\n" +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Quellix\\CurrentVersion\\Child]\r\n\"c\"="
           "\"1\"\r\n" +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Gone]\r\n\"g\"=\"1\"\r\n[-HKEY_LOCAL_"
           "MACHINE\\SOFTWARE\\Corvane\\Gone]\r\n" +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Gone]\r\n\"h\"=\"2\"\r\n"},
      {"case of keys and names",
       kV5 +
           "[hkey_local_machine\\software\\corvane\\COMMON\\installer]\r\n\"orvDir\"="
           "\"lower\"\r\n" +
           "[HKLM\\SOFTWARE\\Corvane\\Common\\Installer]\r\n\"ORVSHAREDDIR\"=\"short root\"\r\n" +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Ärger]\r\n\"Größe\"=\"1\"\r\n\"GRÖSSE\"="
           "\"2\"\r\n\"größe\"=\"3\"\r\n" +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\ärger]\r\n\"ÄÖÜ\"=\"4\"\r\n\"äöü\"=\"5\"\r\n"},
      {"blanks, comments and continuation lines",
       kV5 + "; leading comment\r\n# another\r\n   " + kInstaller +
           "  \"ORVDIR\" = \"spaced\" ; tail\r\n" +
           "\t\"ORVSHAREDDIR\"=hex(1):73,00,\\\r\n  68,00,\\\r\n\r\n ; between\r\n  00,00\r\n" +
           kQuellix +
           "\"NetworkConfigTimeout\"=dword: 0000ea60 ; one minute\r\n\"b\"=hex:\\\r\n 01,02,\r\n"
           "\"b2\"=hex: 1, a,ff ;\r\n"},
      {"escapes", kV5 + kInstaller +
                      "\"ORVDIR\"=\"C:\\\\Dir "
                      "\\\"quoted\\\"\"\r\n\"ORVSHAREDDIR\"=\"line\\nbreak\\rret\"\r\n" +
                      "\"name \\\"with\\\" \\\\ marks\"=\"x\"\r\n\"multi\\nline name\"=\"y\"\r\n"},
      // Text-typed hex data that lacks its terminating zero is left out: the store keeps hex
      // data as written, the registry editor appends a zero unit.
      {"hex types", kV5 + kInstaller + "\"ORVDIR\"=hex(1):43,00,3a,00,5c,00,4e,00,00,00\r\n" +
                        "\"ORVSHAREDDIR\"=hex(2):25,00,50,00,25,00,00,00\r\n\"m\"=hex(7):41,00,00,"
                        "00,42,00,00,00,00,00\r\n"
                        "\"none\"=hex(0):\r\n\"q\"=hex(b):01,02,03,04,05,06,07,08\r\n\"b\"=hex:"
                        "\r\n\"big\"=hex(100):01\r\n" +
                        kQuellix + "\"Path\"=hex(1):41,00,42,00,00,00,43,00,00,00\r\n"},
      {"text that holds a zero",
       kV5 + kInstaller + "\"ORVDIR\"=hex(1):41,00,00,00,42,00,00,00\r\n"},
      {"REGEDIT4",
       "REGEDIT4\r\n\r\n" + kInstaller +
           "\"ORVDIR\"=\"C:\\\\Four\"\r\n\"ORVSHAREDDIR\"=hex(2):25,50,25,00\r\n"
           "\"s\"=hex(1):41,42,00\r\n\"m\"=hex(7):41,00,42,00,00\r\n\"b\"=hex:41,42\r\n" +
           kQuellix + "\"Path\"=hex(1):51,00\r\n\"NetworkConfigTimeout\"=dword:00000bb8\r\n"},
      {"text beyond ASCII", kV5 + kInstaller +
                                "\"ORVDIR\"=\"C:\\\\Prüfstand\\\\Größe "
                                "€\"\r\n\"ORVSHAREDDIR\"=\"D:\\\\測定\\\\\xF0\x9F\x98\x80\"\r\n" +
                                kQuellix + "\"Path\"=\"C:\\\\Ωμέγα\\\\Путь\"\r\n"},
      // The dotless i and the long s fold onto no ASCII capital: "ORVDıR" is a value of its own.
      {"dotless i and long s",
       kV5 + kInstaller +
           "\"ORVDIR\"=\"a\"\r\n\"ORVD\u0131R\"=\"b\"\r\n\"ORVSHAREDDIR\"=\"c\"\r\n" +
           "\"ORV\u017fHAREDDIR\"=\"d\"\r\n"},
      {"default and empty values",
       kV5 + kInstaller + "@=\"default\"\r\n\"ORVDIR\"=\"\"\r\n\"ORVSHAREDDIR\"=hex(1):\r\n" +
           kQuellix + "@=-\r\n"},
      {"a subkey makes its parents",
       kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer\\Deeper\\Still]\r\n\"x\"="
             "\"1\"\r\n"},
      {"key path with doubled and trailing backslashes",
       kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Corvane\\Common\\Installer\\]\r\n\"ORVDIR\"="
             "\"tidy\"\r\n"},
      {"line ends LF",
       "Windows Registry Editor Version "
       "5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer]\n"
       "\"ORVDIR\"=\"lf\"\n\"ORVSHAREDDIR\"=hex(1):41,00,\\\n  00,00\n"},
      {"line ends CR",
       "Windows Registry Editor Version "
       "5.00\r\r[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer]\r"
       "\"ORVDIR\"=\"cr\"\r\"ORVSHAREDDIR\"=hex(1):41,00,\\\r  00,00\r"},
      {"no line end at the end", kV5 + kInstaller + "\"ORVDIR\"=\"last\""},
  };
  std::ifstream example(std::string(ZORAKU_TEST_SOURCE_ROOT) + "/docs/examples/registry.reg",
                        std::ios::binary);
  std::string exampleText((std::istreambuf_iterator<char>(example)),
                          std::istreambuf_iterator<char>());
  list.push_back({"docs/examples/registry.reg", exampleText});
  return list;
}

// Clears the tree before the test, in case an earlier run left keys behind, and afterwards so that
// nothing stays in the registry.
class RegistryOracle : public ::testing::Test {
 protected:
  void SetUp() override { removeCorvaneTree(); }
  void TearDown() override { removeCorvaneTree(); }
};

TEST_F(RegistryOracle, StoreAgreesWithTheImportedRegistry) {
  ztest::tScratchDir dir;
  for (const tFixture& fixture : fixtures()) {
    ASSERT_FALSE(fixture.text.empty()) << fixture.name;
    // Each in the encoding the registry editor writes with its header: version 5 as UTF-16LE,
    // REGEDIT4 as 8-bit text (kept to ASCII: the editor reads it in the ANSI code page, the
    // store as UTF-8). The editor takes the hex text types of any 8-bit file as 8-bit text,
    // the store by the header (docs/configuration-store.md), so the other pairings differ
    // on purpose.
    bool version4 = fixture.text.compare(0, 8, "REGEDIT4") == 0;
    std::vector<std::pair<std::string, tBytes>> encodings;
    if (version4) {
      ASSERT_TRUE(isAscii(fixture.text)) << fixture.name;
      encodings.push_back({"8-bit", tBytes(fixture.text.begin(), fixture.text.end())});
    } else {
      encodings.push_back({"UTF-16LE", asUtf16(fixture.text)});
    }
    for (const auto& encoding : encodings) {
      SCOPED_TRACE(std::string(fixture.name) + " (" + encoding.first + ")");
      const tBytes& text = encoding.second;
      tMentions check;
      nRegistryText::tParseError error{0, 0};
      ASSERT_EQ(nRegistryText::kParseOk,
                nRegistryText::parseRegistryText(text.data(), text.size(), check, &error))
          << "line " << error.line;

      removeCorvaneTree();
      std::string file = dir / "fixture.reg";
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(text.data()),
                 static_cast<std::streamsize>(text.size()));
      importFile(file);

      bool narrowToo = isAscii(fixture.text);
      std::string fromRegistry = answers(narrowToo);
      std::string fromStore;
      {
        tStoreSeam store(text);
        fromStore = answers(narrowToo);
      }
      EXPECT_EQ(fromRegistry, fromStore);
      compareKeysAndValues(text);
    }
  }
}

}  // namespace
