// zoraku ls: the entries of one directory that match a pattern, as the library lists them.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <zoraku/containers.h>
#include <zoraku/filesystem.h>
#include <zoraku/status.h>

#include "command.h"
#include "library_text.h"
#include "report.h"
#include "status_text.h"
#include "system.h"
#include "text.h"

namespace nZorakuTool {

namespace {

struct tLsOptions {
  std::string directory;
  std::string pattern = "*";
  bool names = false;
  bool json = false;
};

// The listing in UTF-8: on Windows through the library's UTF-16 form, so that every name
// arrives as the system holds it; elsewhere as the bytes are.
std::vector<std::string> list(const tLsOptions& options, nZORAK100::tStatus& status,
                              int& osError) {
  std::vector<std::string> listed;
  const nZORAK100::u32 flags = options.names ? 1 : 0;
  nSystem::clearLastError();
  if (nSystem::windowsPaths()) {
    nZORAK100::tVector<nZORAK100::tWString> entries;
    nZORAK100::getFilenamesInDirectory(toLibraryWide(options.directory),
                                       toLibraryWide(options.pattern), entries, status, flags);
    osError = nSystem::lastError();
    for (const nZORAK100::tWString& entry : entries) listed.push_back(fromLibraryWide(entry));
  } else {
    nZORAK100::tVector<nZORAK100::tString> entries;
    nZORAK100::getFilenamesInDirectory(toLibraryText(options.directory),
                                       toLibraryText(options.pattern), entries, status, flags);
    osError = nSystem::lastError();
    for (const nZORAK100::tString& entry : entries) listed.push_back(fromLibraryText(entry));
  }
  return listed;
}

int runLs(const tLsOptions& options) {
  nZORAK100::tStatus status = 0;
  int osError = 0;
  const std::vector<std::string> entries = list(options, status, osError);

  // Whatever was listed is printed, also when the walk broke off part way.
  if (options.json) {
    std::cout << "{\n  \"directory\": " << jsonQuote(options.directory)
              << ",\n  \"pattern\": " << jsonQuote(options.pattern)
              << ",\n  \"status\": " << status << ",\n  \"entries\": [";
    for (size_t i = 0; i < entries.size(); ++i) {
      std::cout << (i == 0 ? "\n    " : ",\n    ") << jsonQuote(entries[i]);
    }
    std::cout << (entries.empty() ? "]\n}\n" : "\n  ]\n}\n");
  } else {
    for (const std::string& entry : entries) std::cout << displayText(entry) << '\n';
  }
  if (status < 0) {
    return reportStatusFailure("cannot list " + quotedPath(options.directory) +
                                   pathRuleHint(status),
                               status, status == nZORAK100::kStatusInvalidPath ? 0 : osError);
  }
  return kExitSuccess;
}

}  // namespace

void addLsCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tLsOptions>();
  CLI::App* ls = app.add_subcommand("ls", "List the entries of a directory that match a pattern");
  ls->add_option("DIR", options->directory, "The directory (either separator)")->required();
  ls->add_option("PATTERN", options->pattern, "Wildcard pattern: '*', '?', '*.*' or a name")
      ->capture_default_str();
  ls->add_flag("--names", options->names, "Print bare names instead of DIR/name paths");
  ls->add_flag("--json", options->json, "Print one JSON object instead of one entry a line");
  ls->footer(
      "Prints one entry a line in the order the system yields them, '.' and '..' included\n"
      "where the pattern matches them. '*' matches any run of characters, '?' one character,\n"
      "'*.*' every name; case is compared as the file system does. Each entry is DIR with\n"
      "'\\' turned into '/' and one '/' added, then the name; with --names the bare name.\n"
      "DIR must begin with a letter (a drive or a relative name) or, off Windows, a '/'\n"
      "followed by a name: '.', '..', a lone '/' and '//' are refused (kStatusInvalidPath).\n"
      "Nothing matching is not an error: the output is empty. A directory that cannot be\n"
      "read, or a listing that breaks off, is exit status 1 after what was listed.\n"
      "Names are printed as the ls command quotes them: a name holding a control\n"
      "character, a byte that is not UTF-8 or a single quote is written in single quotes,\n"
      "with $'\\n'-style escapes for those characters and bytes (see zoraku(1)).\n"
      "JSON members: directory, pattern, status (0, or the error), entries (an array).\n"
      "In JSON a byte that is not UTF-8 is the escape \\udcXX (U+DC00 plus the byte).\n");
  ls->callback([options, &run] { run = [options] { return runLs(*options); }; });
}

}  // namespace nZorakuTool
