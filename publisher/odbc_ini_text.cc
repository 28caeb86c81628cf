/*
 * Edits ODBC data-source text in memory, without touching files. ForEachLine cuts the text into
 * lines and SectionOf tells which of them open a section; both public functions are built on that
 * pair. Names and values are written unescaped, so the caller must keep line ends and brackets out
 * of them.
 */
#include "publisher/odbc_ini_text.h"

#include <optional>

#include "platform/ascii_text.h"

namespace zelto {
namespace {

// The section that `line` (without its line end) opens, or nothing.
std::optional<std::string_view> SectionOf(std::string_view line) {
  std::string_view trimmed = TrimSpacesAndTabs(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  std::size_t close = trimmed.find(']');
  // A '[' that is never closed opens no section, so the line belongs to the section above it.
  if (close == std::string_view::npos) return std::nullopt;
  return TrimSpacesAndTabs(trimmed.substr(1, close - 1));
}

// Calls `visit(line, lineEnd)` for each line of `text`; the last line may lack its line end.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    std::size_t feed = text.find('\n');
    std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    std::string_view whole = text.substr(0, end);
    std::string_view body = whole;
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    visit(body, whole);
    text.remove_prefix(end);
  }
}

}  // namespace

std::vector<std::string> IniSectionNames(std::string_view text) {
  std::vector<std::string> names;
  ForEachLine(text, [&names](std::string_view body, std::string_view) {
    if (std::optional<std::string_view> section = SectionOf(body)) names.emplace_back(*section);
  });
  return names;
}

std::string WithIniSection(std::string_view text, std::string_view name,
                           const IniEntries& entries) {
  std::string out;
  out.reserve(text.size() + 256);
  bool skipping = false;
  ForEachLine(text, [&](std::string_view body, std::string_view whole) {
    if (std::optional<std::string_view> section = SectionOf(body)) {
      // Decided anew at each section line, so every copy of the name is dropped, along with
      // comments and blank lines inside it.
      skipping = EqualsIgnoreCase(*section, name);
    }
    if (!skipping) out += whole;
  });
  if (!out.empty() && out.back() != '\n') out += '\n';
  // "Driver=x" without a line end gains two feeds, one here; text already ending in a blank line
  // gains none, so repeated rewrites do not pile up blank lines.
  if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
  out += "[" + std::string(name) + "]\n";
  for (const auto& [key, value] : entries) out += key + " = " + value + "\n";
  return out;
}

}  // namespace zelto
