// The OS seam: every call the library makes into the operating system goes through a table of
// function pointers, one table per area (file system, configuration store, system facts, ...),
// each declared in src/os/<area>.h with an accessor that returns the live table.
//
// The tables start out holding the real calls of the target (src/os/posix or src/os/win32).
// Tests replace single entries to make a call fail on purpose and restore the whole table in
// one step with tOsOverride. Hot paths (counter reads, conversions) never go through a table.
//
// Each seam is written once, as a list of its entries, and everything else is generated from
// that list, so an entry cannot be missing from one of them:
//
//   #define ZORAKU_SYSTEM_CALLS(X)
//     X(getVersion, i32, (tVersionRecord* record))
//     X(findWow64Query, void*, ())
//   ZORAKU_SEAM(tSystemCalls, ZORAKU_SYSTEM_CALLS)
//
// (one macro, its lines continued) declares the struct with one pointer per entry and
// tSeam<tSystemCalls> (the entry count, the names in list order, and a visit of every entry by
// member for the fault sweep's wrappers). Each OS fills its table from the same list, each member
// from its namesake function:
//   static tSystemCalls calls = {ZORAKU_SYSTEM_CALLS(ZORAKU_SEAM_DEFAULT)};
// so a function of the wrong type fails to compile and a missing one is an unknown name.
#ifndef ZORAKU_SRC_OS_SEAM_H
#define ZORAKU_SRC_OS_SEAM_H

#include <stddef.h>
#include <string.h>

namespace nZORAK100 {
namespace nOs {

// Per seam: kCount, kNames, and visit(visitor), which calls
// visitor.template entry<member type, &Table::member>(name) for every entry in list order.
template <class Table>
struct tSeam;

#define ZORAKU_SEAM_FIELD(name, result, params) result(*name) params;
#define ZORAKU_SEAM_NAME(name, result, params) #name,
#define ZORAKU_SEAM_COUNT(name, result, params) +1
#define ZORAKU_SEAM_VISIT(name, result, params) \
  visitor.template entry<decltype(Table::name), &Table::name>(#name);
// The default table's initialiser: each member gets the function of its own name.
#define ZORAKU_SEAM_DEFAULT(name, result, params) name,

#define ZORAKU_SEAM(TableName, LIST)                                        \
  struct TableName {                                                        \
    LIST(ZORAKU_SEAM_FIELD)                                                 \
  };                                                                        \
  template <>                                                               \
  struct tSeam<TableName> {                                                 \
    typedef TableName Table;                                                \
    static constexpr size_t kCount = 0 LIST(ZORAKU_SEAM_COUNT);             \
    static constexpr const char* kNames[kCount] = {LIST(ZORAKU_SEAM_NAME)}; \
    template <class Visitor>                                                \
    static void visit(Visitor& visitor) {                                   \
      LIST(ZORAKU_SEAM_VISIT)                                               \
    }                                                                       \
  };

namespace nSeamDetail {

template <class Table>
struct tSetByName {
  Table& table;
  const char* name;
  const void* value;  // points at a function pointer of the entry's type
  bool found;
  bool typed;
  const void* type;  // identifies the caller's function type
  template <class Member, Member Table::*M>
  void entry(const char* entryName) {
    if (strcmp(entryName, name) != 0) return;
    found = true;
    if (type != typeTag<Member>()) return;
    typed = true;
    table.*M = *static_cast<const Member*>(value);
  }
  template <class F>
  static const void* typeTag() {
    static const char tag = 0;
    return &tag;
  }
};

template <class Table>
struct tRestoreByName {
  Table& table;
  const Table& saved;
  const char* name;
  bool found;
  template <class Member, Member Table::*M>
  void entry(const char* entryName) {
    if (strcmp(entryName, name) != 0) return;
    found = true;
    table.*M = saved.*M;
  }
};

}  // namespace nSeamDetail

// Replaces the entry called name; false when the seam has no such entry or the entry is of
// another type (nothing changes then). For tests, which name entries as the sweep reports them.
template <class Table, class R, class... A>
bool setEntry(Table& table, const char* name, R (*function)(A...)) {
  typedef R (*tFunction)(A...);
  nSeamDetail::tSetByName<Table> set = {
      table, name,  &function,
      false, false, nSeamDetail::tSetByName<Table>::template typeTag<tFunction>()};
  tSeam<Table>::visit(set);
  return set.found && set.typed;
}

// Puts back the entry called name as saved holds it; false when there is no such entry.
template <class Table>
bool restoreEntry(Table& table, const Table& saved, const char* name) {
  nSeamDetail::tRestoreByName<Table> restore = {table, saved, name, false};
  tSeam<Table>::visit(restore);
  return restore.found;
}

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
