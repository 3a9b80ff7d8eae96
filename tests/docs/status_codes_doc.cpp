// Writes docs/status-codes.md from the status tables of the three headers, so the page cannot
// drift from the code. Every status needs a "where it arises" line below; a status without one
// (or a line for a status that no longer exists) fails the program, and so the docs check.
#include <stdio.h>
#include <string.h>

#include <taviru/status.h>
#include <zorakk/socket.h>
#include <zoraku/status.h>

namespace {

// The value is a `long` so that `printTable` can print a row with `%ld`, whatever integer type the
// constant has in its header.
struct tStatusRow {
  const char* name;
  long value;
  const char* meaning;
};

// Turns one entry of a header's status map into one initializer: `#name` makes the constant's own
// spelling the row's name, which `whereOf` later compares with `kWhere`. The comma sits inside the
// macro because the map lists its entries one after another in the array's braces.
#define ZORAKU_DOC_ROW(name, value, text) {#name, value, text},
// The rows come from the headers at compile time, so a status added to a header appears here after
// a rebuild, and `printTable` then reports it until `kWhere` has a line for it.
const tStatusRow kLibrary[] = {ZORAKU_STATUS_MAP(ZORAKU_DOC_ROW)};
const tStatusRow kPlatform[] = {TAVIRU_STATUS_MAP(ZORAKU_DOC_ROW)};
const tStatusRow kComponent[] = {ZORAKK_STATUS_MAP(ZORAKU_DOC_ROW)};
#undef ZORAKU_DOC_ROW

struct tWhere {
  const char* name;
  const char* where;
};

// The order of the lines is free, since the lookup is by name. A name entered twice fails the
// program: `whereOf` stops at the first match, so the second line stays unmarked and `main`
// reports it. The text goes unescaped into a Markdown table cell, so a `|` in it would split the
// cell.
const tWhere kWhere[] = {
    {"kStatusVersionRangeInvalid", "`compareVersion` with a lower end above the upper end"},
    {"kStatusInvalidParameter",
     "the timer's `setTimeout` beyond the counter's limit or with a unit above 6; the bus's "
     "`getMappedAddress` for an absent window or an index outside 1..6"},
    {"kStatusInvalidState", "the timer's `start`/`stop`/`setTimeout` in a state that forbids them"},
    {"kStatusInvalidPath",
     "a listing base that breaks the first-character rule; a tree removal of `.`, `..`, a last "
     "component `.`/`..` or the root (a drive or share root on Windows)"},
    {"kStatusUnsupported", "the bus asked for an address-space kind it does not serve"},
    {"kStatusNotFound",
     "a registry key or value (off Windows: the `.reg` store, also when it is malformed), a "
     "path that `isDirectory` cannot find, a directory the listing or the tree removal cannot "
     "read"},
    {"kStatusFileOperationFailed",
     "`createDirectory`, `removeFileOrDirectory` and the tree removal when the file system "
     "refuses (also a read-only file, a mount inside the tree, a removal that did not happen)"},
    {"kStatusVersionTooOld", "`compareVersion`: the installed module is below the caller's range"},
    {"kStatusVersionTooNew", "`compareVersion`: the installed module is above the caller's range"},
    {"kStatusOutOfMemory",
     "a directory string, a listing or the tree removal that could not get memory (a container's "
     "allocation-failed mark)"},
    {"kTavStatusOutOfMemory",
     "`_memNewUsingCRT` given a status; the loader or a component that cannot allocate"},
    {"kTavStatusInvalidUrl",
     "`libLoad` of a URL that is not `tavktp://localhost/NAME` with a valid NAME"},
    {"kTavStatusComponentNotFound",
     "`libLoad`: no component library NAME beside the platform layer or on "
     "`TAVIRU_COMPONENT_PATH` (the library's load is then refused)"},
    {"kTavStatusComponentInvalid", "`libLoad`: the library lacks the component entry points"},
    {"kTavStatusClassNotFound", "`createObject` of a class the component does not make"},
    {"kTavStatusDeviceNotFound",
     "`iDeviceTree::getDevice` of an identifier nobody registered (`tavDeviceRegister`)"},
    {"kTavStatusBusUnavailable",
     "for a device node to store from `acquireBus` when it has no bus to lend; the platform "
     "layer itself never stores it"},
    {"kZorakkStatusUnknownControl", "the socket's `control` with a code other than 1 or 2"},
    {"kZorakkStatusOutputTooSmall", "the socket's `control` with less than 8 bytes of output"},
    {"kZorakkStatusInvalidOverride",
     "`ZORAKK_TSC_FREQUENCY` or `ZORAKK_TIMEBASE_FREQUENCY` that is no number or 0, a "
     "`ZORAKK_CONTROL_STATUS`, `ZORAKK_CREATE_STATUS`, `ZORAKK_TSC_SOURCE` or "
     "`ZORAKK_MEASURE_MICROSECONDS` that cannot be read (the library's load is then refused)"},
    {"kZorakkStatusSourceUnavailable",
     "a frequency source forced by `ZORAKK_TSC_SOURCE` that this machine lacks, or no source "
     "that answers at all (never a frequency of 0)"},
};
const size_t kWhereCount = sizeof kWhere / sizeof kWhere[0];
// Runs parallel to `kWhere`. It starts out all false as a static array, `whereOf` sets the marks,
// and `main` reads them once the tables are printed.
bool whereUsed[kWhereCount];

// Finds the line by exact name and, as a side effect, marks it as used. That mark is what later
// separates a live line from one whose status is gone.
const char* whereOf(const char* name) {
  for (size_t i = 0; i < kWhereCount; ++i) {
    if (strcmp(kWhere[i].name, name) == 0) {
      whereUsed[i] = true;
      return kWhere[i].where;
    }
  }
  // Null means that the status has no line; `printTable` turns this into a message and an
  // incomplete result.
  return nullptr;
}

bool printTable(const char* heading, const char* intro, const tStatusRow* rows, size_t count) {
  printf("\n## %s\n\n%s\n\n| constant | value | meaning | where it arises |\n|---|---|---|---|\n",
         heading, intro);
  bool complete = true;
  // A missing line does not end the loop: the row is still printed with an empty last cell, so one
  // run names every status that lacks a line.
  for (size_t i = 0; i < count; ++i) {
    const char* where = whereOf(rows[i].name);
    if (where == nullptr) {
      fprintf(stderr, "status_codes_doc: no 'where it arises' line for %s\n", rows[i].name);
      complete = false;
      where = "";
    }
    printf("| `%s` | %ld | %s | %s |\n", rows[i].name, rows[i].value, rows[i].meaning, where);
  }
  return complete;
}

}  // namespace

// The page goes to stdout and complaints go to stderr, so a redirected page holds no messages. An
// incomplete page is still written in full; the exit code tells the difference.
int main() {
  // This text is itself the format string, so a percent sign added to it must be doubled.
  printf(
      "# Status codes\n\n"
      "Generated from the status tables of `include/zoraku/status.h`, `include/taviru/status.h` "
      "and `include/zorakk/socket.h` by `tests/docs/status_codes_doc.cpp`; the tests fail when "
      "this page differs from what the program writes. To write it anew after a change of a "
      "table: `build/posix/bin/status_codes_doc > docs/status-codes.md`.\n\n"
      "Every status is an `i32`. Negative values are errors; positive values are warnings, "
      "which no operation of the library stores itself. An operation given a negative status "
      "does nothing; a failing one stores its error only over 0 or a warning "
      "(`include/zoraku/status.h`). Each layer has its own range, so a caller can tell which "
      "refused.\n\n"
      "`nZORAK100::getStatusName(status)` answers the constant's name (`\"kStatusNotFound\"`) "
      "and `nZORAK100::getStatusMeaning(status)` the meaning below, both null for a status "
      "outside the library's table; the tool prints both, as in "
      "`kStatusNotFound (-50204)`.\n");
  // `&=` evaluates its right side even when `complete` is already false. With a short-circuiting
  // `&&`, one missing line in the first table would skip the later ones, leaving their rows
  // unprinted and their `kWhere` lines wrongly reported as stale.
  bool complete = true;
  complete &=
      printTable("The library (`nZORAK100`, -50000 .. -50399)", "Constants of `zoraku/status.h`.",
                 kLibrary, sizeof kLibrary / sizeof kLibrary[0]);
  complete &= printTable("The platform layer (`nTAVIRU100`, -51001 ..)",
                         "Constants of `taviru/status.h`; the library passes them on where it "
                         "calls the platform layer (the bus's construction, the module's load).",
                         kPlatform, sizeof kPlatform / sizeof kPlatform[0]);
  complete &= printTable("The calibration component (`nZORAK`, -52001 ..)",
                         "Constants of `zorakk/socket.h`; a failed calibration at load refuses "
                         "the library's load with the component's status.",
                         kComponent, sizeof kComponent / sizeof kComponent[0]);
  // Must come after the three `printTable` calls, because they set the marks. A line still
  // unmarked here names a status that none of the tables contains.
  for (size_t i = 0; i < kWhereCount; ++i) {
    if (!whereUsed[i]) {
      fprintf(stderr, "status_codes_doc: %s is in no status table any more\n", kWhere[i].name);
      complete = false;
    }
  }
  return complete ? 0 : 1;
}
