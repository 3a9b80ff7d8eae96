// zoraku: the command-line face of the library. Parses the command line, runs one command.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>
#include <taviru/version.h>
#include <zoraku/version.h>

#include "command.h"

namespace nZorakuTool {

namespace {

const tAddCommand kCommands[] = {addInfoCommand,   addLsCommand,  addExistsCommand,
                                 addMkdirCommand,  addRmCommand,  addRmtreeCommand,
                                 addNumCommand,    addCyclesCommand, addVersionCommand};

std::string usageMessage(const std::string& problem) {
  return "zoraku: error: " + problem + "\nRun 'zoraku --help' for usage.\n";
}

std::string describeUsageError(const CLI::App*, const CLI::Error& error) {
  return usageMessage(error.what());
}

bool namesCommand(CLI::App& app, const std::string& word) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->check_name(word)) return true;
  }
  return false;
}

std::string versionLine() {
  nZORAK100::tStatus status = 0;
  char text[nTAVIRU100::tKWVersion::kTextSize];
  return std::string("zoraku ") + nZORAK100::getCurrentVersion(status).toString(text);
}

}  // namespace

int reportFailure(const std::string& message) {
  std::cerr << "zoraku: error: " << message << '\n';
  return kExitFailure;
}

int runTool(int argc, char** argv) {
  CLI::App app("zoraku: installation directories, files, number conversions and CPU counters "
               "of the measurement platform, from the command line.",
               "zoraku");
  app.require_subcommand(1);
  app.failure_message(describeUsageError);
  app.set_version_flag("--version", versionLine, "Print the library version and exit");
  app.footer("Run 'zoraku COMMAND --help' for the options of a command.\n"
             "Exit status: 0 success, 1 the operation failed, 2 a bad command line.\n");

  tCommandRun run;
  for (tAddCommand add : kCommands) add(app, run);

  // The first word that is not an option names the command; say so when it names none.
  if (argc > 1 && argv[1][0] != '-' && !namesCommand(app, argv[1])) {
    std::cerr << usageMessage(std::string("unknown command '") + argv[1] + "'");
    return kExitUsage;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int code = app.exit(error);  // help text, or the message of a bad command line
    return code == 0 ? kExitSuccess : kExitUsage;
  }
  return run ? run() : kExitUsage;
}

}  // namespace nZorakuTool

int main(int argc, char** argv) {
  try {
    return nZorakuTool::runTool(argc, argv);
  } catch (const std::exception& error) {
    return nZorakuTool::reportFailure(error.what());
  }
}
