// The tool's output buffer: how many writes a device gets, in which order, and what a failed
// write leaves.
#include "output.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nZorakuTool {
namespace {

// Stands in for the device: each call of the writer adds one entry to writes, so the size of that
// vector is the count of writes.
struct tRecorder {
  std::vector<std::string> writes;
  std::vector<std::string>* order = nullptr;  // shared by two buffers
  const char* name = "";
  int failWith = 0;

  // The lambda holds this, so the recorder must stay where it is and outlive the buffer that calls
  // it. It reads failWith at each call, which lets a test change the device's answer between two
  // writes.
  tOutputBuffer::tWriter writer() {
    return [this](const char* text, size_t size) {
      writes.emplace_back(text, size);
      if (order != nullptr) order->push_back(std::string(name) + ":" + std::string(text, size));
      return failWith;
    };
  }
};

TEST(OutputBuffer, FullBufferingWritesWholeBuffersOnly) {
  tRecorder recorder;
  tOutputBuffer buffer(recorder.writer(), false);
  std::ostream out(&buffer);
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "/scratch/listing/entry-" + std::to_string(i) + "\n";
    out << line;
    expected += line;
  }
  // Pushes out the last, partly filled buffer. The lines come to 138,890 bytes, and the count
  // below rounds up to take in that remainder.
  out.flush();
  // 5,000 lines of about 30 bytes: three writes, not one a line or one a character.
  EXPECT_EQ((expected.size() + tOutputBuffer::kSize - 1) / tOutputBuffer::kSize,
            recorder.writes.size());
  std::string written;
  for (const std::string& piece : recorder.writes) written += piece;
  EXPECT_EQ(expected, written);
}

TEST(OutputBuffer, LineByLineWritesEachLineOnceWhateverItIsMadeOf) {
  tRecorder recorder;
  tOutputBuffer buffer(recorder.writer(), true);
  std::ostream out(&buffer);
  out << "label" << ' ' << 42 << '\n';
  out.put('x');
  out << "y" << std::endl;
  out << "caf\xc3\xa9\n";
  // Without a line end this text stays in the buffer, so three writes are expected until the flush
  // makes the fourth.
  out << "unfinished";
  EXPECT_EQ((std::vector<std::string>{"label 42\n", "xy\n", "caf\xc3\xa9\n"}), recorder.writes);
  out.flush();
  EXPECT_EQ("unfinished", recorder.writes.back());
  EXPECT_EQ(4u, recorder.writes.size());
}

TEST(OutputBuffer, AFollowerFlushesTheOutputBeforeItWrites) {
  std::vector<std::string> order;
  tRecorder output, errors;
  output.order = errors.order = &order;
  output.name = "out";
  errors.name = "err";
  tOutputBuffer outBuffer(output.writer(), false);
  // outBuffer is declared first so that it is still alive when errBuffer, which is given its
  // address, is destroyed.
  tOutputBuffer errBuffer(errors.writer(), true, &outBuffer);
  std::ostream out(&outBuffer), err(&errBuffer);
  out << "listed\n";
  err << "zoraku: error: broke off\n";
  out << "after\n";
  out.flush();
  EXPECT_EQ(
      (std::vector<std::string>{"out:listed\n", "err:zoraku: error: broke off\n", "out:after\n"}),
      order);
}

TEST(OutputBuffer, TheFirstFailedWriteIsKeptAndNothingMoreIsWritten) {
  tRecorder recorder;
  recorder.failWith = 28;  // ENOSPC
  tOutputBuffer buffer(recorder.writer(), false);
  std::ostream out(&buffer);
  out << "one\n";
  out.flush();
  EXPECT_FALSE(out.good());
  // The device works again and the stream's state is cleared, so only the error kept in the buffer
  // can hold back "two".
  recorder.failWith = 0;
  out.clear();
  out << "two\n";
  out.flush();
  EXPECT_EQ(28, buffer.error());
  EXPECT_EQ(1u, recorder.writes.size());
  EXPECT_TRUE(buffer.written());
}

TEST(OutputBuffer, NothingWrittenNothingFailed) {
  tRecorder recorder;
  tOutputBuffer buffer(recorder.writer(), false);
  // With nothing buffered, a flush succeeds without calling the writer.
  EXPECT_TRUE(buffer.flush());
  EXPECT_FALSE(buffer.written());
  EXPECT_TRUE(recorder.writes.empty());
}

}  // namespace
}  // namespace nZorakuTool
