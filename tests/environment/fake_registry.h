// An in-memory registry behind the registry seam, for the white-box suites: it answers as
// RegOpenKeyEx / RegQueryValueEx do, records every call, and fails chosen calls on purpose.
#ifndef ZORAKU_TESTS_ENVIRONMENT_FAKE_REGISTRY_H
#define ZORAKU_TESTS_ENVIRONMENT_FAKE_REGISTRY_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <zoraku/types.h>

#include "os/registry.h"

namespace ztest {

// UTF-16 text of the target's wide character type, from UTF-8.
inline std::basic_string<nZORAK100::tWChar> wide(const std::string& utf8) {
  std::basic_string<nZORAK100::tWChar> out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t point = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
      point = (point << 6) | (utf8[i + k] & 0x3F);
    i += extra + 1;
    if (point >= 0x10000) {
      out.push_back(static_cast<nZORAK100::tWChar>(0xD800 + ((point - 0x10000) >> 10)));
      point = 0xDC00 + ((point - 0x10000) & 0x3FF);
    }
    out.push_back(static_cast<nZORAK100::tWChar>(point));
  }
  return out;
}
inline std::string narrowOf(const nZORAK100::tWChar* units, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out.push_back(static_cast<uint16_t>(units[i]) < 0x80 ? static_cast<char>(units[i]) : '?');
  }
  return out;
}

class tFakeRegistry {
 public:
  struct tValue {
    uint32_t type = 0;
    std::vector<uint8_t> narrow;  // what the narrow query answers
    std::vector<uint8_t> wide;    // what the wide query answers
  };
  // One entry per call in the order made, added before the outcome is known, so failed calls are
  // listed too. Fields that do not apply to a call keep their zero defaults.
  struct tCall {
    std::string what;  // "openA", "openW", "queryA", "queryW", "close"
    std::string path;  // key path (open) or value name (query)
    uint32_t options = 0, access = 0;
    bool data = false, type = false;  // whether a data buffer / type out was given
    uint32_t size = 0;                // the byte count passed in
  };

  // guard_ is initialized on the table before the body replaces its entries; that order must stay.
  tFakeRegistry() : guard_(nZORAK100::nOs::registryCalls()) {
    active() = this;
    nZORAK100::nOs::tRegistryCalls& calls = nZORAK100::nOs::registryCalls();
    calls.openKeyA = openKeyA;
    calls.openKeyW = openKeyW;
    calls.queryValueA = queryValueA;
    calls.queryValueW = queryValueW;
    calls.closeKey = closeKey;
  }
  // The static functions use active() without a check, so no registry call may reach them after
  // this.
  ~tFakeRegistry() { active() = nullptr; }
  tFakeRegistry(const tFakeRegistry&) = delete;
  tFakeRegistry& operator=(const tFakeRegistry&) = delete;

  // A text value: narrow answers text + NUL, wide answers its UTF-16 units + a zero unit.
  void setText(const std::string& key, const std::string& name, const std::string& text,
               uint32_t type = 1) {
    tValue value;
    value.type = type;
    value.narrow.assign(text.begin(), text.end());
    value.narrow.push_back(0);
    // Appending a zero high byte gives little-endian UTF-16 for ASCII text only. "AB" becomes 41
    // 00 42 00 00 00 here, against 41 42 00 for the narrow answer.
    for (char c : text) {
      value.wide.push_back(static_cast<uint8_t>(c));
      value.wide.push_back(0);
    }
    value.wide.push_back(0);
    value.wide.push_back(0);
    keys_[key][name] = value;
  }
  // The same bytes for both widths.
  void setBytes(const std::string& key, const std::string& name, uint32_t type,
                const std::vector<uint8_t>& bytes) {
    tValue value;
    value.type = type;
    value.narrow = value.wide = bytes;
    keys_[key][name] = value;
  }
  void setDword(const std::string& key, const std::string& name, uint32_t number) {
    std::vector<uint8_t> bytes(4);
    // Lowest byte first: 0x2710 is stored as 10 27 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(number >> (8 * i));
    setBytes(key, name, 4, bytes);
  }
  // The lookup alone creates the entry: the key then opens, but holds no values.
  void addKey(const std::string& key) { keys_[key]; }
  // Matches key and name exactly, including case. The pointer stays valid while other entries are
  // added, so a test can alter a value in place.
  tValue* find(const std::string& key, const std::string& name) {
    auto k = keys_.find(key);
    if (k == keys_.end()) return nullptr;
    auto v = k->second.find(name);
    return v == k->second.end() ? nullptr : &v->second;
  }

  // Fault injection: the n-th open / query (1-based, counted from construction) answers this
  // code instead; beforeQuery runs at the start of every query with its 1-based number.
  std::map<int, nZORAK100::i32> failOpen, failQuery;
  // Called before the value is looked up, so a change made here already shows in the same query.
  std::function<void(int)> beforeQuery;
  // When set, a successful read fills the rest of the caller's byte count with 'X' bytes, as
  // a registry may leave anything there.
  bool poisonTail = false;

  std::vector<tCall> calls;
  // Zero once every successful open has been matched by a close.
  int openKeys() const { return opened_ - closed_; }
  int opens() const { return opened_; }

 private:
  typedef std::map<std::string, tValue> tValues;

  static tFakeRegistry*& active() {
    static tFakeRegistry* registry = nullptr;
    return registry;
  }

  static std::string ascii(const nZORAK100::tWChar* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<char>(*text));
    return out;
  }

  nZORAK100::i32 open(const std::string& what, const std::string& path, uint32_t options,
                      uint32_t access, nZORAK100::nOs::tRegistryKey* key) {
    tCall call;
    call.what = what;
    call.path = path;
    call.options = options;
    call.access = access;
    calls.push_back(call);
    ++openCount_;
    auto failure = failOpen.find(openCount_);
    if (failure != failOpen.end()) return failure->second;
    auto found = keys_.find(path);
    if (found == keys_.end()) return nZORAK100::nOs::kRegistryFileNotFound;
    ++opened_;
    *key = new std::string(path);
    return 0;
  }

  nZORAK100::i32 query(const std::string& what, nZORAK100::nOs::tRegistryKey key,
                       const std::string& name, bool wideQuery, nZORAK100::u32* type, uint8_t* data,
                       nZORAK100::u32* size) {
    tCall call;
    call.what = what;
    call.path = name;
    call.data = data != nullptr;
    call.type = type != nullptr;
    call.size = size != nullptr ? *size : 0;
    calls.push_back(call);
    ++queryCount_;
    if (beforeQuery) beforeQuery(queryCount_);
    auto failure = failQuery.find(queryCount_);
    if (failure != failQuery.end()) return failure->second;
    tValue* value = find(*static_cast<std::string*>(key), name);
    if (value == nullptr) return nZORAK100::nOs::kRegistryFileNotFound;
    const std::vector<uint8_t>& bytes = wideQuery ? value->wide : value->narrow;
    if (type != nullptr) *type = value->type;
    nZORAK100::u32 needed = static_cast<nZORAK100::u32>(bytes.size());
    if (data == nullptr) {
      *size = needed;
      return 0;
    }
    if (*size < needed) {
      *size = needed;
      return nZORAK100::nOs::kRegistryMoreData;
    }
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    if (poisonTail) std::memset(data + needed, 'X', *size - needed);
    *size = needed;
    return 0;
  }

  static nZORAK100::i32 openKeyA(nZORAK100::nOs::tRegistryRoot, const char* path,
                                 nZORAK100::u32 options, nZORAK100::u32 access,
                                 nZORAK100::nOs::tRegistryKey* key) {
    return active()->open("openA", path, options, access, key);
  }
  static nZORAK100::i32 openKeyW(nZORAK100::nOs::tRegistryRoot, const nZORAK100::tWChar* path,
                                 nZORAK100::u32 options, nZORAK100::u32 access,
                                 nZORAK100::nOs::tRegistryKey* key) {
    return active()->open("openW", ascii(path), options, access, key);
  }
  static nZORAK100::i32 queryValueA(nZORAK100::nOs::tRegistryKey key, const char* name,
                                    nZORAK100::u32* type, uint8_t* data, nZORAK100::u32* size) {
    return active()->query("queryA", key, name != nullptr ? name : "", false, type, data, size);
  }
  static nZORAK100::i32 queryValueW(nZORAK100::nOs::tRegistryKey key, const nZORAK100::tWChar* name,
                                    nZORAK100::u32* type, uint8_t* data, nZORAK100::u32* size) {
    return active()->query("queryW", key, ascii(name), true, type, data, size);
  }
  static nZORAK100::i32 closeKey(nZORAK100::nOs::tRegistryKey key) {
    tCall call;
    call.what = "close";
    call.path = *static_cast<std::string*>(key);
    active()->calls.push_back(call);
    delete static_cast<std::string*>(key);
    ++active()->closed_;
    return 0;
  }

  nZORAK100::nOs::tOsOverride<nZORAK100::nOs::tRegistryCalls> guard_;
  std::map<std::string, tValues> keys_;
  // openCount_ and queryCount_ count attempts and drive the fault injection; opened_ and closed_
  // count handles.
  int openCount_ = 0, queryCount_ = 0, opened_ = 0, closed_ = 0;
};

}  // namespace ztest

#endif
