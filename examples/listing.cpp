// Lists the entries of a directory that match a pattern, in name order:
//   listing DIRECTORY PATTERN
#include <stdio.h>
#include <string.h>

#include <zoraku/filesystem.h>
#include <zoraku/status.h>

int main(int argc, char** argv) {
  using namespace nZORAK100;
  if (argc != 3) {
    fprintf(stderr, "usage: listing DIRECTORY PATTERN\n");
    return 2;
  }
  tStatus status = 0;
  tVector<tString> names;
  getFilenamesInDirectory(tString(argv[1]), tString(argv[2]), names, status, 0);
  if (status < 0) {
    fprintf(stderr, "listing: %s: %s\n", getStatusName(status), getStatusMeaning(status));
    return 1;
  }
  // The system's order is its own; sort for a stable answer.
  for (size_t i = 1; i < names.size(); ++i) {
    for (size_t j = i; j > 0 && strcmp(names[j - 1].c_str(), names[j].c_str()) > 0; --j) {
      tString earlier = static_cast<tString&&>(names[j - 1]);
      names[j - 1] = static_cast<tString&&>(names[j]);
      names[j] = static_cast<tString&&>(earlier);
    }
  }
  printf("%lu matching\n", static_cast<unsigned long>(names.size()));
  for (const tString& name : names) printf("%s\n", name.c_str());
  return 0;
}
