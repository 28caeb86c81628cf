// The "Binary" command: a picture kept in a binary column of the project's table, found by the
// row's key, answered under an image header. Whatever fails on the way, the answer is a fallback
// picture instead: the file the request names in ALTSRC (inside the project directory), else the
// system's "missing.gif", else an empty HTML answer. The command never writes an error page.
//
// Only names of the project's columns reach SQL, quoted as identifiers; the key is written as a
// quoted text or, for number columns, only when it is wholly a decimal number. A fallback file is
// sent only when its bytes begin with a picture signature, so no other file can be read this way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto {

class CResponse;
class CServerRequest;

// The handler for the command table: reads "Project", "BinaryColumn", "KeyColumn", "Key" and
// "ALTSRC" and answers into `response`. Never throws.
void BinaryCommand(CServerRequest& request, CResponse& response);

// Sends the picture found in a stored value (count -1 or no bytes: none) through SendImage, or
// the fallback picture when there is none.
void SendStoredImage(CServerRequest& request, const unsigned char* bytes, long count,
                     CResponse& response);

// The fallback picture: ALTSRC when it is a relative path inside the project directory and its
// file is a picture, else "missing.gif" of the Zelto graphics directory when that is a picture,
// else nothing (the answer keeps its HTML header and empty body).
void SendFallbackImage(CServerRequest& request, CResponse& response);

// The key as written into SQL for a key column of ODBC type `sqlType`: a quoted text (single
// quotes doubled) for BIGINT, LONGVARCHAR, CHAR, DATE, TIME, TIMESTAMP and VARCHAR; for every
// other type the key itself when it is wholly a decimal number (optional sign, digits, optional
// point and digits), else nothing.
std::optional<std::string> KeyLiteral(std::string_view key, int sqlType);

}  // namespace zelto
