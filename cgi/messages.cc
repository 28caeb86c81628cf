/*
 * Holds the message texts in one table and fills values into them. NumberedMessage picks a text by
 * its position in the table, FillMessage replaces the marks in a text it is given, and
 * FormatMessage joins the two. The functions share no changing state, so they can be called in any
 * order.
 */
#include "cgi/messages.h"

namespace zelto {

// The number is the index, so a new text goes at the end and a withdrawn one leaves a nullptr in
// its slot; removing a line would shift every later message. The returned pointer refers to static
// storage: callers keep it as long as they like and do not free it.
const char* NumberedMessage(int number) {
  static const char* const kMessages[] = {
      nullptr,
      "Invalid Zelto tag",                                       // 1
      " Zelto Template Error: ",                                 // 2
      "No %1",                                                   // 3
      "Invalid 'Rows' parameter value",                          // 4
      "Invalid 'Start' parameter value",                         // 5
      "Unknown parameters: \"%1\"",                              // 6
      "A {Zelto Project=ProjectName} tag is required",           // 7
      "Error reading project file \"%1\"",                       // 8
      "Unable to open database (%1)",                            // 9
      "Unable to read database",                                 // 10
      "Invalid or missing BeginDetail tag",                      // 11
      "No Page specified for Template Method",                   // 12
      "Invalid or Missing Template file: %1",                    // 13
      "A Column Name is required",                               // 14
      "The Column '%1' is not in the Zelto project",             // 15
      "The column has no target",                                // 16
      "Invalid value '%1' in Display parameter",                 // 17
      "KeyColumn parameter required for Display=Image",          // 18
      "The '%1' column has no value map",                        // 19
      "Column '%1' has no target",                               // 20
      "Invalid Display parameter for the Rank column",           // 21
      "There are no previous rows to display",                   // 22
      "There are no more rows to display",                       // 23
      "The current KeyColumn (%1) in not in the Zelto Project",  // 24
      "BeginDetail tags may not be nested",                      // 25
      "Error executing SQL statement '%1'",                      // 26
      "No records found.",                                       // 27
      nullptr,                                                   // 28: none
      "\"Error, Project was created using a Desktop version newer than the Server version.\"",
  };
  // Counted from the table, so the range check follows when a text is added. With slots 0 to 29
  // the count is 30, and number 30 gives nullptr.
  constexpr int kCount = static_cast<int>(sizeof kMessages / sizeof kMessages[0]);
  if (number < 0 || number >= kCount) return nullptr;
  return kMessages[number];
}

// Copies the stretch before each mark, then the value, and goes on behind the mark. For "No %1"
// and "Page" the mark is at 3, so "No " and "Page" are appended and position becomes 5, leaving an
// empty rest. A text without a mark comes back unchanged and the value is ignored.
std::string FillMessage(std::string_view text, std::string_view value) {
  std::string result;
  result.reserve(text.size() + value.size());
  std::size_t position = 0;
  for (;;) {
    std::size_t mark = text.find("%1", position);
    if (mark == std::string_view::npos) break;
    result.append(text.substr(position, mark - position));
    result.append(value);
    // Skips the two characters of the mark only, so "%10" would become the value followed by "0".
    position = mark + 2;
  }
  result.append(text.substr(position));
  return result;
}

std::string FormatMessage(int number, std::string_view value) {
  // The null test has to come before FillMessage, because a string_view must not be made from a
  // null pointer.
  const char* text = NumberedMessage(number);
  return text == nullptr ? std::string() : FillMessage(text, value);
}

}  // namespace zelto
