// What a registry text means for key and value queries: existence, removal, later lines
// winning, case, the sizes of narrow and wide answers, and the 32-bit view's paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "environment/fake_registry.h"
#include "os/registry.h"
#include "store/registry_store.h"

namespace {

using namespace nZORAK100;
using ztest::wide;

// Made of the library's own wide character type, so c_str() fits the store's parameters without a
// cast.
typedef std::basic_string<tWChar> tWide;

struct tAnswer {
  // Starts as a value other than 0, so an answer that was never filled in cannot pass for success.
  i32 result = -1;
  u32 type = 0;
  u32 size = 0;  // the byte count the query left
  std::vector<uint8_t> data;
};

class RegistryStore : public ::testing::Test {
 protected:
  void use(const std::string& body) {
    text_ = "Windows Registry Editor Version 5.00\r\n\r\n" + body;
  }
  i32 find(const std::string& path) {
    tWide p = wide(path);
    return nRegistryStore::findKey(bytes(), text_.size(), p.c_str(), p.size());
  }
  tAnswer query(const std::string& path, const std::string& name, bool narrow = false,
                u32 bufferSize = 256) {
    tWide p = wide(path), n = wide(name);
    tAnswer answer;
    answer.data.assign(bufferSize, 0xEE);
    u32 size = bufferSize;
    answer.result =
        nRegistryStore::queryValue(bytes(), text_.size(), p.c_str(), p.size(), n.c_str(), n.size(),
                                   narrow, &answer.type, answer.data.data(), &size);
    answer.size = size;
    answer.data.resize(answer.result == 0 ? size : 0);
    return answer;
  }
  u32 sizeOf(const std::string& path, const std::string& name, bool narrow) {
    tWide p = wide(path), n = wide(name);
    u32 size = 12345;
    i32 result = nRegistryStore::queryValue(bytes(), text_.size(), p.c_str(), p.size(), n.c_str(),
                                            n.size(), narrow, nullptr, nullptr, &size);
    EXPECT_EQ(0, result);
    return size;
  }

 private:
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(text_.data()); }
  std::string text_;
};

std::vector<uint8_t> bytesOf(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A header brings its parent keys into being too, so "SOFTWARE" is found though no header names it
// alone. Paths match by whole components: "Install" is not found through "Installer".
TEST_F(RegistryStore, KeysExistThroughTheirHeadersAndTheirSubkeys) {
  use("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common\\Installer\\Deep]\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\r\n");
  EXPECT_EQ(0, find("SOFTWARE\\Corvane\\Common\\Installer\\Deep"));
  EXPECT_EQ(0, find("SOFTWARE\\Corvane\\Common\\Installer"));
  EXPECT_EQ(0, find("SOFTWARE"));
  EXPECT_EQ(0, find("software\\CORVANE\\common"));
  EXPECT_EQ(nOs::kRegistryFileNotFound, find("SOFTWARE\\Corvane\\Common\\Install"));
  EXPECT_EQ(nOs::kRegistryFileNotFound, find("SOFTWARE\\Corvane\\Common\\Installer\\Deeper"));
  EXPECT_EQ(nOs::kRegistryFileNotFound, find("SOFTWARE\\Other"));  // another root
}

TEST_F(RegistryStore, RemovalsAndLaterLinesWin) {
  // The text is applied from top to bottom. A gets a second header, which adds to the first:
  // "gone" is deleted and "TWICE" replaces "twice". B is removed, and the value line under its
  // removal header has no effect. C is removed and made again, so only "new" remains.
  use("[HKLM\\SOFTWARE\\A]\r\n\"keep\"=\"1\"\r\n\"gone\"=\"1\"\r\n\"twice\"=\"1\"\r\n"
      "[HKLM\\SOFTWARE\\A\\Sub]\r\n\"s\"=\"1\"\r\n"
      "[HKLM\\SOFTWARE\\B]\r\n\"b\"=\"1\"\r\n"
      "[HKLM\\SOFTWARE\\A]\r\n\"gone\"=-\r\n\"TWICE\"=\"2\"\r\n"
      "[-HKLM\\SOFTWARE\\B]\r\n\"ignored\"=\"1\"\r\n"
      "[HKLM\\SOFTWARE\\C]\r\n\"old\"=\"1\"\r\n[-HKLM\\SOFTWARE\\C]\r\n[HKLM\\SOFTWARE\\C]\r\n"
      "\"new\"=\"1\"\r\n"
      "[HKLM\\SOFTWARE\\D\\Child]\r\n[-hklm\\software\\d\\child]\r\n");
  EXPECT_EQ(0, query("SOFTWARE\\A", "keep").result);
  EXPECT_EQ(nOs::kRegistryFileNotFound, query("SOFTWARE\\A", "gone").result);
  tAnswer twice = query("SOFTWARE\\A", "twice");
  EXPECT_EQ(0, twice.result);
  // The character 2 as one UTF-16 unit, low byte first, then a two-byte NUL.
  EXPECT_EQ((std::vector<uint8_t>{'2', 0, 0, 0}), twice.data);
  EXPECT_EQ(0, query("SOFTWARE\\A\\Sub", "s").result);
  EXPECT_EQ(nOs::kRegistryFileNotFound, find("SOFTWARE\\B"));
  EXPECT_EQ(nOs::kRegistryFileNotFound, query("SOFTWARE\\B", "b").result);
  EXPECT_EQ(nOs::kRegistryFileNotFound, query("SOFTWARE\\B", "ignored").result);
  EXPECT_EQ(0, find("SOFTWARE\\C"));
  EXPECT_EQ(nOs::kRegistryFileNotFound, query("SOFTWARE\\C", "old").result);
  EXPECT_EQ(0, query("SOFTWARE\\C", "new").result);
  EXPECT_EQ(0, find("SOFTWARE\\D"));  // made by its child, which is gone again
  EXPECT_EQ(nOs::kRegistryFileNotFound, find("SOFTWARE\\D\\Child"));
}

TEST_F(RegistryStore, RemovingAParentTakesTheKeyAndItsValues) {
  use("[HKLM\\SOFTWARE\\A\\B]\r\n\"v\"=\"1\"\r\n[-HKLM\\SOFTWARE\\A]\r\n[HKLM\\SOFTWARE\\A\\B]"
      "\r\n");
  EXPECT_EQ(0, find("SOFTWARE\\A\\B"));
  EXPECT_EQ(nOs::kRegistryFileNotFound, query("SOFTWARE\\A\\B", "v").result);
}

TEST_F(RegistryStore, ValueNamesCompareWithoutCase) {
  use("[HKLM\\SOFTWARE\\Ä]\r\n\"Prüfung\"=\"1\"\r\n\"Ωmega\"=\"2\"\r\n\"Путь\"=\"3\"\r\n@="
      "\"d\"\r\n");
  EXPECT_EQ(0, query("software\\ä", "PRÜFUNG").result);
  EXPECT_EQ(0, query("SOFTWARE\\Ä", "ωMEGA").result);
  EXPECT_EQ(0, query("SOFTWARE\\Ä", "пУТЬ").result);
  EXPECT_EQ(nOs::kRegistryFileNotFound, query("SOFTWARE\\Ä", "Prufung").result);
  tAnswer byDefault = query("SOFTWARE\\Ä", "");
  EXPECT_EQ(0, byDefault.result);
  EXPECT_EQ((std::vector<uint8_t>{'d', 0, 0, 0}), byDefault.data);
}

// Text answers in the width asked: narrow length + 1 bytes of UTF-8, wide 2 × (length + 1)
// bytes of UTF-16; every other type as its raw bytes.
TEST_F(RegistryStore, AnswersInTheWidthAsked) {
  use("[HKLM\\SOFTWARE\\A]\r\n\"t\"=\"C:\\\\Prüfung\"\r\n\"e\"=\"\"\r\n"
      "\"x\"=hex(2):25,00,41,00,25,00,00,00\r\n\"b\"=hex:00,ff,41\r\n\"d\"=dword:00000bb8\r\n"
      "\"odd\"=hex(1):41,00,42\r\n");
  EXPECT_EQ(12u, sizeOf("SOFTWARE\\A", "t", true));  // C : \ P r ü(2) f u n g NUL
  EXPECT_EQ(22u, sizeOf("SOFTWARE\\A", "t", false));
  EXPECT_EQ(1u, sizeOf("SOFTWARE\\A", "e", true));
  EXPECT_EQ(2u, sizeOf("SOFTWARE\\A", "e", false));

  tAnswer narrow = query("SOFTWARE\\A", "t", true);
  EXPECT_EQ(1u, narrow.type);
  EXPECT_EQ(bytesOf(std::string("C:\\Pr\xC3\xBC"
                                "fung") +
                    '\0'),
            narrow.data);
  tAnswer expandable = query("SOFTWARE\\A", "x", true);
  EXPECT_EQ(2u, expandable.type);
  EXPECT_EQ(bytesOf(std::string("%A%") + '\0'), expandable.data);
  EXPECT_EQ((std::vector<uint8_t>{'%', 0, 'A', 0, '%', 0, 0, 0}), query("SOFTWARE\\A", "x").data);

  for (bool n : {true, false}) {
    tAnswer binary = query("SOFTWARE\\A", "b", n);
    EXPECT_EQ(3u, binary.type);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0xff, 0x41}), binary.data);
    tAnswer dword = query("SOFTWARE\\A", "d", n);
    EXPECT_EQ(4u, dword.type);
    EXPECT_EQ((std::vector<uint8_t>{0xb8, 0x0b, 0, 0}), dword.data);
  }
  // Text of an odd byte count: the whole units only, narrow; the bytes as they are, wide.
  EXPECT_EQ(bytesOf("A"), query("SOFTWARE\\A", "odd", true).data);
  EXPECT_EQ((std::vector<uint8_t>{'A', 0, 'B'}), query("SOFTWARE\\A", "odd").data);
}

// The narrow answer of UTF-16 data (hex(1), hex(2), hex(7)) replaces each lone surrogate with
// U+FFFD, as the registry's narrow call does; the wide answer keeps the bytes as they are.
TEST_F(RegistryStore, NarrowAnswersReplaceEachLoneSurrogate) {
  struct tCase {
    const char* hex;  // the UTF-16LE bytes of a hex(1) value
    std::string narrow;
  };
  const tCase cases[] = {
      {"41,00,00,d8,42,00,00,00", std::string("A\xEF\xBF\xBD"
                                              "B") +
                                      '\0'},
      {"00,dc", "\xEF\xBF\xBD"},
      {"ff,dc,00,00", std::string("\xEF\xBF\xBD") + '\0'},
      {"3d,d8,00,de,00,00", std::string("\xF0\x9F\x98\x80") + '\0'},
      {"41,00,3d,d8", "A\xEF\xBF\xBD"},  // a high surrogate at the end
      {"00,de,3d,d8", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"00,d8,00,d8,00,dc", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {"3d,d8,41", "\xEF\xBF\xBD"},  // a high surrogate, then an odd last byte
  };
  for (const tCase& c : cases) {
    use(std::string("[HKLM\\SOFTWARE\\A]\r\n\"t\"=hex(1):") + c.hex + "\r\n");
    tAnswer narrow = query("SOFTWARE\\A", "t", true);
    EXPECT_EQ(0, narrow.result) << c.hex;
    EXPECT_EQ(bytesOf(c.narrow), narrow.data) << c.hex;
    EXPECT_EQ(c.narrow.size(), sizeOf("SOFTWARE\\A", "t", true)) << c.hex;
    std::vector<uint8_t> raw;
    for (const char* at = c.hex; *at != '\0'; at += at[2] == ',' ? 3 : 2) {
      raw.push_back(static_cast<uint8_t>(std::stoul(std::string(at, 2), nullptr, 16)));
    }
    EXPECT_EQ(raw, query("SOFTWARE\\A", "t").data) << c.hex;
  }
}

TEST_F(RegistryStore, ShortBufferAnswersTheSizeNeeded) {
  // 19 digits and a NUL need 20 bytes. With a capacity of 4 the query fails but still gives type
  // and size; with exactly 20 it succeeds.
  use("[HKLM\\SOFTWARE\\A]\r\n\"t\"=\"0123456789012345678\"\r\n");
  tAnswer answer = query("SOFTWARE\\A", "t", true, 4);
  EXPECT_EQ(nOs::kRegistryMoreData, answer.result);
  EXPECT_EQ(20u, answer.size);
  EXPECT_EQ(1u, answer.type);
  tAnswer exact = query("SOFTWARE\\A", "t", true, 20);
  EXPECT_EQ(0, exact.result);
  EXPECT_EQ(20u, exact.data.size());
}

TEST_F(RegistryStore, MalformedTextIsABadDatabase) {
  // The key and its value come before the bad line and are well formed, yet neither can be read:
  // one fault spoils the whole text.
  use("[HKLM\\SOFTWARE\\A]\r\n\"t\"=\"x\"\r\nnonsense\r\n");
  EXPECT_EQ(nOs::kRegistryBadDatabase, find("SOFTWARE\\A"));
  EXPECT_EQ(nOs::kRegistryBadDatabase, query("SOFTWARE\\A", "t").result);
  tWide p = wide("SOFTWARE\\A");
  // An empty text lacks the header, so it is a bad database and not merely one without the key.
  EXPECT_EQ(nOs::kRegistryBadDatabase,
            nRegistryStore::findKey(reinterpret_cast<const uint8_t*>(""), 0, p.c_str(), p.size()));
}

TEST(RegistryStoreView, ThirtyTwoBitViewLivesUnderWow6432Node) {
  struct tCase {
    const char* path;
    bool view32;
    const char* expected;
  };
  // Only a first component equal to SOFTWARE, in any case, is followed by WOW6432Node, and it
  // keeps its spelling. "SOFTWAREX" and a later "Software" do not count. Leading, doubled and
  // trailing backslashes are dropped in the 32-bit case shown.
  const tCase cases[] = {
      {"SOFTWARE\\Corvane\\Quellix", false, "SOFTWARE\\Corvane\\Quellix"},
      {"SOFTWARE\\Corvane\\Quellix", true, "SOFTWARE\\WOW6432Node\\Corvane\\Quellix"},
      {"Software\\Corvane", true, "Software\\WOW6432Node\\Corvane"},
      {"SOFTWARE", true, "SOFTWARE\\WOW6432Node"},
      {"\\SOFTWARE\\\\A\\", true, "SOFTWARE\\WOW6432Node\\A"},
      {"SYSTEM\\Software", true, "SYSTEM\\Software"},
      {"SOFTWAREX\\A", true, "SOFTWAREX\\A"},
  };
  for (const tCase& c : cases) {
    tWide path = wide(c.path);
    tWString out;
    ASSERT_TRUE(nRegistryStore::appendViewPath(path.c_str(), path.size(), c.view32, out));
    EXPECT_EQ(c.expected, ztest::narrowOf(out.c_str(), out.size())) << c.path;
  }
}

}  // namespace
