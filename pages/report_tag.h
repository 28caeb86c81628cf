// Report tags: the `{ZELTO ...}` tags of a report form, read into the steps they ask for. A tag's
// text (what stands between the brace and the closing brace) is cut into words at " _\n\r\t=";
// project names, key-column names, column names and the first attribute name after a column name
// are cut without '_', so they may hold underscores. Project names, column names and FORMAT
// values may stand in double quotes. Keywords compare without regard to case; words that are no
// keyword (the leading ZELTO among them) are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// Word delimiters of report tags, with and without the underscore.
inline constexpr std::string_view kReportDelimiters = " _\n\r\t=";
inline constexpr std::string_view kReportNameDelimiters = " \n\r\t=";

// The four navigation keywords.
enum class ReportLink { kNext, kPrevious, kFirst, kLast };

// What a `Column` keyword asks for: {ZELTO Column=Name WIDTH=n FORMAT=f Precision=p ALTSRC=a
// other=v ...}.
struct ReportColumnRequest {
  std::string name;
  int width = 0;
  std::optional<std::string> formatName;  // a FORMAT pair: its name replaces the column's format
  std::optional<int> precision;           // a Precision pair replaces the column's precision
  std::string altSrc;                     // ALTSRC: the picture sent when the database has none
  std::string attributes;                 // " name=value" of every pair but ALTSRC, in order
};

// One step of a tag, in the order the words ask for them.
struct ReportTagStep {
  enum Kind {
    kProject,       // project name and key column are set, then the report is opened
    kProjectError,  // project name is set; a word other than KeyColumn followed it
    kLink,          // the address of a row
    kColumn,        // a column value; always the last step
  };
  Kind kind = kProject;
  std::string projectName;  // kProject, kProjectError
  std::string keyColumn;    // kProject: empty when no KeyColumn followed the project name
  ReportLink link = ReportLink::kNext;  // kLink
  ReportColumnRequest column;           // kColumn
};

// Whether the text after a brace starts a report tag: its first word (found by passing over and
// then stopping at the report delimiters) is ZELTO in any case, as in "{ZELTO_Column=Price}" and
// "{zelto NEXT}". Reads no further than the first word's sixth character.
bool StartsReportTag(std::string_view afterBrace);

// The steps of one tag text.
std::vector<ReportTagStep> ParseReportTag(std::string_view tagText);

// A value of Project, KeyColumn, Column, WIDTH, FORMAT, Precision or ALTSRC: a double quote at
// either end becomes a space, then white space at both ends is removed.
std::string TrimReportValue(std::string_view value);

// The text "ERROR: KeyColumn = keyFieldName is required." of a Project word followed by neither
// the end nor KeyColumn.
inline constexpr std::string_view kKeyColumnRequired =
    "ERROR: KeyColumn = keyFieldName is required.";

}  // namespace zelto
