// The output of a command whose output is data: labelled values, printed as aligned text for a
// person or, with --json, as one JSON object whose members keep the order they were added in.
#ifndef ZORAKU_TOOL_REPORT_H
#define ZORAKU_TOOL_REPORT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace nZorakuTool {

class tReport {
 public:
  // key names the JSON member, label the line of the text form.
  void addText(const std::string& key, const std::string& label, const std::string& value);
  // The text form prints the unit after the number; JSON has the number alone.
  void addNumber(const std::string& key, const std::string& label, uint64_t value,
                 const std::string& unit = std::string());
  void addSigned(const std::string& key, const std::string& label, int64_t value,
                 const std::string& unit = std::string());
  // Text: one value per line, or emptyText when there are none. JSON: an array.
  void addList(const std::string& key, const std::string& label,
               const std::vector<std::string>& values, const std::string& emptyText);

  void print(std::ostream& out, bool json) const;

 private:
  enum tKind { kText, kNumber, kList };
  struct tField {
    tKind kind;
    std::string key;
    std::string label;
    std::vector<std::string> values;  // one for text and number, any count for a list
    std::string suffix;               // the unit of a number, the empty text of a list
  };

  void printText(std::ostream& out) const;
  void printJson(std::ostream& out) const;

  std::vector<tField> fields_;
};

// text as a JSON string literal, quotes included.
std::string jsonQuote(const std::string& text);

}  // namespace nZorakuTool

#endif
