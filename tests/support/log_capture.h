// Captures what the platform layer logs and what the trace library records, for a scope.
#ifndef ZORAKU_TESTS_SUPPORT_LOG_CAPTURE_H
#define ZORAKU_TESTS_SUPPORT_LOG_CAPTURE_H

#include <string>
#include <vector>

#include <brasku/trace.h>
#include <taviru/log.h>

namespace ztest {

// The texts are owned copies, so they stay readable whatever happens to the source record. kind
// has no default and must be assigned before it is read.
struct tCapturedLog {
  nTAVIRU100::tLogRecordKind kind;
  std::string line;
  std::string component, location, context, format, message;
  long level = 0;
  unsigned long event = 0;
  std::string moduleFileName, buildIdentity, mainName;
  const void* mainAddress = nullptr;
};

class tLogCapture {
 public:
  tLogCapture();
  ~tLogCapture();
  // Filled by push_back in order of arrival; growth may move the elements, so don't hold
  // references while logging continues.
  std::vector<tCapturedLog> records;
};

struct tCapturedTrace {
  std::string operation, category, component, file, text;
  unsigned long version = 0, line = 0, number = 0, traceType = 0;
  // Only the pointer is kept, so compare it but don't rely on the stream still existing.
  const void* stream = nullptr;
};

class tTraceCapture {
 public:
  tTraceCapture();
  ~tTraceCapture();
  std::vector<tCapturedTrace> calls;
};

}  // namespace ztest

#endif
