#include "output.h"

#include <iostream>
#include <streambuf>
#include <vector>

#include "command.h"
#include "system.h"

namespace nZorakuTool {

namespace {

class tOutputBuffer : public std::streambuf {
 public:
  explicit tOutputBuffer(nSystem::tStream stream) : stream_(stream) {}

  void start() {
    lineByLine_ = stream_ == nSystem::kStderr || nSystem::isConsole(stream_);
    buffer_.resize(kSize);
    // Line by line, every character passes overflow(), which sees each line end.
    if (!lineByLine_) setp(buffer_.data(), buffer_.data() + buffer_.size());
  }

  // Writes what is buffered; false once a write has failed.
  bool flush() {
    if (stream_ == nSystem::kStderr && standardOutput_ != nullptr) standardOutput_->flush();
    const size_t size = lineByLine_ ? pending_.size() : static_cast<size_t>(pptr() - pbase());
    const char* data = lineByLine_ ? pending_.data() : pbase();
    if (size > 0 && error_ == 0) {
      error_ = nSystem::writeAll(stream_, data, size);
      written_ = true;
    }
    pending_.clear();
    if (!lineByLine_) setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
  }

  int error() const { return error_; }
  bool written() const { return written_; }
  void followOutput(tOutputBuffer* standardOutput) { standardOutput_ = standardOutput; }

 protected:
  int_type overflow(int_type c) override {
    if (lineByLine_) {
      if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
      pending_ += traits_type::to_char_type(c);
      // A line end, or a line longer than the buffer, cut where no UTF-8 sequence is split.
      if (c == '\n' || (pending_.size() >= kSize && (static_cast<unsigned char>(c) & 0xC0) != 0x80)) {
        if (!flush()) return traits_type::eof();
      }
      return c;
    }
    if (!flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return flush() ? 0 : -1; }

 private:
  static const size_t kSize = 64 * 1024;
  const nSystem::tStream stream_;
  std::vector<char> buffer_;
  std::string pending_;
  bool lineByLine_ = false;
  int error_ = 0;
  bool written_ = false;
  tOutputBuffer* standardOutput_ = nullptr;
};

// Never destroyed: the standard streams flush through them until the very end of the exit.
tOutputBuffer& outputBuffer() {
  static tOutputBuffer* const buffer = new tOutputBuffer(nSystem::kStdout);
  return *buffer;
}

tOutputBuffer& errorBuffer() {
  static tOutputBuffer* const buffer = new tOutputBuffer(nSystem::kStderr);
  return *buffer;
}

}  // namespace

void installOutput() {
  outputBuffer().start();
  errorBuffer().start();
  errorBuffer().followOutput(&outputBuffer());
  std::cout.rdbuf(&outputBuffer());
  std::cerr.rdbuf(&errorBuffer());
}

void flushOutput() { outputBuffer().flush(); }

void writeError(const std::string& text) {
  std::cerr.clear();
  std::cerr << text;
  std::cerr.flush();
}

int finishOutput(int exitCode) {
  std::cout.flush();
  tOutputBuffer& out = outputBuffer();
  out.flush();
  int error = out.error();
  if (error == 0) error = nSystem::closeStdout(!out.written());
  if (error == 0) return exitCode;
  writeError("zoraku: error: cannot write the output: " + nSystem::errorText(error) + "\n");
  return kExitFailure;
}

}  // namespace nZorakuTool
