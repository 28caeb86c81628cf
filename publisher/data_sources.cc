#include "publisher/data_sources.h"

#include <odbcinst.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/ascii_text.h"
#include "platform/cgi_environment.h"
#include "platform/locked_rewrite.h"
#include "publisher/data_source_attributes.h"
#include "publisher/odbc_ini_text.h"

namespace zelto {
namespace {

constexpr int kListBufferSize = 1 << 18;

// The names in a list of NUL-terminated entries ended by an empty one (or by `length`).
std::vector<std::string> NulSeparated(const std::vector<char>& buffer, std::size_t length) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < length && buffer[start] != '\0') {
    std::size_t end = start;
    while (end < length && buffer[end] != '\0') ++end;
    names.emplace_back(buffer.data() + start, end - start);
    start = end + 1;
  }
  return names;
}

// The data-source names of one list (ODBC_USER_DSN or ODBC_SYSTEM_DSN).
std::vector<std::string> DataSourceNames(UWORD list) {
  std::vector<char> buffer(kListBufferSize, '\0');
  std::vector<std::string> names;
  if (SQLSetConfigMode(list)) {
    int length = SQLGetPrivateProfileString(nullptr, nullptr, "", buffer.data(),
                                            kListBufferSize - 1, "odbc.ini");
    if (length > 0) names = NulSeparated(buffer, static_cast<std::size_t>(length));
  }
  SQLSetConfigMode(ODBC_BOTH_DSN);
  return names;
}

bool ListHolds(UWORD list, std::string_view name) {
  for (const std::string& entry : DataSourceNames(list)) {
    if (EqualsIgnoreCase(entry, name)) return true;
  }
  return false;
}

// The installed driver's name as odbcinst.ini spells it, or nothing.
std::optional<std::string> InstalledDriver(std::string_view name) {
  std::vector<char> buffer(kListBufferSize, '\0');
  WORD length = 0;  // unixODBC leaves it unset: the list ends at an empty entry
  if (name.empty() || !SQLGetInstalledDrivers(buffer.data(), 0xFFFF, &length)) {
    return std::nullopt;
  }
  for (const std::string& driver : NulSeparated(buffer, 0xFFFF)) {
    if (EqualsIgnoreCase(driver, name)) return driver;
  }
  return std::nullopt;
}

bool IsPlainText(std::string_view text) {
  return text.find_first_of(std::string_view("[]\r\n\0", 5)) == std::string_view::npos;
}

// The library that odbcinst.ini names for an installed driver (empty when it names none).
std::string DriverLibrary(const std::string& driver) {
  std::vector<char> buffer(4096, '\0');
  int length = SQLGetPrivateProfileString(driver.c_str(), "Driver", "", buffer.data(),
                                          static_cast<int>(buffer.size()) - 1, "odbcinst.ini");
  return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

// The file that holds a list: the system file odbc.ini in ODBCSYSINI (else /etc), the user file
// ODBCINI (else .odbc.ini in the home directory of the process's user), as unixODBC reads them.
std::optional<std::string> DataSourceFile(UWORD list) {
  if (list == ODBC_SYSTEM_DSN) {
    std::optional<std::string> directory = cgienv::GetEnvironment("ODBCSYSINI");
    return (directory ? *directory : std::string("/etc")) + "/odbc.ini";
  }
  if (std::optional<std::string> file = cgienv::GetEnvironment("ODBCINI")) return file;
  const passwd* user = ::getpwuid(::getuid());
  if (user == nullptr || user->pw_dir == nullptr) return std::nullopt;
  return std::string(user->pw_dir) + "/.odbc.ini";
}

// The section to write: the driver first, then the line's pairs under the names the driver's
// list gives them (a name given twice keeps its last value); nothing when a pair is not allowed.
std::optional<IniEntries> SectionEntries(
    const std::string& driver, const std::vector<std::pair<std::string, std::string>>& pairs) {
  const DriverKind kind = DriverKindOfLibrary(DriverLibrary(driver));
  IniEntries entries{{"Driver", driver}};
  for (const auto& [key, value] : pairs) {
    if (EqualsIgnoreCase(key, "DSN")) continue;
    std::optional<std::string_view> allowed = AllowedAttribute(kind, key);
    if (!allowed) return std::nullopt;
    bool replaced = false;
    for (auto& entry : entries) {
      if (entry.first == *allowed) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) entries.emplace_back(*allowed, value);
  }
  return entries;
}

// Writes the data source into the file of `list` under the file's lock: the earlier entry of
// that name is replaced whole, every other entry kept. False if nothing was written.
bool WriteDataSource(UWORD list, const std::string& name, const IniEntries& entries) {
  std::optional<std::string> file = DataSourceFile(list);
  return file && fs::RewriteFileLocked(*file, fs::kPrivateFileMode,
                                       [&name, &entries](std::string_view current) {
                                         return WithIniSection(current, name, entries);
                                       });
}

// The data source named by the pairs' DSN key, if the pairs may be written: a name is given and
// no pair sets the driver.
std::optional<std::string> DataSourceName(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string name;
  for (const auto& [key, value] : pairs) {
    if (EqualsIgnoreCase(key, "Driver")) return std::nullopt;
    if (EqualsIgnoreCase(key, "DSN")) name = value;
  }
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> DataSourcePairs(
    std::string_view line) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(';', start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view piece = line.substr(start, end - start);
    start = end + 1;
    if (TrimSpacesAndTabs(piece).empty()) continue;
    std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view key = TrimSpacesAndTabs(piece.substr(0, equals));
    std::string_view value = TrimSpacesAndTabs(piece.substr(equals + 1));
    if (key.empty() || !IsPlainText(key) || !IsPlainText(value)) return std::nullopt;
    pairs.emplace_back(key, value);
  }
  return pairs;
}

void DSNexists(CPublishRequest& request) {
  const std::string name = request.GetParam("DataSource");
  bool found =
      !name.empty() && (ListHolds(ODBC_USER_DSN, name) || ListHolds(ODBC_SYSTEM_DSN, name));
  if (!found) request.AppendPage("true");
}

void CreateDSN(CPublishRequest& request) {
  const UWORD list = request.GetParam("Request") == "1" ? ODBC_SYSTEM_DSN : ODBC_USER_DSN;
  const auto pairs = DataSourcePairs(request.GetParam("DSNline"));
  const std::optional<std::string> name = pairs ? DataSourceName(*pairs) : std::nullopt;
  const std::optional<std::string> driver =
      name ? InstalledDriver(request.GetParam("Driver")) : std::nullopt;
  const std::optional<IniEntries> entries = driver ? SectionEntries(*driver, *pairs) : std::nullopt;
  // A body that ended before its length would leave the last value cut.
  const bool written = entries && !request.bodyCut && WriteDataSource(list, *name, *entries);
  request.AppendPage(written ? "ok" : "ERROR1413");
}

}  // namespace zelto
