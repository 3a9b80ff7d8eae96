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
#include "path_guard.h"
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
// The base the library puts before each name: '\' turned into '/', and one '/' closing it.
std::string entryBase(std::string directory) {
  for (char& c : directory) {
    if (c == '\\') c = '/';
  }
  if (directory.empty() || directory[directory.size() - 1] != '/') directory += '/';
  return directory;
}

std::vector<std::string> list(const tLsOptions& options, nZORAK100::tStatus& status) {
  std::vector<std::string> listed;
  const nZORAK100::u32 flags = options.names ? 1 : 0;
  // A relative DIR the library would refuse ('.', './x') goes in joined to the current
  // directory; its entries come back under DIR as the user wrote it.
  const std::string directory = anchoredPath(options.directory);
  if (nSystem::windowsPaths()) {
    nZORAK100::tVector<nZORAK100::tWString> entries;
    nZORAK100::getFilenamesInDirectory(toLibraryWide(directory), toLibraryWide(options.pattern),
                                       entries, status, flags);
    for (const nZORAK100::tWString& entry : entries) listed.push_back(fromLibraryWide(entry));
  } else {
    nZORAK100::tVector<nZORAK100::tString> entries;
    nZORAK100::getFilenamesInDirectory(toLibraryText(directory), toLibraryText(options.pattern),
                                       entries, status, flags);
    for (const nZORAK100::tString& entry : entries) listed.push_back(fromLibraryText(entry));
  }
  if (!options.names && directory != options.directory) {
    const std::string given = entryBase(options.directory);
    const std::string passed = entryBase(directory);
    for (std::string& entry : listed) {
      if (entry.compare(0, passed.size(), passed) == 0) entry.replace(0, passed.size(), given);
    }
  }
  return listed;
}

// A pattern matches names within DIR; one that reaches elsewhere would print paths under DIR
// that are not there.
std::string patternCheck(const std::string& pattern) {
  const bool separator = pattern.find('/') != std::string::npos ||
                         (nSystem::windowsPaths() && pattern.find('\\') != std::string::npos);
  return separator ? "PATTERN matches names within DIR and holds no separator: put the "
                     "directory into DIR ('zoraku ls DIR/sub PATTERN')"
                   : std::string();
}

int runLs(const tLsOptions& options) {
  nZORAK100::tStatus status = 0;
  const std::vector<std::string> entries = list(options, status);

  // Whatever was listed is printed, also when the walk broke off part way.
  if (options.json) {
    std::cout << "{\n  \"directory\": " << jsonQuote(options.directory)
              << ",\n  \"pattern\": " << jsonQuote(options.pattern) << ",\n  \"status\": " << status
              << ",\n  \"entries\": [";
    for (size_t i = 0; i < entries.size(); ++i) {
      std::cout << (i == 0 ? "\n    " : ",\n    ") << jsonQuote(entries[i]);
    }
    std::cout << (entries.empty() ? "]\n}\n" : "\n  ]\n}\n");
  } else {
    for (const std::string& entry : entries) std::cout << displayText(entry) << '\n';
  }
  if (status < 0) {
    // The library leaves no OS error behind a listing, so the directory is opened once more
    // to tell why (no permission, not a directory, a name too long), as 'exists' tells it.
    const int osError = status == nZORAK100::kStatusNotFound
                            ? nSystem::directoryOpenError(anchoredPath(options.directory))
                            : 0;
    return reportStatusFailure(
        "cannot list " + quotedPath(options.directory) + pathRuleHint(status), status, osError);
  }
  return kExitSuccess;
}

}  // namespace

void addLsCommand(CLI::App& app, tCommandRun& run) {
  auto options = std::make_shared<tLsOptions>();
  CLI::App* ls = app.add_subcommand("ls", "List the entries of a directory that match a pattern");
  ls->add_option("DIR", options->directory, "The directory (either separator)")->required();
  ls->add_option("PATTERN", options->pattern, "Wildcard pattern: '*', '?', '*.*' or a name")
      ->capture_default_str()
      ->check(patternCheck);
  ls->add_flag("--names", options->names, "Print bare names instead of DIR/name paths");
  ls->add_flag("--json", options->json, "Print one JSON object instead of one entry a line");
  ls->footer(
      "Prints one entry a line in the order the system yields them, '.' and '..' included\n"
      "where the pattern matches them. '*' matches any run of characters, '?' one character,\n"
      "'*.*' every name; case is compared as the file system does. Each entry is DIR with\n"
      "'\\' turned into '/' and one '/' added, then the name; with --names the bare name.\n"
      "A relative DIR that begins with another character ('.', './x', '../x') is joined to\n"
      "the current directory before the library lists it (which takes only a DIR that\n"
      "begins with a letter or, off Windows, a '/' followed by a name); its entries are\n"
      "still printed under DIR as given. A lone '/', '//' and network paths are refused\n"
      "(kStatusInvalidPath), and so is, off Windows, a DIR that begins with '\\'.\n"
      "PATTERN holds no separator ('/', on Windows also '\\'): that is a bad command line.\n"
      "Nothing matching is not an error: the output is empty. A directory that cannot be\n"
      "read (with the system's reason), or a listing that breaks off, is exit status 1\n"
      "after what was listed.\n"
      "Names are printed as the ls command quotes them: a name holding a control\n"
      "character, a byte that is not UTF-8 or a single quote is written in single quotes,\n"
      "with $'\\n'-style escapes for those characters and bytes (see zoraku(1)).\n"
      "JSON members: directory, pattern, status (0, or the error), entries (an array).\n"
      "In JSON a byte that is not UTF-8 is the escape \\udcXX (U+DC00 plus the byte).\n");
  ls->callback([options, &run] { run = [options] { return runLs(*options); }; });
}

}  // namespace nZorakuTool
