// How a command of the zoraku tool plugs into the command line. Each command lives in one file
// under commands/ and defines its add function; main.cpp lists them.
#ifndef ZORAKU_TOOL_COMMAND_H
#define ZORAKU_TOOL_COMMAND_H

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace nZorakuTool {

// Exit status of the tool: an error status of the library is 1, a bad command line 2.
enum tExitCode { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// The work a command does once the whole command line has parsed; answers the exit status.
typedef std::function<int()> tCommandRun;

// Adds one subcommand to app. When the subcommand is chosen, its callback stores the work to do
// in run, so that failures of the work are never mistaken for errors of the command line.
typedef void (*tAddCommand)(CLI::App& app, tCommandRun& run);

void addInfoCommand(CLI::App& app, tCommandRun& run);
void addLsCommand(CLI::App& app, tCommandRun& run);
void addExistsCommand(CLI::App& app, tCommandRun& run);
void addMkdirCommand(CLI::App& app, tCommandRun& run);
void addRmCommand(CLI::App& app, tCommandRun& run);
void addRmtreeCommand(CLI::App& app, tCommandRun& run);
void addNumCommand(CLI::App& app, tCommandRun& run);
void addCyclesCommand(CLI::App& app, tCommandRun& run);
void addVersionCommand(CLI::App& app, tCommandRun& run);

// Prints "zoraku: error: message" to standard error and answers kExitFailure.
int reportFailure(const std::string& message);

}  // namespace nZorakuTool

#endif
