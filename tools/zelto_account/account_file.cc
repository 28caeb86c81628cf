/*
 * Edits configuration text in memory, line by line, without touching any file. SplitLines cuts the
 * text into bodies and line ends, and SectionName and ValueName classify a body. SetAccountLine
 * walks the lines once to find where an account could be inserted and again to copy them with
 * matching accounts replaced; if nothing matched, it inserts a line or appends a section. It does
 * not check the name or hash itself, so a caller validates the name with IsValidAccountName first.
 */
#include "tools/zelto_account/account_file.h"

#include <optional>
#include <vector>

#include "platform/ascii_text.h"

namespace zelto {
namespace {

// Both members view the text given to SplitLines, which must outlive them. Joining body and end of
// each line in order gives back that text exactly, which is what keeps untouched lines unchanged.
struct Line {
  std::string_view body;  // without its line end
  std::string_view end;   // "\n", "\r\n" or empty for a last line without one
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    std::size_t feed = text.find('\n');
    if (feed == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    // A '\r' belongs to the line end only directly before the '\n'. For "ab\r\n" the feed is at 3,
    // so bodyEnd is 2 and the end is the two bytes "\r\n".
    std::size_t bodyEnd = feed > 0 && text[feed - 1] == '\r' ? feed - 1 : feed;
    lines.push_back({text.substr(0, bodyEnd), text.substr(bodyEnd, feed + 1 - bodyEnd)});
    text.remove_prefix(feed + 1);
  }
  return lines;
}

// The section a line opens, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view body) {
  std::string_view trimmed = TrimSpacesAndTabs(body);
  if (trimmed.size() < 2 || trimmed.front() != '[') return std::nullopt;
  std::size_t close = trimmed.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // For "[ Publishers ]" the bracket closes at 13, so 12 characters are taken and then trimmed to
  // "Publishers". Text after the bracket is ignored.
  return TrimSpacesAndTabs(trimmed.substr(1, close - 1));
}

// The value name of a `name = value` (or `name: value`) line, or nothing.
std::optional<std::string_view> ValueName(std::string_view body) {
  std::string_view trimmed = TrimSpacesAndTabs(body);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return std::nullopt;
  // The first separator of either kind ends the name, so "ann: a=b" is named "ann".
  std::size_t separator = trimmed.find_first_of("=:");
  if (separator == std::string_view::npos) return std::nullopt;
  return TrimSpacesAndTabs(trimmed.substr(0, separator));
}

}  // namespace

bool IsValidAccountName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string SetAccountLine(std::string_view text, std::string_view name, std::string_view hash) {
  const std::string account = std::string(name) + " = " + std::string(hash);
  std::vector<Line> lines = SplitLines(text);
  bool inPublishers = false;
  bool replaced = false;
  std::optional<std::size_t> lastInPublishers;  // index of the line to insert after
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::optional<std::string_view> section = SectionName(lines[i].body)) {
      inPublishers = EqualsIgnoreCase(*section, "Publishers");
      // The header itself counts as a line of the section, so an empty section still has an
      // insertion point.
      if (inPublishers) lastInPublishers = i;
    } else if (inPublishers && !TrimSpacesAndTabs(lines[i].body).empty()) {
      lastInPublishers = i;
    }
  }
  // The second pass tracks sections afresh; a value left over from the first would treat lines
  // before the first header as accounts.
  inPublishers = false;
  for (const Line& line : lines) {
    if (std::optional<std::string_view> section = SectionName(line.body)) {
      inPublishers = EqualsIgnoreCase(*section, "Publishers");
    }
    std::optional<std::string_view> valueName = ValueName(line.body);
    if (inPublishers && valueName && EqualsIgnoreCase(*valueName, name)) {
      out += account;
      // A replaced line keeps its own line end, and gains "\n" if it was an unfinished last line.
      out += line.end.empty() ? std::string_view("\n") : line.end;
      replaced = true;
      continue;
    }
    out += line.body;
    out += line.end;
  }
  if (replaced) return out;
  if (lastInPublishers) {
    // Rebuild with the new line after the section's last line.
    std::string inserted;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      inserted += lines[i].body;
      inserted += lines[i].end;
      if (i == *lastInPublishers) {
        // Without this, "[Publishers]" at the end of the text would run into the new account on
        // one line.
        if (lines[i].end.empty()) inserted += "\n";
        inserted += account + "\n";
      }
    }
    return inserted;
  }
  // The first feed closes an unfinished last line, the second leaves a blank line before the new
  // section. Empty text gets neither.
  if (!out.empty() && out.back() != '\n') out += "\n";
  if (!out.empty()) out += "\n";
  out += "[Publishers]\n" + account + "\n";
  return out;
}

}  // namespace zelto
