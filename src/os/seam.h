// The OS seam: every call the library makes into the operating system goes through a table of
// function pointers, one table per area (file system, configuration store, system facts, ...),
// each declared in src/os/<area>.h with an accessor that returns the live table.
//
// The tables start out holding the real calls of the target (src/os/posix or src/os/win32).
// Tests replace single entries to make a call fail on purpose and restore the whole table in
// one step with tOsOverride. Hot paths (counter reads, conversions) never go through a table.
#ifndef ZORAKU_SRC_OS_SEAM_H
#define ZORAKU_SRC_OS_SEAM_H

namespace nZORAK100 {
namespace nOs {

// Saves a table on construction and puts it back on destruction:
//   tOsOverride<tFsCalls> guard(fsCalls());
//   fsCalls().findFirst = failingFindFirst;
template <class Table>
class tOsOverride {
 public:
  explicit tOsOverride(Table& table) : table_(table), saved_(table) {}
  ~tOsOverride() { table_ = saved_; }
  tOsOverride(const tOsOverride&) = delete;
  tOsOverride& operator=(const tOsOverride&) = delete;

  const Table& original() const { return saved_; }

 private:
  Table& table_;
  Table saved_;
};

}  // namespace nOs
}  // namespace nZORAK100

#endif
