// The configuration store over a registry text.
//
// Each question is one pass of the parser over the text: the handler follows whether the key
// asked for exists and, for a value query, where the last line for that value stands. Only
// the answer is decoded, straight into the caller's buffer: the work stays linear in the size
// of the text and nothing is allocated.
#include "store/registry_store.h"

#include <string.h>

#include "store/registry_text.h"
#include "store/unicode_text.h"

namespace nZORAK100 {
namespace nRegistryStore {

namespace {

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

inline uint32_t unitOf(const nRegistryText::tSpan& span, size_t i) {
  return span.wide ? static_cast<uint32_t>(span.start[2 * i] | (span.start[2 * i + 1] << 8))
                   : span.start[i];
}
inline uint32_t asciiUpper(uint32_t unit) {
  return unit >= 'a' && unit <= 'z' ? unit - 0x20 : unit;
}

// How a header's path (root first) stands to the target key of HKEY_LOCAL_MACHINE, through
// the decoding reader.
tRelation relateDecoded(const nRegistryText::tSpan& header, const tWChar* target,
                        size_t targetLength);

// The same over a header of ASCII units, the common case, read in place; anything else goes
// to relateDecoded.
tRelation relate(const nRegistryText::tSpan& header, const tWChar* target, size_t targetLength) {
  static const char kLong[] = "HKEY_LOCAL_MACHINE";
  const size_t count = header.count;
  size_t i = 0;
  while (i < count && unitOf(header, i) == '\\') ++i;
  size_t root = i;
  // The root as exported, in capitals.
  if (!header.wide && count - i >= sizeof kLong - 1 &&
      memcmp(header.start + i, kLong, sizeof kLong - 1) == 0) {
    i += sizeof kLong - 1;
  }
  while (i < count) {
    uint32_t unit = unitOf(header, i);
    if (unit >= 0x80) return relateDecoded(header, target, targetLength);
    if (unit == '\\') break;
    size_t k = i - root;
    if (k >= sizeof kLong - 1 || asciiUpper(unit) != static_cast<uint8_t>(kLong[k])) {
      return relateDecoded(header, target, targetLength);  // HKLM, or another root
    }
    ++i;
  }
  if (i - root != sizeof kLong - 1) return relateDecoded(header, target, targetLength);
  // Components from here, each run of separators read as one, none at the ends.
  size_t j = 0;
  bool any = false;
  while (i < count) {
    if (!header.wide && any) {
      // Runs of units equal to the target's, none of them a doubled separator.
      // The bound is taken once: the loop then tests a unit per step, and a separator only
      // when it matches.
      const uint8_t* h = header.start + i;
      const tWChar* t = target + j;
      size_t n = count - 1 - i < targetLength - j ? count - 1 - i : targetLength - j;
      size_t k = 0;
      while (k < n && h[k] == t[k] && h[k] < 0x80 && (h[k] != '\\' || h[k + 1] != '\\')) ++k;
      i += k;
      j += k;
      if (i == count) break;
    }
    uint32_t unit = unitOf(header, i);
    if (unit >= 0x80) return relateDecoded(header, target, targetLength);
    if (unit == '\\') {
      while (i < count && unitOf(header, i) == '\\') ++i;
      if (i == count) break;
      if (!any) continue;  // separators right after the root
    } else {
      ++i;
    }
    any = true;
    if (j == targetLength) return targetLength == 0 || unit == '\\' ? kBelowTarget : kUnrelated;
    uint32_t wanted = static_cast<uint16_t>(target[j]);
    if (unit != wanted &&
        nUnicode::foldCase(static_cast<tWChar>(unit)) != nUnicode::foldCase(target[j])) {
      return kUnrelated;
    }
    ++j;
  }
  if (j == targetLength) return kSame;
  if (j == 0) return kAboveTarget;
  return target[j] == '\\' ? kAboveTarget : kUnrelated;
}

tRelation relateDecoded(const nRegistryText::tSpan& header, const tWChar* target,
                        size_t targetLength) {
  static const char kLong[] = "HKEY_LOCAL_MACHINE";
  static const char kShort[] = "HKLM";
  nRegistryText::tUnitReader reader(header, nRegistryText::tUnitReader::kKeyPath);
  tWChar unit = 0;
  size_t rootLength = 0;
  bool isLong = true, isShort = true, more;
  while ((more = reader.next(unit)) && unit != '\\') {
    tWChar folded = nUnicode::foldCase(unit);
    isLong =
        isLong && rootLength < sizeof kLong - 1 && folded == static_cast<tWChar>(kLong[rootLength]);
    isShort = isShort && rootLength < sizeof kShort - 1 &&
              folded == static_cast<tWChar>(kShort[rootLength]);
    ++rootLength;
  }
  if (!(isLong && rootLength == sizeof kLong - 1) &&
      !(isShort && rootLength == sizeof kShort - 1)) {
    return kUnrelated;
  }
  if (!more) return targetLength == 0 ? kSame : kAboveTarget;
  size_t i = 0;
  while (reader.next(unit)) {
    if (i == targetLength) return targetLength == 0 || unit == '\\' ? kBelowTarget : kUnrelated;
    if (unit != target[i] && nUnicode::foldCase(unit) != nUnicode::foldCase(target[i])) {
      return kUnrelated;
    }
    ++i;
  }
  if (i == targetLength) return kSame;
  return target[i] == '\\' ? kAboveTarget : kUnrelated;
}

// Follows one key and, when a name is given, the last line of one of its values.
class tKeyFollower : public nRegistryText::tRegistryLineHandler {
 public:
  tKeyFollower(const tWChar* path, size_t length, const tWChar* name, size_t nameLength)
      : path_(path),
        length_(length),
        name_(name),
        nameLength_(nameLength),
        exists_(length == 0),
        found_(false),
        value_(),
        firstHeader_(nullptr),
        lastHeader_(nullptr),
        stopAfter_(nullptr),
        stopped_(false) {}

  // Ends the walk at the first header after this one (none of them can change the answer).
  void stopAfter(const uint8_t* header) { stopAfter_ = header; }

  nRegistryText::tKeyInterest onKey(const nRegistryText::tSpan& path, bool remove) override {
    if (stopAfter_ != nullptr && path.start > stopAfter_) {
      stopped_ = true;
      return nRegistryText::kStopParse;
    }
    tRelation relation = relate(path, path_, length_);
    if (!remove && (relation == kSame || relation == kBelowTarget)) exists_ = true;
    if (!remove && relation == kSame && firstHeader_ == nullptr) firstHeader_ = path.start;
    // The last header that can change a value of the key: its own, or a removal of it or of a
    // key above it.
    if (relation == kSame || (remove && relation == kAboveTarget)) lastHeader_ = path.start;
    if (remove && length_ != 0 && (relation == kSame || relation == kAboveTarget)) {
      exists_ = false;
      found_ = false;  // the key's values go with it
    }
    return !remove && relation == kSame && name_ != nullptr ? nRegistryText::kWantValues
                                                            : nRegistryText::kSkipValues;
  }

  bool onValue(const nRegistryText::tSpan& name, bool isDefault,
               const nRegistryText::tValue& value) override {
    bool same = isDefault ? nameLength_ == 0
                          : nRegistryText::quotedEqualsIgnoringCase(name, name_, nameLength_);
    if (same) {
      found_ = value.form != nRegistryText::kFormRemove;
      value_ = value;
    }
    return true;
  }

  bool exists() const { return exists_; }
  bool found() const { return found_; }
  const nRegistryText::tValue& value() const { return value_; }
  const uint8_t* firstHeader() const { return firstHeader_; }
  const uint8_t* lastHeader() const { return lastHeader_; }
  bool stopped() const { return stopped_; }

 private:
  const tWChar* path_;
  size_t length_;
  const tWChar* name_;
  size_t nameLength_;
  bool exists_;
  bool found_;
  nRegistryText::tValue value_;
  const uint8_t* firstHeader_;
  const uint8_t* lastHeader_;
  const uint8_t* stopAfter_;
  bool stopped_;
};

i32 follow(const uint8_t* text, size_t size, bool trusted, tKeyFollower& follower,
           size_t resumeAt = 0) {
  nRegistryText::tParseResult result =
      nRegistryText::scanRegistryText(text, size, follower, trusted, nullptr, resumeAt);
  if (result == nRegistryText::kParseMalformed) return kStoreMalformed;
  if (result == nRegistryText::kParseStopped && follower.stopped()) return kStoreSuccess;
  if (result != nRegistryText::kParseOk) return kStoreOutOfMemory;
  return kStoreSuccess;
}

// The registry's answer for a value, written straight to data (room bytes) or counted: the
// narrow form converts the text types to UTF-8.
size_t answer(const nRegistryText::tValue& value, bool narrow, uint8_t* data, size_t room) {
  return narrow && nRegistryText::isTextType(value.type)
             ? nRegistryText::writeValueTextUtf8(value, data, room)
             : nRegistryText::writeValueData(value, data, room);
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

i32 findKey(const uint8_t* text, size_t size, const tWChar* path, size_t length, bool trusted,
            tKeyPlace* place) {
  tKeyFollower follower(path, length, nullptr, 0);
  i32 result = follow(text, size, trusted, follower);
  if (place != nullptr) {
    place->firstHeader =
        follower.firstHeader() != nullptr ? static_cast<size_t>(follower.firstHeader() - text) : 0;
    place->lastHeader =
        follower.lastHeader() != nullptr ? static_cast<size_t>(follower.lastHeader() - text) : 0;
  }
  if (result != kStoreSuccess) return result;
  return follower.exists() ? kStoreSuccess : kStoreNotFound;
}

i32 queryValue(const uint8_t* text, size_t size, const tWChar* path, size_t length,
               const tWChar* name, size_t nameLength, bool narrow, u32* type, uint8_t* data,
               u32* dataSize, bool trusted, const tKeyPlace* place) {
  if (dataSize == nullptr && data != nullptr) return kStoreInvalidParameter;
  static const tWChar kNoName[1] = {0};
  tKeyFollower follower(path, length, name != nullptr ? name : kNoName,
                        name != nullptr ? nameLength : 0);
  if (trusted && place != nullptr && place->lastHeader != 0) {
    follower.stopAfter(text + place->lastHeader);
  }
  i32 result =
      follow(text, size, trusted, follower, trusted && place != nullptr ? place->firstHeader : 0);
  if (result != kStoreSuccess) return result;
  if (!follower.exists() || !follower.found()) return kStoreNotFound;

  size_t needed = answer(follower.value(), narrow, nullptr, 0);
  if (needed > 0xFFFFFFFFu) return kStoreOutOfMemory;
  if (type != nullptr) *type = follower.value().type;
  if (dataSize == nullptr) return kStoreSuccess;
  if (data != nullptr) {
    if (*dataSize < needed) {
      *dataSize = static_cast<u32>(needed);
      return kStoreMoreData;
    }
    if (needed != 0) answer(follower.value(), narrow, data, needed);
  }
  *dataSize = static_cast<u32>(needed);
  return kStoreSuccess;
}

bool diagnose(const uint8_t* text, size_t size, size_t* line, size_t* column) {
  tKeyFollower follower(nullptr, 0, nullptr, 0);
  nRegistryText::tParseError error;
  nRegistryText::tParseResult result =
      nRegistryText::scanRegistryText(text, size, follower, false, &error);
  *line = error.line;
  *column = error.column;
  return result != nRegistryText::kParseMalformed;
}

}  // namespace nRegistryStore
}  // namespace nZORAK100
