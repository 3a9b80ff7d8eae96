#include "library_text.h"

#include <cstdlib>

#include "command.h"

namespace nZorakuTool {

nZORAK100::tString toLibraryText(const std::string& text) {
  nZORAK100::tString converted(text.data(), text.size());
  if (converted.isAllocationFailed()) std::exit(reportFailure("out of memory"));
  return converted;
}

std::string fromLibraryText(const nZORAK100::tString& text) {
  return std::string(text.c_str(), text.size());
}

}  // namespace nZorakuTool
