/*
 * Checks a project's columns against the name tables of the model and against the files in its
 * folder. DesignErrors reads only the project and lists values outside the tables; DesignWarnings
 * also reads the disk and lists missing value maps, detail pages and columns that page files name.
 * Both return finished lines and print nothing. The two Print functions add the program's name and
 * write the lines to a stream.
 */
#include "tools/zelto_project/design_check.h"

#include <cstdint>
#include <set>
#include <string_view>

#include "model/column_names.h"
#include "pages/report_tag.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "text/encodings.h"

namespace zelto {

namespace {

std::string ColumnLabel(const CR7zeltoDoc& project, std::size_t index) {
  if (index == 0) return "the rank column";
  return "column \"" + project.column(index).name + "\"";
}

// `"A", "B", ...` of a table of words.
template <typename Table>
std::string QuotedWords(const Table& table) {
  std::string list;
  for (std::string_view name : table.names()) {
    if (!list.empty()) list += ", ";
    list += "\"" + std::string(name) + "\"";
  }
  return list;
}

// `first (A), first+1 (B), ...` of a table of codes.
template <typename Table>
std::string NumberedWords(const Table& table, std::int32_t first) {
  std::string list;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!list.empty()) list += ", ";
    // The code of an entry is its position plus first: with first 0 the third name is shown as 2.
    list += std::to_string(first + static_cast<std::int32_t>(i)) + " (" +
            std::string(table.names()[i]) + ")";
  }
  return list;
}

template <typename Table>
void CheckCode(std::vector<std::string>& errors, const std::string& label, const char* field,
               std::int32_t value, const Table& table, std::int32_t first, const char* what) {
  // The accepted codes run from first up to, but not including, first plus the table's size: with
  // first 0 and three names, 0 to 2 pass and 3 is reported.
  if (value >= first && value < first + static_cast<std::int32_t>(table.size())) return;
  errors.push_back(label + ": " + field + " " + std::to_string(value) + " is not " + what +
                   "; accepted: " + NumberedWords(table, first));
}

// Each item starts with a comma because the list continues the words "accepted: 0 (reads as 8) to
// 100". Weights and names are matched by index, so the two tables must keep the same order and
// kImportanceWeights must not be the shorter.
std::string ImportanceWords() {
  std::string list;
  for (std::size_t i = 0; i < kImportanceNames.size(); ++i) {
    list += ", " + std::to_string(kImportanceWeights[i]) + " (" +
            std::string(kImportanceNames.names()[i]) + ")";
  }
  return list;
}

bool PathExists(const std::string& directory, const std::string& name) {
  return fs::FileExists(fs::NativePath(directory.empty() ? name : JoinPath(directory, name)));
}

// Whether `name` (as a template or report form writes it) names a column of the project: a
// column's name (case ignored), the rank column ("Rank", "Rank Column") or a column number.
bool KnownColumn(const CR7zeltoDoc& project, const std::string& name) {
  if (EqualsIgnoreCase(name, "Rank") || EqualsIgnoreCase(name, "Rank Column")) return true;
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') return true;
  // Column 0 is left out, as the rank column is known by the two fixed words above.
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    if (EqualsIgnoreCase(project.column(i).name, name)) return true;
  }
  return false;
}

// The column names of the `{Zelto Column NAME ...}` and `{ZELTO Column=NAME ...}` tags of a page.
std::vector<std::string> TagColumnNames(std::string text) {
  // Works on its own copy of the page, since the unescaping changes the text in place; positions
  // found below refer to the unescaped text.
  UnescapeTagText(text);
  std::vector<std::string> names;
  std::size_t open = text.find('{');
  while (open != std::string::npos) {
    const std::size_t close = text.find('}', open + 1);
    // A brace that is never closed ends the scan; the names found so far are kept.
    if (close == std::string::npos) break;
    const std::string_view tag = std::string_view(text).substr(open + 1, close - open - 1);
    if (StartsReportTag(tag)) {
      for (const ReportTagStep& step : ParseReportTag(tag)) {
        if (step.kind == ReportTagStep::kColumn) names.push_back(step.column.name);
      }
    }
    open = text.find('{', close + 1);
  }
  return names;
}

bool IsPageFile(const std::string& name) {
  // The length test comes first so that size() - 4 cannot wrap around; a file named just ".htz" is
  // not a page.
  return name.size() > 4 &&
         EqualsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".htz");
}

}  // namespace

std::vector<std::string> DesignErrors(const CR7zeltoDoc& project) {
  std::vector<std::string> errors;
  for (std::size_t i = 0; i < project.columnCount(); ++i) {
    const CZeltoColumn& c = project.column(i);
    const std::string label = ColumnLabel(project, i);
    // No kind at all searches as "NONE".
    if (!c.targetKindName.empty() && !kTargetKindNames.Find(c.targetKindName)) {
      errors.push_back(label + ": targetKindName \"" + c.targetKindName +
                       "\" is not a target kind; accepted: " + QuotedWords(kTargetKindNames) +
                       ", or \"\" for \"NONE\"");
    }
    if (!c.formatName.empty() && !kFormatNames.Find(c.formatName)) {
      errors.push_back(label + ": formatName \"" + c.formatName + "\" is not a format; accepted: " +
                       QuotedWords(kFormatNames) + ", or \"\" for the column's default");
    }
    // Only values above 100 are refused; a number between the named weights passes.
    if (c.importance > 100) {
      errors.push_back(label + ": importance " + std::to_string(c.importance) +
                       " is not an importance; accepted: 0 (reads as 8) to 100" +
                       ImportanceWords());
    }
    CheckCode(errors, label, "tableDisplayMode", c.tableDisplayMode, kDisplayModeNames, 0,
              "a display mode");
    // Link kinds are counted from kLinkNone, so the table's order must follow the codes without
    // gaps.
    CheckCode(errors, label, "linkKind", c.linkKind, kLinkKindNames, kLinkNone, "a link kind");
    CheckCode(errors, label, "operatorCode", c.operatorCode, kOperatorNames, 0, "an operator");
  }
  return errors;
}

std::vector<std::string> DesignWarnings(const CR7zeltoDoc& project, const std::string& directory) {
  std::vector<std::string> warnings;
  const std::string where = directory.empty() ? "the current folder" : directory;
  for (std::size_t i = 0; i < project.columnCount(); ++i) {
    const CZeltoColumn& c = project.column(i);
    const std::string label = ColumnLabel(project, i);
    // A value map may be in the project's folder or in the folder the column stores; the warning
    // comes only when it is in neither.
    if (!c.valueMapName.empty() && !PathExists(directory, c.valueMapName) &&
        (c.valueMapDirectory.empty() || !PathExists(c.valueMapDirectory, c.valueMapName))) {
      warnings.push_back(label + ": value map \"" + c.valueMapName + "\" is not in " + where);
    }
    if (c.linkKind == kLinkDetail) {
      std::string page = c.detailPageName;
      if (page.empty()) {
        // Columns before version 11 store no page name: their links never had one.
        if (c.version >= 11) {
          warnings.push_back(label + ": a row-detail link (linkKind 80) without a detailPageName");
        }
      } else if (fs::PathComponents(page).size() == 1) {
        // A page in a folder of its own is looked for under the server's project directory.
        if (page.find('.') == std::string::npos) page += ".htz";
        if (!PathExists(directory, page)) {
          warnings.push_back(label + ": row-detail page \"" + page + "\" is not in " + where);
        }
      }
    }
  }
  auto entries = fs::ListDirectory(fs::NativePath(directory.empty() ? "." : directory));
  // A folder that cannot be listed ends the check with the warnings found so far and no message of
  // its own.
  if (!entries) return warnings;
  for (const fs::DirectoryEntry& entry : *entries) {
    if (entry.isDirectory || !IsPageFile(entry.name)) continue;
    auto bytes = fs::ReadFile(
        fs::NativePath(directory.empty() ? entry.name : JoinPath(directory, entry.name)));
    if (!bytes) continue;
    // One set per page file: a missing column is told once for each page naming it, however often
    // and in whatever case it is written there.
    std::set<std::string> told;
    for (const std::string& name : TagColumnNames(*bytes)) {
      if (KnownColumn(project, name) || !told.insert(ToUpperAscii(name)).second) continue;
      warnings.push_back(entry.name + ": names column \"" + name +
                         "\", which the project does not have");
    }
  }
  return warnings;
}

// The answer lets a caller stop in time: RunApplyCommand writes nothing when it is false.
bool PrintDesignErrors(std::ostream& err, const std::string& where, const CR7zeltoDoc& project) {
  const std::vector<std::string> errors = DesignErrors(project);
  for (const std::string& line : errors) err << "zelto-project: " << where << ": " << line << "\n";
  return errors.empty();
}

void PrintDesignWarnings(std::ostream& err, const CR7zeltoDoc& project,
                         const std::string& directory) {
  for (const std::string& line : DesignWarnings(project, directory)) {
    err << "zelto-project: warning: " << line << "\n";
  }
}

std::string DirectoryOfPath(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  // A slash at position 0 is kept so that the root stays a folder: "/a.zlt" gives "/", "dir/a.zlt"
  // gives "dir", and "a.zlt" gives an empty string, which the checks read as the current folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace zelto
