/*
 * Looks up the Charset entry of a data source in odbc.ini. A setting that lists several sources is
 * split first, and they are asked in order until one gives a non-empty value.
 */
#include "engine/data_source_code_page.h"

#include <odbcinst.h>

#include <array>

#include "engine/data_source_list.h"

namespace zelto {

namespace {

std::string OneDeclaredCodePage(const std::string& dsn) {
  // c_str() would end at an embedded NUL, so the look-up would be for a shorter, different name.
  if (dsn.empty() || dsn.find('\0') != std::string::npos) return std::string();
  std::array<char, 256> buffer{};
  const int length = SQLGetPrivateProfileString(dsn.c_str(), "Charset", "", buffer.data(),
                                                static_cast<int>(buffer.size()) - 1, "odbc.ini");
  if (length <= 0) return std::string();
  return std::string(buffer.data());
}

}  // namespace

std::string DeclaredCodePage(std::string_view dsn) {
  for (const std::string& name : DataSourceList(dsn)) {
    std::string codePage = OneDeclaredCodePage(name);
    if (!codePage.empty()) return codePage;
  }
  return std::string();
}

}  // namespace zelto
