#include "engine/data_source_code_page.h"

#include <odbcinst.h>

#include <array>

namespace zelto {

std::string DeclaredCodePage(std::string_view dsn) {
  if (dsn.empty() || dsn.find('\0') != std::string_view::npos) return std::string();
  const std::string section(dsn);
  std::array<char, 256> buffer{};
  const int length = SQLGetPrivateProfileString(section.c_str(), "Charset", "", buffer.data(),
                                                static_cast<int>(buffer.size()) - 1, "odbc.ini");
  if (length <= 0) return std::string();
  return std::string(buffer.data());
}

}  // namespace zelto
