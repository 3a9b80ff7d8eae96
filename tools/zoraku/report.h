// The output of a command whose output is data: labelled values, printed as aligned text for a
// person or, with --json, as one JSON object whose members keep the order they were added in.
#ifndef ZORAKU_TOOL_REPORT_H
#define ZORAKU_TOOL_REPORT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "text.h"

namespace nZorakuTool {

class tReport {
 public:
  // key names the JSON member, label the line of the text form, which prints the note after
  // the value.
  void addText(const std::string& key, const std::string& label, const std::string& value,
               const std::string& note = std::string());
  // The text form prints the unit after the number; JSON has the number alone.
  void addNumber(const std::string& key, const std::string& label, uint64_t value,
                 const std::string& unit = std::string());
  void addSigned(const std::string& key, const std::string& label, int64_t value,
                 const std::string& unit = std::string());
  // A member of the JSON form only, for what the text form already says in another line.
  void addJsonText(const std::string& key, const std::string& value);
  void addJsonSigned(const std::string& key, int64_t value);
  // The same for a text that may be absent (null), and for a yes or no.
  void addJsonOptionalText(const std::string& key, bool present, const std::string& value);
  void addJsonBool(const std::string& key, bool value);
  // Text "yes" or "no"; JSON true or false.
  void addBool(const std::string& key, const std::string& label, bool value);
  // A text that may be absent: the text form then prints absentText, JSON has null.
  void addOptionalText(const std::string& key, const std::string& label, bool present,
                       const std::string& value, const std::string& absentText);
  // Text: one value per line, or emptyText when there are none. JSON: an array.
  void addList(const std::string& key, const std::string& label,
               const std::vector<std::string>& values, const std::string& emptyText);

  void print(std::ostream& out, bool json) const;

 private:
  enum tKind { kText, kNumber, kBool, kNull, kList };
  struct tField {
    tKind kind;
    std::string key;
    std::string label;
    std::vector<std::string> values;  // one for text, number, bool and null; any count for a list
    std::string suffix;               // the note of a text or a number (text form only), the
                                      // empty text of a list, the JSON literal of a bool
    bool jsonOnly;
  };

  void printText(std::ostream& out) const;
  void printJson(std::ostream& out) const;

  std::vector<tField> fields_;
};

}  // namespace nZorakuTool

#endif
