// zoraku: the command-line face of the library. Parses the command line, runs one command.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <taviru/version.h>
#include <zoraku/module.h>
#include <zoraku/version.h>
#include <CLI/CLI.hpp>

#include "command.h"
#include "library_text.h"
#include "output.h"
#include "status_text.h"
#include "system.h"

namespace nZorakuTool {

namespace {

const tAddCommand kCommands[] = {addInfoCommand,  addLsCommand,     addExistsCommand,
                                 addMkdirCommand, addRmCommand,     addRmtreeCommand,
                                 addNumCommand,   addCyclesCommand, addVersionCommand};

std::string usageMessage(const std::string& problem) {
  return "zoraku: error: " + problem + "\nRun 'zoraku --help' for usage.\n";
}

std::string commandNames(CLI::App& app) {
  std::string names;
  const std::vector<CLI::App*> commands = app.get_subcommands({});
  for (size_t i = 0; i < commands.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i]->get_name();
  }
  return names;
}

// The parser's messages are kept, but for the one that calls a COMMAND a "subcommand".
std::string describeUsageError(const CLI::App* app, const CLI::Error& error) {
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && app->get_parent() == nullptr &&
      std::string(error.what()) == "A subcommand is required") {
    return usageMessage("a COMMAND is required: " + commandNames(const_cast<CLI::App&>(*app)));
  }
  return usageMessage(error.what());
}

// Off Windows a refused library stays mapped, marked refused (a refused DLL never loads, so
// a Windows program cannot start at all). Its answers are then those of a library no Windows
// caller could reach, so no command gives them as if it had loaded: each fails with the
// reason. Only info, which is there to show the library's state, prints its report first.
bool diagnosesTheLibrary(CLI::App& app) {
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  return !chosen.empty() && chosen.front()->get_name() == "info";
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
  writeError("zoraku: error: " + message + "\n");
  return kExitFailure;
}

int runTool(const std::vector<std::string>& arguments) {
  CLI::App app(
      "zoraku: installation directories, files, number conversions and CPU counters "
      "of the measurement platform, from the command line.",
      "zoraku");
  // The same -x and --xxx options on every system: on Windows a path that begins with '/' is
  // a path, never an option. Subcommands take the setting over when they are added.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  app.failure_message(describeUsageError);
  app.set_version_flag("--version", versionLine, "Print the library version and exit");
  app.footer(
      "Run 'zoraku COMMAND --help' for the options of a command.\n"
      "Exit status: 0 success, 1 the operation failed, 2 a bad command line. When the\n"
      "library refused to load (the calibration of its counters failed), every command\n"
      "fails with the reason; 'zoraku info' shows the library's state.\n");
  // The help names what the documentation names: a COMMAND, not a "subcommand".
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.get_formatter()->label("SUBCOMMANDS", "COMMANDS");

  tCommandRun run;
  for (tAddCommand add : kCommands) add(app, run);
  for (CLI::App* command : app.get_subcommands({})) command->group("Commands");

  // The first word that is not an option names the command; say so when it names none.
  if (arguments.size() > 1 && arguments[1].compare(0, 1, "-") != 0 &&
      !namesCommand(app, arguments[1])) {
    writeError(usageMessage("unknown command " + quotedPath(arguments[1])));
    return kExitUsage;
  }

  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    int code = app.exit(error);  // help text, or the message of a bad command line
    return code == 0 ? kExitSuccess : kExitUsage;
  }
  if (!run) return kExitUsage;
  const nZORAK100::tStatus loadStatus = nZORAK100::getModuleLoadStatus();
  if (loadStatus < 0 && !diagnosesTheLibrary(app)) return reportRefusedLoad(loadStatus);
  return run();
}

}  // namespace nZorakuTool

int main(int argc, char** argv) {
  nZorakuTool::installOutput();
  int code;
  try {
    code = nZorakuTool::runTool(nZorakuTool::nSystem::arguments(argc, argv));
  } catch (const std::exception& error) {
    code = nZorakuTool::reportFailure(error.what());
  }
  return nZorakuTool::finishOutput(code);
}
