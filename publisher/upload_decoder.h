// Decoding an uploaded file in place. The stored upload text is one MIME body part or more: header
// lines ("Content-Type" with the file's name, "Content-transfer-encoding: base64"), a blank line
// and the file's bytes in base64. The decoder streams: it reads the text in lines of at most 79
// characters, writes the decoded bytes to a new file of its own in the same directory, deletes the
// text and gives the decoded file the text's name.
#pragma once

#include <string_view>

namespace zelto {

// Result codes of DecodeUploadFile.
enum UploadDecodeResult : int {
  kDecodeOk = 0,             // the file now holds the decoded bytes
  kDecodeCannotOpen = 1201,  // the stored text cannot be opened for reading
  // The decoded file cannot be created or written, or data lines follow in a part whose transfer
  // encoding is not base64.
  kDecodeCannotWrite = 1202,
  kDecodeCannotDelete = 1203,  // the stored text cannot be deleted after decoding
  // The decoded file cannot be given the final name; among other causes no data was decoded, so
  // there is no decoded file (the stored text has been deleted then).
  kDecodeCannotRename = 1204,
  kDecodeSecondName = 1205,  // a part after the first names a file in its "Content-Type" header
};

// Decodes the upload text stored at `path` in place and returns a result code. A later part with
// data replaces the bytes of an earlier one; a later part without data leaves them. On every
// failure no decoded file is left behind; on 1201, 1202 and 1205 the stored text stays in place.
[[nodiscard]] UploadDecodeResult DecodeUploadFile(std::string_view path);

}  // namespace zelto
