// The tool's standard output and standard error. std::cout and std::cerr are pointed at
// buffers of the tool's own, written through nSystem::writeAll:
//   - standard output is fully buffered (64 KiB) to a file, a pipe or a device such as NUL,
//     and written line by line to a console or terminal;
//   - standard output is flushed before anything is written to standard error, so that the
//     two keep their order on a shared device;
//   - the first failed write is kept: nothing more is written, and finishOutput reports it.
#ifndef ZORAKU_TOOL_OUTPUT_H
#define ZORAKU_TOOL_OUTPUT_H

#include <string>

namespace nZorakuTool {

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
