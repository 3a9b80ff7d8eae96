/*
 * Routes std::cout and std::cerr through two long-lived buffers whose flush() hands the gathered
 * text to a writer and keeps its first error. installOutput has to run before anything is printed,
 * and finishOutput comes last because it closes standard output. The error buffer points to the
 * output buffer and flushes that one first.
 */
#include "output.h"

#include <iostream>
#include <streambuf>
#include <utility>

#include "command.h"
#include "system.h"

namespace nZorakuTool {

tOutputBuffer::tOutputBuffer(tWriter writer, bool lineByLine, tOutputBuffer* follows)
    : writer_(std::move(writer)), lineByLine_(lineByLine), follows_(follows), buffer_(kSize) {
  // Line by line, every character passes overflow(), which sees each line end.
  if (!lineByLine_) setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool tOutputBuffer::flush() {
  // Runs even when nothing is pending here; its result is ignored, so a failed standard output
  // does not hold back an error message.
  if (follows_ != nullptr) follows_->flush();
  const size_t size = lineByLine_ ? pending_.size() : static_cast<size_t>(pptr() - pbase());
  const char* data = lineByLine_ ? pending_.data() : pbase();
  if (size > 0 && error_ == 0) {
    error_ = writer_(data, size);
    written_ = true;
  }
  // The text is dropped after a failure too, so it is not tried again.
  pending_.clear();
  if (!lineByLine_) setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

tOutputBuffer::int_type tOutputBuffer::overflow(int_type c) {
  if (lineByLine_) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    // A line end, or a line longer than the buffer cut where no UTF-8 sequence is split.
    const bool cut = pending_.size() >= kSize && (static_cast<unsigned char>(c) & 0xC0) != 0x80 &&
                     static_cast<unsigned char>(c) < 0xC0;
    // With 65536 bytes pending, a character sent as C3 A9 cuts at neither byte; the next ASCII
    // byte does.
    if (c == '\n' || cut) {
      if (!flush()) return traits_type::eof();
    }
    return c;
  }
  if (!flush()) return traits_type::eof();
  // The flush made room for the character that did not fit; eof asks for the flush alone.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int tOutputBuffer::sync() { return flush() ? 0 : -1; }

namespace {

// Never destroyed: the standard streams flush through them until the very end of the exit.
tOutputBuffer& outputBuffer() {
  static tOutputBuffer* const buffer = new tOutputBuffer(
      [](const char* text, size_t size) { return nSystem::writeAll(nSystem::kStdout, text, size); },
      nSystem::isConsole(nSystem::kStdout));
  return *buffer;
}

tOutputBuffer& errorBuffer() {
  static tOutputBuffer* const buffer = new tOutputBuffer(
      [](const char* text, size_t size) { return nSystem::writeAll(nSystem::kStderr, text, size); },
      true, &outputBuffer());
  return *buffer;
}

}  // namespace

void installOutput() {
  std::cout.rdbuf(&outputBuffer());
  std::cerr.rdbuf(&errorBuffer());
}

void flushOutput() { outputBuffer().flush(); }

void writeError(const std::string& text) {
  // A stream left in an error state by an earlier failure would swallow this message.
  std::cerr.clear();
  std::cerr << text;
  std::cerr.flush();
}

int finishOutput(int exitCode) {
  std::cout.flush();
  tOutputBuffer& out = outputBuffer();
  // Called directly, since cout.flush() does not reach the buffer once the stream has gone bad.
  out.flush();
  int error = out.error();
  if (error == 0) error = nSystem::closeStdout(!out.written());
  if (error == 0) return exitCode;
  writeError("zoraku: error: cannot write the output: " + nSystem::errorText(error) + "\n");
  return kExitFailure;
}

}  // namespace nZorakuTool
