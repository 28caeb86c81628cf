/*
 * Cuts the keys list out of the cookie text, finds the neighbour of a key in it and joins the
 * address of a row. The functions share no state: the list that KeysListFromCookie returns is the
 * one NavigationTarget expects, with bars between keys but none at its ends.
 */
#include "pages/report_navigation.h"

#include <vector>

namespace zelto {
namespace {

std::vector<std::string_view> Entries(std::string_view list) {
  std::vector<std::string_view> entries;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = list.find('|', start);
    if (bar == std::string_view::npos) {
      entries.push_back(list.substr(start));
      return entries;
    }
    entries.push_back(list.substr(start, bar - start));
    start = bar + 1;
  }
}

}  // namespace

std::string KeysListFromCookie(std::string_view cookie) {
  constexpr std::string_view kName = "ZeltoKeys=";
  const std::size_t position = cookie.find(kName);
  if (position == std::string_view::npos) return std::string();
  std::size_t end = cookie.find(';', position);
  std::string_view value = cookie.substr(0, end == std::string_view::npos ? cookie.size() : end);
  // From just after the bar that follows the name up to the value's last character, excluded.
  if (value.size() <= position + kName.size() + 2) return std::string();
  // For "ZeltoKeys=|17|" the name is 10 long, so first is 11 and 14 - 1 - 11 = 2 characters
  // remain: "17".
  const std::size_t first = position + kName.size() + 1;
  return std::string(value.substr(first, value.size() - 1 - first));
}

std::string NavigationTarget(ReportLink link, std::string_view keysList,
                             std::string_view currentKey) {
  // A lone entry has no bar either, so even FIRST and LAST then stay on the current key.
  if (keysList.find('|') == std::string_view::npos) return std::string(currentKey);
  const std::vector<std::string_view> entries = Entries(keysList);
  if (link == ReportLink::kFirst) return std::string(entries.front());
  if (link == ReportLink::kLast) return std::string(entries.back());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] != currentKey) continue;
    if (link == ReportLink::kNext && i + 1 < entries.size()) return std::string(entries[i + 1]);
    if (link == ReportLink::kPrevious && i > 0) return std::string(entries[i - 1]);
    // The first match decides, so a key listed twice steps from its earlier place.
    break;
  }
  return std::string(currentKey);
}

std::string RowDetailAddressText(const RowDetailAddress& address) {
  return address.programName + "?RowDetail&Page=" + address.pageName + "&Key=" + address.key +
         "&Project=" + address.projectName + "&KeyColumn=" + address.keyColumn;
}

}  // namespace zelto
