// The code page in which a data source's texts arrive: its "Charset" attribute in the ODBC
// data-source files (odbc.ini), the key the MariaDB driver reads for its connection's character
// set; other drivers ignore it, so it can declare how a SQLite file or a SQL_ASCII database holds
// its texts. The answers that promise UTF-8 convert from it (text/utf8_text.h).
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// The declared code page of data source `dsn` (user entries first, then system ones, as the
// driver manager looks them up); "" when it declares none or there is no such data source. For a
// list of data sources (engine/data_source_list.h), copies of one database, the first one that
// declares a code page gives it.
std::string DeclaredCodePage(std::string_view dsn);

}  // namespace zelto
