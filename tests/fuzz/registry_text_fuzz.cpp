// The registry text parser and the configuration store over arbitrary bytes: no crash, no
// read outside the text (it sits in a block of exactly its size), every reported name and
// data byte readable, the same answer twice, no leak, and under a failing allocation either
// kParseOutOfMemory or the answer of the clean run, never a success that lost something.
// The store's queries answer consistently: the size query's count fits the data query, and
// one byte less is "more data" with the count needed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <taviru/memory.h>

#include "os/registry.h"
#include "store/registry_store.h"
#include "store/registry_text.h"

namespace {

using namespace nZORAK100;
using nRegistryText::tParseResult;

std::u16string unitsOf(const tWChar* text, size_t length) {
  std::u16string out;
  for (size_t i = 0; i < length; ++i) out.push_back(static_cast<char16_t>(text[i]));
  return out;
}

bool isLocalMachineRoot(const std::u16string& root) {
  std::u16string upper;
  for (char16_t c : root) upper.push_back(c >= u'a' && c <= u'z' ? c - 32 : c);
  return upper == u"HKEY_LOCAL_MACHINE" || upper == u"HKLM";
}

class tChecker : public nRegistryText::tRegistryTextHandler {
 public:
  bool onKey(const tWChar* path, size_t length, bool remove) override {
    if (length == 0 || path == nullptr) abort();
    // Components are separated by single backslashes, none of them empty.
    if (path[0] == '\\' || path[length - 1] == '\\') abort();
    for (size_t i = 0; i < length; ++i) {
      touched_ += static_cast<uint16_t>(path[i]);
      if (i > 0 && path[i] == '\\' && path[i - 1] == '\\') abort();
    }
    ++calls_;
    if (!haveKey_ && !remove) {
      std::u16string all = unitsOf(path, length);
      size_t split = all.find(u'\\');
      if (isLocalMachineRoot(all.substr(0, split))) {
        haveKey_ = true;
        key_ = split == std::u16string::npos ? std::u16string() : all.substr(split + 1);
        inFirstKey_ = true;
        return true;
      }
    }
    inFirstKey_ = false;
    return true;
  }

  bool onValue(const tWChar* name, size_t nameLength, bool remove, u32 type, const uint8_t* data,
               size_t size) override {
    if (nameLength != 0 && name == nullptr) abort();
    if (size != 0 && data == nullptr) abort();
    for (size_t i = 0; i < nameLength; ++i) touched_ += static_cast<uint16_t>(name[i]);
    for (size_t i = 0; i < size; ++i) touched_ += data[i];
    if (remove && (type != 0 || size != 0)) abort();
    ++calls_;
    if (inFirstKey_ && !haveValue_ && !remove) {
      haveValue_ = true;
      value_ = unitsOf(name, nameLength);
    }
    return true;
  }

  size_t calls_ = 0;
  uint64_t touched_ = 0;
  bool haveKey_ = false, haveValue_ = false, inFirstKey_ = false;
  std::u16string key_, value_;
};

std::basic_string<tWChar> native(const std::u16string& units) {
  return std::basic_string<tWChar>(units.begin(), units.end());
}

// The three ways of asking for a value agree with each other.
void checkValueQueries(const uint8_t* text, size_t size, const std::u16string& key,
                       const std::u16string& name, bool narrow) {
  std::basic_string<tWChar> path = native(key), value = native(name);
  u32 type = 0xDEAD;
  u32 needed = 0;
  i32 result = nRegistryStore::queryValue(text, size, path.c_str(), path.size(), value.c_str(),
                                          value.size(), narrow, &type, nullptr, &needed);
  // The trusted walk of the same well-formed text, over the key's lines only, agrees.
  nRegistryStore::tKeyPlace place = {0, 0};
  i32 found = nRegistryStore::findKey(text, size, path.c_str(), path.size(), false, &place);
  u32 trustedType = 0xDEAD, trustedNeeded = 0;
  i32 trusted =
      nRegistryStore::queryValue(text, size, path.c_str(), path.size(), value.c_str(), value.size(),
                                 narrow, &trustedType, nullptr, &trustedNeeded, true, &place);
  if (found == nOs::kRegistrySuccess &&
      (trusted != result || trustedType != type || trustedNeeded != needed)) {
    abort();
  }
  if (found == nOs::kRegistryFileNotFound && result == nOs::kRegistrySuccess) abort();
  if (result == nOs::kRegistryOutOfMemory || result == nOs::kRegistryFileNotFound) return;
  if (result != nOs::kRegistrySuccess) abort();
  uint8_t* data = static_cast<uint8_t*>(malloc(needed + 1));
  if (data == nullptr) abort();
  u32 got = needed;
  u32 typeAgain = 0;
  result = nRegistryStore::queryValue(text, size, path.c_str(), path.size(), value.c_str(),
                                      value.size(), narrow, &typeAgain, data, &got);
  if (result != nOs::kRegistrySuccess || got != needed || typeAgain != type) abort();
  if (needed != 0) {
    u32 shortCount = needed - 1;
    result = nRegistryStore::queryValue(text, size, path.c_str(), path.size(), value.c_str(),
                                        value.size(), narrow, nullptr, data, &shortCount);
    if (result != nOs::kRegistryMoreData || shortCount != needed) abort();
  }
  free(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  uint8_t* text = static_cast<uint8_t*>(malloc(size != 0 ? size : 1));
  if (text == nullptr) return 0;
  if (size != 0) memcpy(text, input, size);
  const size_t live = nTAVIRU100::tavMemLiveBlocks();

  tChecker first;
  nRegistryText::tParseError error;
  tParseResult result = nRegistryText::parseRegistryText(text, size, first, &error);
  if (result == nRegistryText::kParseStopped) abort();
  if ((result == nRegistryText::kParseMalformed) != (error.line != 0)) abort();

  tChecker second;
  if (nRegistryText::parseRegistryText(text, size, second, nullptr) != result) abort();
  if (second.calls_ != first.calls_ || second.touched_ != first.touched_) abort();

  if (first.haveKey_) {
    std::basic_string<tWChar> path = native(first.key_);
    i32 found = nRegistryStore::findKey(text, size, path.c_str(), path.size());
    if (result == nRegistryText::kParseMalformed) {
      if (found != nOs::kRegistryBadDatabase) abort();
    } else if (found != nOs::kRegistrySuccess && found != nOs::kRegistryFileNotFound) {
      abort();
    }
    if (first.haveValue_ && result == nRegistryText::kParseOk) {
      checkValueQueries(text, size, first.key_, first.value_, true);
      checkValueQueries(text, size, first.key_, first.value_, false);
    }
  }
  if (nTAVIRU100::tavMemLiveBlocks() != live) abort();

  // The same parse with every allocation from the k-th on failing.
  unsigned k = 1 + static_cast<unsigned>((size * 2654435761u) >> 28) % 6;
  tChecker starved;
  nTAVIRU100::tavMemFailAfter(k, true);
  tParseResult starvedResult = nRegistryText::parseRegistryText(text, size, starved, nullptr);
  unsigned injected = nTAVIRU100::tavMemInjectedFailures();
  nTAVIRU100::tavMemFailAfter(0, false);
  if (injected == 0) {
    if (starvedResult != result) abort();
  } else if (starvedResult != nRegistryText::kParseOutOfMemory &&
             !(starvedResult == nRegistryText::kParseMalformed &&
               result == nRegistryText::kParseMalformed)) {
    abort();
  }
  if (nTAVIRU100::tavMemLiveBlocks() != live) abort();
  free(text);
  return 0;
}
