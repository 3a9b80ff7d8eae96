// The tool's output model: text alignment, lists, and JSON that a parser can take as it is.
#include "report.h"
#include "text.h"

#include <sstream>

#include <gtest/gtest.h>

namespace nZorakuTool {
namespace {

std::string printed(const tReport& report, bool json) {
  std::ostringstream out;
  report.print(out, json);
  return out.str();
}

TEST(JsonQuote, EscapesWhatJsonRequiresAndPassesTheRest) {
  struct tCase {
    std::string text;
    std::string quoted;
  };
  // Texts that hold a NUL need their length spelled out: built from the literal alone, "nul\0end"
  // would end after "nul".
  const tCase cases[] = {
      {"", "\"\""},
      {"plain /path", "\"plain /path\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "\"C:\\\\dir\\\\\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"caf\xc3\xa9 \x7f", "\"caf\xc3\xa9 \x7f\""},  // UTF-8 and DEL need no escape
  };
  for (const tCase& c : cases) EXPECT_EQ(c.quoted, jsonQuote(c.text)) << c.quoted;
}

// The longest label has 14 characters and two spaces follow it, so every value starts at offset
// 16: "short" gets 11 spaces. A unit follows its number after one space.
TEST(Report, TextAlignsValuesAfterTheLongestLabel) {
  tReport report;
  report.addText("a", "short", "one");
  report.addNumber("b", "a longer label", 42, "units");
  report.addNumber("c", "bare", 0);
  EXPECT_EQ(
      "short           one\n"
      "a longer label  42 units\n"
      "bare            0\n",
      printed(report, false));
}

// "empty list" has 10 characters, so values start at offset 12, and the second item gets 12 spaces
// in place of a label.
TEST(Report, TextListsOneValuePerLineOrTheEmptyText) {
  tReport report;
  report.addList("l", "list", {"first", "second"}, "(none)");
  report.addList("e", "empty list", {}, "(none)");
  EXPECT_EQ(
      "list        first\n"
      "            second\n"
      "empty list  (none)\n",
      printed(report, false));
}

TEST(Report, JsonKeepsTheOrderAndTheKindOfEachMember) {
  tReport report;
  report.addText("name", "Name", "x\"y");
  // The largest unsigned 64-bit value, which a signed type or a double on the way could not carry
  // exactly. Its unit appears in the text form only.
  report.addNumber("count", "Count", 18446744073709551615u, "items");
  report.addList("folders", "Folders", {"a", "b\\c"}, "(none)");
  // JSON shows an empty array here, since "(none)" belongs to the text form.
  report.addList("nothing", "Nothing", {}, "(none)");
  EXPECT_EQ(
      "{\n"
      "  \"name\": \"x\\\"y\",\n"
      "  \"count\": 18446744073709551615,\n"
      "  \"folders\": [\"a\", \"b\\\\c\"],\n"
      "  \"nothing\": []\n"
      "}\n",
      printed(report, true));
}

TEST(Report, YesNoAndAbsentValuesInBothForms) {
  tReport report;
  report.addBool("on", "on", true);
  report.addBool("off", "off", false);
  report.addOptionalText("here", "here", true, "value", "(unset)");
  // When the flag is false the value is dropped: text shows "(unset)" and JSON shows null, so
  // "ignored" must appear in neither.
  report.addOptionalText("gone", "gone", false, "ignored", "(unset)");
  EXPECT_EQ(
      "on    yes\n"
      "off   no\n"
      "here  value\n"
      "gone  (unset)\n",
      printed(report, false));
  EXPECT_EQ(
      "{\n"
      "  \"on\": true,\n"
      "  \"off\": false,\n"
      "  \"here\": \"value\",\n"
      "  \"gone\": null\n"
      "}\n",
      printed(report, true));
}

// Members of the JSON form only leave the text form alone, an absent one included.
TEST(Report, JsonOnlyMembersKeepTheirKind) {
  tReport report;
  report.addText("shown", "shown", "text");
  // These calls take a key but no label, because the member gets no row in the text form.
  report.addJsonOptionalText("name", true, "kName");
  report.addJsonOptionalText("none", false, "ignored");
  report.addJsonBool("yes", true);
  report.addJsonBool("no", false);
  EXPECT_EQ("shown  text\n", printed(report, false));
  EXPECT_EQ(
      "{\n"
      "  \"shown\": \"text\",\n"
      "  \"name\": \"kName\",\n"
      "  \"none\": null,\n"
      "  \"yes\": true,\n"
      "  \"no\": false\n"
      "}\n",
      printed(report, true));
}

// The empty text form has not even a line end, while JSON keeps both braces on one line.
TEST(Report, EmptyReportIsAnEmptyObject) {
  EXPECT_EQ("{}\n", printed(tReport(), true));
  EXPECT_EQ("", printed(tReport(), false));
}

}  // namespace
}  // namespace nZorakuTool

namespace nZorakuTool {
namespace {

// A value with a line end must not forge a line of its own; JSON keeps every byte.
TEST(Report, ValuesAreQuotedInTextAndEscapedInJson) {
  tReport report;
  // The line end splits the value into three quoted pieces, which a shell would join again into
  // the original text.
  report.addText("main_directory", "main directory", "/opt/x\nload status  0");
  report.addList("component_path", "component path", {"ok", "bad\xff"}, "(none)");
  EXPECT_EQ(
      "main directory  '/opt/x'$'\\n''load status  0'\n"
      "component path  ok\n"
      "                'bad'$'\\377'\n",
      printed(report, false));
  EXPECT_EQ(
      "{\n  \"main_directory\": \"/opt/x\\nload status  0\",\n"
      "  \"component_path\": [\"ok\", \"bad\\udcff\"]\n}\n",
      printed(report, true));
}

}  // namespace
}  // namespace nZorakuTool
