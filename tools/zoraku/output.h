// The tool's standard output and standard error. std::cout and std::cerr are pointed at
// buffers of the tool's own, written through nSystem::writeAll:
//   - standard output is fully buffered (64 KiB) to a file, a pipe or a device such as NUL,
//     and written line by line to a console or terminal;
//   - standard output is flushed before anything is written to standard error, so that the
//     two keep their order on a shared device;
//   - the first failed write is kept: nothing more is written, and finishOutput reports it.
#ifndef ZORAKU_TOOL_OUTPUT_H
#define ZORAKU_TOOL_OUTPUT_H

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace nZorakuTool {

// The buffer behind both streams, with the writer and the mode given, so that tests can count
// the writes. lineByLine hands each line to the writer as soon as it ends; otherwise the
// writer sees whole buffers. The first failure of the writer (its OS error, not 0) is kept and
// nothing more is written. A buffer that follows another flushes that one before it writes.
class tOutputBuffer : public std::streambuf {
 public:
  typedef std::function<int(const char* text, size_t size)> tWriter;
  static const size_t kSize = 64 * 1024;

  tOutputBuffer(tWriter writer, bool lineByLine, tOutputBuffer* follows = nullptr);

  bool flush();  // false once a write has failed
  int error() const { return error_; }
  bool written() const { return written_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  tWriter writer_;
  bool lineByLine_;
  tOutputBuffer* follows_;
  std::vector<char> buffer_;
  std::string pending_;  // line by line: the line so far
  int error_ = 0;
  bool written_ = false;
};

// Points std::cout and std::cerr at the tool's buffers. Call once, first.
void installOutput();

// Flushes standard output now (the buffer stays in use).
void flushOutput();

// Writes a whole message to standard error at once, standard output flushed first.
void writeError(const std::string& text);

// Flushes and closes standard output. Answers exitCode when everything was written, else
// kExitFailure after "zoraku: error: cannot write the output: <reason>" on standard error.
int finishOutput(int exitCode);

}  // namespace nZorakuTool

#endif
