/*
 * Each capture object registers a callback with its library on construction, passing itself as the
 * context, and clears the registration with nulls on destruction. In between, a reported record is
 * turned into a struct of owned strings and appended to the object's vector.
 */
#include "support/log_capture.h"

namespace ztest {
namespace {

// Building a std::string from null is undefined, so null becomes empty; a test cannot tell the two
// apart afterwards.
std::string text(const char* s) { return s != nullptr ? s : ""; }

void onLog(const nTAVIRU100::tLogRecord& r, void* context) {
  tCapturedLog c;
  c.kind = r.kind;
  c.line = text(r.line);
  c.component = text(r.component);
  c.location = text(r.location);
  c.context = text(r.context);
  c.format = text(r.format);
  c.message = text(r.message);
  c.level = r.level;
  c.event = r.event;
  c.moduleFileName = text(r.moduleFileName);
  c.buildIdentity = text(r.buildIdentity);
  c.mainName = text(r.mainName);
  c.mainAddress = reinterpret_cast<const void*>(r.mainAddress);
  // The cast relies on the constructor having registered onLog with a tLogCapture as its context.
  static_cast<tLogCapture*>(context)->records.push_back(c);
}

void onTrace(const nBRASK100::tTraceCall& r, void* context) {
  tCapturedTrace c;
  c.operation = text(r.operation);
  c.category = text(r.category);
  c.component = text(r.component);
  c.file = text(r.file);
  c.text = text(r.text);
  c.version = r.version;
  c.line = r.line;
  c.number = r.number;
  c.traceType = r.traceType;
  c.stream = r.stream;
  static_cast<tTraceCapture*>(context)->calls.push_back(c);
}

}  // namespace

tLogCapture::tLogCapture() { nTAVIRU100::tavLogSetCapture(onLog, this); }
tLogCapture::~tLogCapture() { nTAVIRU100::tavLogSetCapture(nullptr, nullptr); }

tTraceCapture::tTraceCapture() { nBRASK100::braskSetCapture(onTrace, this); }
tTraceCapture::~tTraceCapture() { nBRASK100::braskSetCapture(nullptr, nullptr); }

}  // namespace ztest
