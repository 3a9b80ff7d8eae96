// The configuration store over a registry text.
//
// Each question is one pass of the parser over the text: the handler follows whether the key
// asked for exists and, for a value query, the last line for that value. The work stays
// linear in the size of the text.
#include "environment/registry_store.h"

#include <string.h>

#include "environment/registry_text.h"
#include "environment/unicode_text.h"
#include "os/registry.h"

namespace nZORAK100 {
namespace nRegistryStore {

namespace {

using nOs::kRegistryBadDatabase;
using nOs::kRegistryFileNotFound;
using nOs::kRegistryInvalidParameter;
using nOs::kRegistryMoreData;
using nOs::kRegistryOutOfMemory;
using nOs::kRegistrySuccess;

bool isTextType(u32 type) {
  return type == nOs::kRegistryTypeText || type == nOs::kRegistryTypeExpandableText ||
         type == nOs::kRegistryTypeTextList;
}

bool sameName(const tWChar* a, size_t aLength, const char* ascii) {
  size_t length = strlen(ascii);
  if (aLength != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (nUnicode::foldCase(a[i]) != nUnicode::foldCase(static_cast<tWChar>(ascii[i]))) {
      return false;
    }
  }
  return true;
}

enum tRelation { kUnrelated, kSame, kBelowTarget, kAboveTarget };

// How a header's path (root first) stands to the target key of HKEY_LOCAL_MACHINE.
tRelation relate(const tWChar* header, size_t headerLength, const tWChar* target,
                 size_t targetLength) {
  size_t rootLength = 0;
  while (rootLength < headerLength && header[rootLength] != '\\') ++rootLength;
  if (!sameName(header, rootLength, "HKEY_LOCAL_MACHINE") && !sameName(header, rootLength, "HKLM")) {
    return kUnrelated;
  }
  const tWChar* rest = rootLength < headerLength ? header + rootLength + 1 : header + rootLength;
  size_t restLength = rootLength < headerLength ? headerLength - rootLength - 1 : 0;
  size_t common = restLength < targetLength ? restLength : targetLength;
  for (size_t i = 0; i < common; ++i) {
    if (rest[i] != target[i] && nUnicode::foldCase(rest[i]) != nUnicode::foldCase(target[i])) {
      return kUnrelated;
    }
  }
  if (restLength == targetLength) return kSame;
  if (restLength > targetLength) {
    return targetLength == 0 || rest[targetLength] == '\\' ? kBelowTarget : kUnrelated;
  }
  return restLength == 0 || target[restLength] == '\\' ? kAboveTarget : kUnrelated;
}

// Follows one key and, when a name is given, one of its values.
class tKeyFollower : public nRegistryText::tRegistryTextHandler {
 public:
  tKeyFollower(const tWChar* path, size_t length, const tWChar* name, size_t nameLength)
      : path_(path), length_(length), name_(name), nameLength_(nameLength),
        exists_(length == 0), inKey_(false), found_(false), type_(0) {}

  bool onKey(const tWChar* path, size_t length, bool remove) override {
    tRelation relation = relate(path, length, path_, length_);
    inKey_ = !remove && relation == kSame;
    if (!remove && (relation == kSame || relation == kBelowTarget)) exists_ = true;
    if (remove && length_ != 0 && (relation == kSame || relation == kAboveTarget)) {
      exists_ = false;
      found_ = false;  // the key's values go with it
    }
    return true;
  }

  bool onValue(const tWChar* name, size_t nameLength, bool remove, u32 type,
               const uint8_t* data, size_t size) override {
    if (!inKey_ || name_ == nullptr ||
        !nUnicode::equalIgnoringCase(name, nameLength, name_, nameLength_)) {
      return true;
    }
    found_ = !remove;
    type_ = type;
    data_.clear();
    return data_.append(reinterpret_cast<const char*>(data), size);
  }

  bool exists() const { return exists_; }
  bool found() const { return found_; }
  u32 type() const { return type_; }
  const tString& data() const { return data_; }
  bool outOfMemory() const { return data_.isAllocationFailed(); }

 private:
  const tWChar* path_;
  size_t length_;
  const tWChar* name_;
  size_t nameLength_;
  bool exists_;
  bool inKey_;
  bool found_;
  u32 type_;
  tString data_;
};

i32 follow(const uint8_t* text, size_t size, tKeyFollower& follower) {
  nRegistryText::tParseResult result =
      nRegistryText::parseRegistryText(text, size, follower, nullptr);
  if (result == nRegistryText::kParseMalformed) return kRegistryBadDatabase;
  if (result != nRegistryText::kParseOk || follower.outOfMemory()) return kRegistryOutOfMemory;
  return kRegistrySuccess;
}

// The registry's answer for a value: the narrow form converts the text types.
bool answerBytes(u32 type, const tString& raw, bool narrow, tString& answer) {
  if (!narrow || !isTextType(type)) return answer.append(raw);
  tWString units;
  size_t count = raw.size() / 2;
  if (!units.reserve(count)) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(raw.c_str());
  for (size_t i = 0; i < count; ++i) {
    units.push_back(static_cast<tWChar>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  }
  size_t length = nUnicode::utf8LengthOf(units.c_str(), units.size());
  if (!answer.resize(length)) return false;
  if (length != 0) {
    nUnicode::writeUtf8(units.c_str(), units.size(), reinterpret_cast<uint8_t*>(answer.data()));
  }
  return true;
}

}  // namespace

bool appendViewPath(const tWChar* path, size_t length, bool view32, tWString& out) {
  size_t at = 0;
  bool first = true;
  while (at < length) {
    if (path[at] == '\\') {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < length && path[end] != '\\') ++end;
    if (!first) out.push_back('\\');
    out.append(path + at, end - at);
    if (first && view32 && sameName(path + at, end - at, "SOFTWARE")) {
      static const tWChar kNode[] = {'\\', 'W', 'O', 'W', '6', '4', '3', '2', 'N', 'o', 'd', 'e'};
      out.append(kNode, sizeof kNode / sizeof kNode[0]);
    }
    first = false;
    at = end;
  }
  return !out.isAllocationFailed();
}

i32 findKey(const uint8_t* text, size_t size, const tWChar* path, size_t length) {
  tKeyFollower follower(path, length, nullptr, 0);
  i32 result = follow(text, size, follower);
  if (result != kRegistrySuccess) return result;
  return follower.exists() ? kRegistrySuccess : kRegistryFileNotFound;
}

i32 queryValue(const uint8_t* text, size_t size, const tWChar* path, size_t length,
               const tWChar* name, size_t nameLength, bool narrow, u32* type, uint8_t* data,
               u32* dataSize) {
  if (dataSize == nullptr && data != nullptr) return kRegistryInvalidParameter;
  static const tWChar kNoName[1] = {0};
  tKeyFollower follower(path, length, name != nullptr ? name : kNoName,
                        name != nullptr ? nameLength : 0);
  i32 result = follow(text, size, follower);
  if (result != kRegistrySuccess) return result;
  if (!follower.exists() || !follower.found()) return kRegistryFileNotFound;

  tString answer;
  if (!answerBytes(follower.type(), follower.data(), narrow, answer)) return kRegistryOutOfMemory;
  if (answer.size() > 0xFFFFFFFFu) return kRegistryOutOfMemory;
  u32 needed = static_cast<u32>(answer.size());
  if (type != nullptr) *type = follower.type();
  if (dataSize == nullptr) return kRegistrySuccess;
  if (data != nullptr) {
    if (*dataSize < needed) {
      *dataSize = needed;
      return kRegistryMoreData;
    }
    if (needed != 0) memcpy(data, answer.c_str(), needed);
  }
  *dataSize = needed;
  return kRegistrySuccess;
}

}  // namespace nRegistryStore
}  // namespace nZORAK100
