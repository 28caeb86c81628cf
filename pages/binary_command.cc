/*
 * Turns four request values into one SELECT and the fetched value into an image answer.
 * BinaryCommand loads the project, ReadStoredValue resolves both column names against it and
 * fetches one row, and SendStoredImage looks for a picture in the bytes. A step that yields no
 * picture leads to SendFallbackImage, which tries the ALTSRC file first and missing.gif second.
 * The database connection lives only inside ReadStoredValue, so the value leaves it as a copy.
 */
#include "pages/binary_command.h"

#include <optional>
#include <string>

#include "cgi/response.h"
#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "engine/db_connection.h"
#include "engine/db_statement.h"
#include "engine/key_row_select.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "model/project_loader.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/picture_signature.h"
#include "platform/ascii_text.h"
#include "platform/diagnostics.h"
#include "platform/file_system.h"
#include "text/encodings.h"
#include "text/number_text.h"

namespace zelto {
namespace {

// The project column (after the rank column) named `name` without regard to case, or null.
const CZeltoColumn* ProjectColumn(const CR7zeltoDoc& project, std::string_view name) {
  // Starts at 1 to skip the rank column. When two columns share a name the first one wins. The
  // returned pointer refers into `project`, which must outlive it.
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    const CZeltoColumn& column = project.column(i);
    if (column.hasName() && EqualsIgnoreCase(column.name, name)) return &column;
  }
  return nullptr;
}

// A fallback file's picture, when the file is one.
bool SendPictureFile(const std::string& path, CResponse& response) {
  std::optional<std::string> bytes = fs::ReadFile(path);
  // The upper limit, 1,073,741,823 bytes, keeps the later cast to int32_t from overflowing.
  if (!bytes || bytes->empty() || bytes->size() > 0x3FFFFFFF) return false;
  std::optional<const char*> type = PictureFileType(*bytes);
  if (!type) return false;
  // A negative result counts as not sent, so SendFallbackImage can still go on to its next
  // candidate.
  return response.SendImage(bytes->data(), static_cast<std::int32_t>(bytes->size()), *type) >= 0;
}

// The stored value of the picture, or nothing when any step fails. `found` says whether a row
// was found; `value` then holds its bytes (nothing for NULL).
struct StoredValue {
  bool found = false;
  std::optional<std::string> bytes;
};

// Each early return hands back `stored` with `found` still false, so a failed connection, an
// unknown column and a missing row look alike to the caller.
StoredValue ReadStoredValue(const CR7zeltoDoc& project, std::string_view binaryName,
                            std::string_view keyName, std::string_view key,
                            const DbTimeouts& timeouts) {
  StoredValue stored;
  const CZeltoColumn* binaryColumn = ProjectColumn(project, binaryName);
  const CZeltoColumn* keyColumn = ProjectColumn(project, keyName);
  // From here on the project's own spelling of the names goes into the SQL, not the request's: a
  // request for PIC selects the column the project calls Pic.
  if (binaryColumn == nullptr || keyColumn == nullptr) return stored;

  const CZeltoConnection& settings = project.grid.connection;
  DbConnection connection;
  connection.setTimeouts(timeouts);
  if (connection.Connect(settings.dataSource, settings.userId, settings.password) !=
      EngineError::kNone) {
    return stored;
  }
  const IdentifierQuoting& quoting = connection.quoting();
  const std::string table = QuoteIdentifier(settings.tableName, quoting);
  const std::string keySql = QuoteIdentifier(keyColumn->name, quoting);

  // The key column's type from the prepared selection: nothing of the table is read.
  const std::optional<DbColumn> keyType =
      DescribeKeyColumn(connection, settings.tableName, keyColumn->name);
  // The type decides whether the key is written as text or as a bare number, so without it no
  // condition can be built.
  if (!keyType) return stored;
  std::optional<std::string> literal = KeyLiteral(key, keyType->sqlType);
  if (!literal) return stored;

  // The steps depend on each other and stop at the first that fails. Fetch is called once: when
  // several rows share the key, the first one the database delivers is used, and no ordering is
  // asked for.
  DbStatement select(connection);
  if (!select.Allocate() ||
      !select.ExecuteDirect("SELECT " + QuoteIdentifier(binaryColumn->name, quoting) + " FROM " +
                            table + " WHERE " + keySql + "=" + *literal) ||
      !select.BindColumns(false) || select.columnCount() < 1 || !select.Fetch()) {
    return stored;
  }
  std::optional<std::string_view> bytes = select.BinaryValue(0);
  // No bytes has two meanings: with an error set the read failed, without one the column is NULL
  // and the row still counts as found.
  if (!bytes && select.error() != EngineError::kNone) return stored;
  stored.found = true;
  if (bytes) stored.bytes = std::string(*bytes);
  return stored;
}

}  // namespace

// For a text column O'Hara becomes 'O''Hara'. For an INTEGER column 12 stays 12, while "12 OR 1=1"
// is not a plain decimal and gives nothing.
std::optional<std::string> KeyLiteral(std::string_view key, int sqlType) {
  const auto type = static_cast<std::int16_t>(sqlType);
  if (sqltype::IsCharacterType(type) || sqltype::IsDateTimeType(type) || type == sqltype::kBigint) {
    return "'" + QuoteLiteral(key) + "'";
  }
  if (!IsPlainDecimal(key, false)) return std::nullopt;
  return std::string(key);
}

void SendFallbackImage(CServerRequest& request, CResponse& response) {
  std::string altsrc = request.GetValue("ALTSRC").value_or("");
  // A drive name or a ".." component could leave the project directory, and a name beginning
  // with '.' is never served; a leading separator still means a path below it.
  std::string_view relative = altsrc;
  // "/Pics/nophoto.gif" becomes "Pics/nophoto.gif". A value made up of separators alone ends up
  // empty and is skipped below.
  while (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) {
    relative.remove_prefix(1);
  }
  const std::string& projectDirectory = request.Settings().projectDirectory;
  if (!projectDirectory.empty() && !relative.empty() && !fs::IsAbsoluteOrDrive(relative) &&
      !fs::HasHiddenComponent(relative)) {
    if (SendPictureFile(JoinPath(projectDirectory, relative), response)) return;
  }
  const std::optional<std::string>& graphics = request.Settings().graphicsDirectory;
  // Without a graphics directory the response is left as it was.
  if (!graphics) return;
  SendPictureFile(*graphics + "\\missing.gif", response);
}

void SendStoredImage(CServerRequest& request, const unsigned char* bytes, long count,
                     CResponse& response) {
  // Must come before the cast to size_t below, where a negative count would turn into a huge
  // length.
  if (count <= 0 || bytes == nullptr) {
    SendFallbackImage(request, response);
    return;
  }
  std::optional<StoredPicture> picture = FindStoredPicture(
      std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)));
  // The picture can be just a part of the stored value, so its own size is checked against the
  // int32_t limit, not `count`.
  if (!picture || picture->bytes.size() > 0x3FFFFFFF) {
    SendFallbackImage(request, response);
    return;
  }
  response.SendImage(picture->bytes.data(), static_cast<std::int32_t>(picture->bytes.size()),
                     picture->typeWord);
}

void BinaryCommand(CServerRequest& request, CResponse& response) {
  std::string projectName = request.GetValue("PROJECT").value_or("");
  std::string keyColumn = request.GetValue("KEYCOLUMN").value_or("");
  std::string key = request.GetValue("KEY").value_or("");
  std::string binaryColumn = request.GetValue("BINARYCOLUMN").value_or("");
  // An empty key is treated like a missing one, so a row whose text key is empty cannot be asked
  // for.
  if (projectName.empty() || keyColumn.empty() || key.empty() || binaryColumn.empty()) {
    SendFallbackImage(request, response);
    return;
  }
  LoadedProject loaded;
  if (LoadProject(loaded, request.Settings().projectDirectory, projectName) != kProjectLoaded ||
      !loaded.project) {
    SendFallbackImage(request, response);
    return;
  }
  const AdministratorSettings& administrator = request.Settings().administrator;
  StoredValue stored = ReadStoredValue(
      *loaded.project, binaryColumn, keyColumn, key,
      DbTimeouts{administrator.loginTimeoutSeconds, administrator.queryTimeoutSeconds});
  // A NULL picture gets the fallback without a note, as do an unknown column and an absent row
  // when no database failure was recorded. An empty value that is not NULL passes this test and
  // falls back in SendStoredImage, where its count is 0.
  if (!stored.found || !stored.bytes) {
    // The fallback picture stands in; the site owner learns why the database gave none.
    if (!stored.found && diag::DatabaseFailureNoted()) {
      diag::NoteFailurePage("The picture could not be read from the database.");
    }
    SendFallbackImage(request, response);
    return;
  }
  SendStoredImage(request, reinterpret_cast<const unsigned char*>(stored.bytes->data()),
                  static_cast<long>(stored.bytes->size()), response);
}

}  // namespace zelto
