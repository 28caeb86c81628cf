// The Column tag of a template: a column's value, score, bar, grade icon, anchor or picture in
// the current row, or one of its settings (target, importance, format, precision, name, label,
// data type, value-map list), optionally inside a link to the value of another column.
#include <string>

#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "model/column_names.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/results_table.h"
#include "pages/template_link.h"
#include "pages/template_page.h"
#include "platform/ascii_text.h"
#include "text/encodings.h"
#include "text/link_address.h"

namespace zelto {
namespace {

// Numbering starts at 1 because DisplayKindOf returns 0 for an unknown word.
enum DisplayKind {
  kImage = 1,
  kValue,
  kScore,
  kBar,
  kIcon,
  kTarget,
  kImportance,
  kFormat,
  kPrecision,
  kName,
  kLabel,
  kDataType,
  kAnchor,
  kValueMapList,
};

struct DisplayWord {
  const char* word;
  DisplayKind kind;
};

// A new word needs its entry here and a branch in ColumnTag. Without the branch it reaches
// ColumnDisplay, whose default case writes the value-map list.
constexpr DisplayWord kDisplays[] = {
    {"Image", kImage},
    {"Value", kValue},
    {"Score", kScore},
    {"Bar", kBar},
    {"Icon", kIcon},
    {"Target", kTarget},
    {"Importance", kImportance},
    {"Format", kFormat},
    {"Precision", kPrecision},
    {"Name", kName},
    {"Label", kLabel},
    {"DataType", kDataType},
    {"Anchor", kAnchor},
    {"ValueMapList", kValueMapList},
};

// A tag without Display shows the value. Case is ignored, so "icon" gives kIcon (5).
int DisplayKindOf(std::string_view word) {
  if (word.empty()) return kValue;
  for (const DisplayWord& display : kDisplays) {
    if (EqualsIgnoreCase(word, display.word)) return display.kind;
  }
  return 0;
}

// The column definition of result column `index` (project column or extra column), or null.
const CZeltoColumn* ResultColumn(const TemplatePage& page, int index) {
  const CR7zeltoDoc* project = page.Project();
  if (project == nullptr || index < 0) return nullptr;
  const int projectColumns = static_cast<int>(project->columnCount());
  // Result indexes run through the data columns first and then the extra columns. With 4 project
  // columns, the rank column among them, indexes 0 to 2 are project columns 1 to 3, and index 3 is
  // extra column 3 + 1 - 4 = 0.
  if (index < projectColumns - 1) return &project->column(static_cast<std::size_t>(index) + 1);
  // The test above has already taken the smaller indexes, so this unsigned subtraction cannot wrap
  // below zero.
  const std::size_t extra =
      static_cast<std::size_t>(index) + 1 - static_cast<std::size_t>(projectColumns);
  return extra < page.search.extraColumns.size() ? page.search.extraColumns[extra].get() : nullptr;
}

// The codes are ODBC's SQL type numbers, negative ones included. A code without a case, such as -8
// (SQL_WCHAR), gives "Unknown", so the result is never null.
const char* SqlTypeName(int code) {
  switch (code) {
    case 0:
      return "SQL_TYPE_NULL";
    case 1:
      return "SQL_CHAR";
    case 2:
      return "SQL_NUMERIC";
    case 3:
      return "SQL_DECIMAL";
    case 4:
      return "SQL_INTEGER";
    case 5:
      return "SQL_SMALLINT";
    case 6:
      return "SQL_FLOAT";
    case 7:
      return "SQL_REAL";
    case 8:
      return "SQL_DOUBLE";
    case 9:
      return "SQL_DATE";
    case 10:
      return "SQL_TIME";
    case 11:
      return "SQL_TIMESTAMP";
    case 12:
      return "SQL_VARCHAR";
    case -1:
      return "SQL_LONGVARCHAR";
    case -2:
      return "SQL_BINARY";
    case -3:
      return "SQL_VARBINARY";
    case -4:
      return "SQL_LONGVARBINARY";
    case -5:
      return "SQL_BIGINT";
    case -6:
      return "SQL_TINYINT";
    case -7:
      return "SQL_BIT";
    default:
      return "Unknown";
  }
}

// Target, Importance, Format, Precision, Name, Label, DataType and ValueMapList.
int ColumnDisplay(TemplatePage& page, const std::string& name, int kind) {
  // Only the column's definition and the request are used here, not the current row's cells. The
  // return value is kTagDone or the number of a message, and errorParameter is set first where a
  // name belongs in that message.
  ResolvedColumn resolved = ResolveColumn(page, name);
  if (resolved.result != kTagDone) return resolved.result;
  // Index -1 stands for the row number, which has no column definition and so no settings to show.
  if (resolved.index == -1) return 21;
  const CZeltoColumn* column = ResultColumn(page, resolved.index);
  if (column == nullptr) {
    page.errorParameter = name;
    return 15;
  }
  switch (kind) {
    case kTarget: {
      // The target is read from the request, not from column->targetText, under the column's own
      // name in upper case, the form in which parameter names are kept.
      std::optional<std::string> target = page.request.GetValue(ToUpperAscii(column->name));
      if (!target) {
        page.errorParameter = column->name;
        return 20;
      }
      page.Write(HtmlEscape(*target));
      return kTagDone;
    }
    case kImportance:
      page.Write(ImportanceName(static_cast<std::int16_t>(column->importance)));
      return kTagDone;
    case kFormat:
      page.Write(column->formatName);
      return kTagDone;
    case kPrecision: {
      const std::uint16_t precision = column->effectivePrecision();
      // A precision of 0xFFFF writes nothing and still counts as done.
      if (precision != 0xFFFF) page.Write(std::to_string(static_cast<int>(precision)));
      return kTagDone;
    }
    case kName:
      page.Write(column->name);
      return kTagDone;
    case kLabel:
      page.Write(column->heading);
      return kTagDone;
    case kDataType:
      // The signed 16-bit cast brings back negative type codes: 65531 becomes -5, which is
      // SQL_BIGINT.
      page.Write(SqlTypeName(static_cast<std::int16_t>(column->sqlType)));
      return kTagDone;
    default: {  // kValueMapList
      // An empty list is reported as message 19 with the column's name, so no select element
      // without values is written.
      if (column->valueList.empty()) {
        page.errorParameter = column->name;
        return 19;
      }
      std::string html = "<select name=\"" + column->name + "\">";
      // "(None)" comes first and is selected when there is no target. RowDisplay treats the same
      // word, sent back by the form, as no target.
      html += column->targetText.empty() ? "<option selected>(None)\n" : "<option>(None)\n";
      for (const std::string& value : column->valueList) {
        // The target is matched without regard to case. One that is not in the list leaves every
        // option unmarked.
        html += EqualsIgnoreCase(value, column->targetText) ? "<option selected>" : "<option>";
        html += value;
      }
      html += "</select>";
      page.Write(html);
      return kTagDone;
    }
  }
}

// The bar image for score `score`, sized by the tag's Width, Height, Color and Orientation.
std::string BarImage(const TemplateText& tag, int score) {
  // Sizes below 1 fall back to 50 wide and 10 high, and the score then shortens one side as a
  // percentage. At score 80 the default bar is 50 * 80 / 100 = 40 wide and 10 high; a vertical one
  // stays 50 wide and becomes 8 high.
  std::int16_t width = static_cast<std::int16_t>(IntegerValue(tag.PeekParameter("Width")));
  std::int16_t height = static_cast<std::int16_t>(IntegerValue(tag.PeekParameter("Height")));
  std::string color = tag.PeekParameter("Color");
  if (width < 1) width = 50;
  if (height < 1) height = 10;
  if (color.empty()) color = "red";
  if (EqualsIgnoreCase(tag.PeekParameter("Orientation"), "VERTICAL")) {
    height = static_cast<std::int16_t>(height * score / 100);
  } else {
    width = static_cast<std::int16_t>(width * score / 100);
  }
  // Integer division can bring a short bar to nothing: score 1 on width 50 gives 0. No image is
  // written then.
  if (width <= 0 || height <= 0) return std::string();
  return "<IMG SRC='/ZeltoGraphics/dot_" + color + ".gif' HEIGHT=" + std::to_string(height) +
         " WIDTH=" + std::to_string(width) + ">";
}

// Value, Score, Bar, Icon and Anchor.
int RowDisplay(TemplatePage& page, TemplateText& tag, const std::string& name, int kind) {
  // Value and score are gathered first, from the row number or from a cell, and the second switch
  // only formats them. A kind that needs a score leaves before that switch when there is none.
  ResolvedColumn resolved = ResolveColumn(page, name);
  if (resolved.result != kTagDone) return resolved.result;
  const bool scored = kind == kScore || kind == kBar || kind == kIcon;
  std::string value;
  int score = -1;
  if (resolved.index == -1) {
    if (kind == kAnchor) return 21;
    // Rows are counted from 0 inside and from 1 on the page, so currentRow 0 shows as "1". The
    // row's rank serves as the score of this column.
    value = std::to_string(page.currentRow + 1);
    score = page.currentRank;
    if (scored && score == -1) return 16;
  } else {
    // A column is scored against a target, so Score, Bar and Icon return 16 when its target is
    // missing, empty or "(None)". The lookup relies on ColumnTag having put the name in upper
    // case.
    if (scored) {
      std::optional<std::string> target = page.request.GetValue(name);
      if (!target || target->empty() || EqualsIgnoreCase(*target, "(None)")) return 16;
    }
    ColumnText cell = page.Cell(resolved.index);
    value = cell.text;
    score = cell.score;
    // A cell without a score writes nothing and is no error, whereas a row without a rank returns
    // 16 above.
    if (scored && score == -1) return kTagDone;
  }
  switch (kind) {
    case kValue:
      // With escapeDatabaseValues off, markup held in a database value reaches the page as markup.
      page.Write(page.request.Settings().administrator.escapeDatabaseValues ? HtmlEscape(value)
                                                                            : value);
      break;
    case kScore:
      page.Write(std::to_string(score));
      break;
    case kBar:
      page.Write(BarImage(tag, score));
      break;
    case kIcon: {
      const CR7zeltoDoc* project = page.Project();
      if (project == nullptr) break;
      const CGrades& grades = project->grades;
      // The grade number sits between base name and extension: base "grade", number 2 and
      // extension "gif" make "grade2.gif". The tag's remaining parameters become attributes of the
      // image.
      page.Write("<IMG SRC=\"" +
                 JoinPath(page.request.Settings().iconsWebPath, grades.symbolBaseName) +
                 std::to_string(GradeNumber(grades, score)) + "." + grades.symbolExtension + "\" " +
                 tag.RemainingParameters('=', ' ') + ">");
      break;
    }
    default: {  // kAnchor
      // Link replaces the value as the visible text, while the value still supplies the address.
      // An empty value writes nothing, even when Link is given.
      std::string link = tag.TakeParameter("Link");
      if (value.empty()) break;
      const bool escape = page.request.Settings().administrator.escapeDatabaseValues;
      const std::string opening = ValueLinkOpening(escape ? EscapedUnquotedAddress(value) : value);
      const std::string text = link.empty() ? (escape ? HtmlEscape(value) : value) : link;
      // ValueLinkOpening may return nothing, and the text then stands without an anchor, so no
      // stray closing tag is written.
      page.Write(opening.empty() ? text : opening + text + "</a>");
      break;
    }
  }
  return kTagDone;
}

// A picture of the current row through the Binary command.
int ImageDisplay(TemplatePage& page, TemplateText& tag, const std::string& name) {
  // The picture itself is not read here. The tag becomes an img element whose address asks the
  // Binary command for it by project, column and key.
  ResolvedColumn resolved = ResolveColumn(page, name);
  if (resolved.result != kTagDone) return resolved.result;
  if (resolved.index == -1) return 21;
  std::string keyColumn = tag.TakeParameter("KeyColumn");
  // The key column is stored in page.search, so one tag's KeyColumn also serves later tags that
  // give none. Before that, the request's KEYCOLUMN applies.
  if (!keyColumn.empty()) page.search.keyColumn = keyColumn;
  if (page.search.keyColumn.empty()) return 18;
  page.search.keyColumn = ToUpperAscii(page.search.keyColumn);
  ResolvedColumn key = ResolveColumn(page, page.search.keyColumn);
  // Result 15 is changed to 24 with the key column's name, so that the message speaks of the key
  // and not of the picture column.
  if (key.result == 15) {
    page.errorParameter = page.search.keyColumn;
    return 24;
  }
  if (key.result != kTagDone) return key.result;
  // The row number can serve as the key, counted from 1 as RowDisplay shows it.
  const std::string keyValue =
      key.index == -1 ? std::to_string(page.currentRow + 1) : page.Cell(key.index).text;
  std::string project = page.search.projectName;
  ReplaceChar(project, ' ', '+');
  // UrlEncode changes its argument, so copies are encoded. page.search.keyColumn must stay plain
  // for the next tag that resolves it.
  std::string binaryColumn = name;
  std::string keyName = page.search.keyColumn;
  UrlEncode(binaryColumn);
  UrlEncode(keyName);
  std::string html = "<img src='" + page.scriptPath + "?Binary&Project=" + HtmlEscape(project) +
                     "&BinaryColumn=" + binaryColumn + "&KeyColumn=" + keyName +
                     "&Key=" + EncodeLinkPiece(keyValue);
  // Altsrc belongs in the address, so it is taken before the remaining parameters are written as
  // attributes.
  std::string altsrc = tag.TakeParameter("Altsrc");
  if (!altsrc.empty()) html += "&ALTSRC=" + altsrc;
  html += "'";
  std::string remaining = tag.RemainingParameters('=', ' ');
  if (!remaining.empty()) html += " " + remaining;
  html += ">";
  page.Write(html);
  return kTagDone;
}

}  // namespace

// The column name is the first token and must be read before ParseTagParameters handles the rest.
// An optional link is opened next, then one of the three display functions writes the content, and
// the link is closed last. The result is kTagDone or a message number for ScanTemplate.
int ColumnTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  std::optional<std::string> first = tag.NextToken(kTagDelimiters, kTagQuotes);
  if (!first) return 14;
  const std::string name = ToUpperAscii(*first);
  tag.ParseTagParameters();
  const std::string display = tag.TakeParameter("Display");

  bool linked = false;
  std::string linkColumn = ToUpperAscii(tag.TakeParameter("LinkColumn"));
  // The link column is resolved before anything is written, so a failure here leaves no open
  // anchor. An empty value, or one that yields no opening, lets the display appear without a link.
  if (!linkColumn.empty()) {
    ResolvedColumn resolved = ResolveColumn(page, linkColumn);
    if (resolved.result != kTagDone) return resolved.result;
    std::string target =
        resolved.index == -1 ? std::to_string(page.currentRow + 1) : page.Cell(resolved.index).text;
    const bool escape = page.request.Settings().administrator.escapeDatabaseValues;
    const std::string opening =
        target.empty() ? std::string()
                       : ValueLinkOpening(escape ? EscapedUnquotedAddress(target) : target);
    if (!opening.empty()) {
      page.Write(opening);
      linked = true;
    }
  }

  int result = kTagDone;
  const int kind = DisplayKindOf(display);
  if (kind == 0) {
    page.errorParameter = display;
    result = 17;
  } else if (kind == kImage) {
    result = ImageDisplay(page, tag, name);
  } else if (kind == kValue || kind == kScore || kind == kBar || kind == kIcon || kind == kAnchor) {
    result = RowDisplay(page, tag, name, kind);
  } else {
    result = ColumnDisplay(page, name, kind);
  }
  // The anchor is closed even when the display failed, because its opening is already in the page
  // and would otherwise take in the text that follows.
  if (linked) page.Write("</a>");
  return result;
}

}  // namespace zelto
