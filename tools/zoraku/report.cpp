/*
 * Collects the values of a report as fields and prints them in one of two forms. The add methods
 * turn each value into text at once and append it to fields_, so the order of the calls is the
 * order of the output. print then walks the same fields as aligned lines or as a JSON object, and
 * a field's kind decides which of its strings each form reads.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>

namespace nZorakuTool {

void tReport::addText(const std::string& key, const std::string& label, const std::string& value,
                      const std::string& note) {
  fields_.push_back({kText, key, label, {value}, note, false});
}

void tReport::addJsonText(const std::string& key, const std::string& value) {
  fields_.push_back({kText, key, std::string(), {value}, std::string(), true});
}

void tReport::addJsonSigned(const std::string& key, int64_t value) {
  fields_.push_back({kNumber, key, std::string(), {std::to_string(value)}, std::string(), true});
}

void tReport::addJsonOptionalText(const std::string& key, bool present, const std::string& value) {
  // The value is stored even when absent, but the JSON form writes null for this kind without
  // reading it.
  fields_.push_back({present ? kText : kNull, key, std::string(), {value}, std::string(), true});
}

void tReport::addJsonBool(const std::string& key, bool value) {
  // Both spellings are kept: the word for the text form in values, the JSON literal in suffix.
  fields_.push_back(
      {kBool, key, std::string(), {value ? "yes" : "no"}, value ? "true" : "false", true});
}

void tReport::addNumber(const std::string& key, const std::string& label, uint64_t value,
                        const std::string& unit) {
  fields_.push_back({kNumber, key, label, {std::to_string(value)}, unit, false});
}

void tReport::addSigned(const std::string& key, const std::string& label, int64_t value,
                        const std::string& unit) {
  fields_.push_back({kNumber, key, label, {std::to_string(value)}, unit, false});
}

void tReport::addBool(const std::string& key, const std::string& label, bool value) {
  fields_.push_back({kBool, key, label, {value ? "yes" : "no"}, value ? "true" : "false", false});
}

void tReport::addOptionalText(const std::string& key, const std::string& label, bool present,
                              const std::string& value, const std::string& absentText) {
  if (present) {
    addText(key, label, value);
  } else {
    // absentText takes the place of the value, so the text form needs no case of its own for it.
    fields_.push_back({kNull, key, label, {absentText}, std::string(), false});
  }
}

void tReport::addList(const std::string& key, const std::string& label,
                      const std::vector<std::string>& values, const std::string& emptyText) {
  fields_.push_back({kList, key, label, values, emptyText, false});
}

void tReport::print(std::ostream& out, bool json) const {
  if (json) {
    printJson(out);
  } else {
    printText(out);
  }
}

void tReport::printText(std::ostream& out) const {
  size_t width = 0;
  for (const tField& field : fields_) {
    // Fields of the JSON form alone print no label here and must not widen the column.
    if (!field.jsonOnly) width = std::max(width, field.label.size());
  }
  const std::string indent(width + 2, ' ');

  for (const tField& field : fields_) {
    if (field.jsonOnly) continue;
    // Labels of 4 and 8 bytes give a width of 8: the shorter gets 6 spaces, the longer 2, and both
    // values start at column 10. The subtraction cannot wrap, as width is the largest of these
    // sizes.
    out << field.label << std::string(width + 2 - field.label.size(), ' ');
    if (field.kind == kList) {
      // An empty list still ends its line here; the loop below then has nothing to print.
      if (field.values.empty()) out << field.suffix << '\n';
      for (size_t i = 0; i < field.values.size(); ++i) {
        out << (i == 0 ? "" : indent) << displayText(field.values[i]) << '\n';
      }
      continue;
    }
    out << (field.kind == kText ? displayText(field.values[0]) : field.values[0]);
    // A bool is left out because its suffix is the JSON literal, which would print as "yes true".
    if ((field.kind == kNumber || field.kind == kText) && !field.suffix.empty()) {
      out << ' ' << field.suffix;
    }
    out << '\n';
  }
}

void tReport::printJson(std::ostream& out) const {
  out << '{';
  for (size_t i = 0; i < fields_.size(); ++i) {
    const tField& field = fields_[i];
    out << (i == 0 ? "" : ",") << "\n  " << jsonQuote(field.key) << ": ";
    switch (field.kind) {
      case kText:
        out << jsonQuote(field.values[0]);
        break;
      case kNumber:
        // Written without quotes, so the digits stored by std::to_string become a JSON number.
        out << field.values[0];
        break;
      case kBool:
        out << field.suffix;
        break;
      case kNull:
        out << "null";
        break;
      case kList:
        out << '[';
        for (size_t j = 0; j < field.values.size(); ++j) {
          out << (j == 0 ? "" : ", ") << jsonQuote(field.values[j]);
        }
        out << ']';
        break;
    }
  }
  // Without fields the braces close on one line as {}; otherwise the last member still needs its
  // line end.
  out << (fields_.empty() ? "}\n" : "\n}\n");
}

}  // namespace nZorakuTool
