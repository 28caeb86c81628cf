// "FileNewer": which of the design tool's local files are newer than the server's copies.
#pragma once

#include "publisher/publish_request.h"

namespace zelto {

// Parameters "projectname" and "buffer". "buffer" is split at commas and line feeds (empty fields
// skipped, a carriage return stays in its field) and read four fields at a time: kind, local
// path, local date, local time; a trailing shorter group is ignored. Each group answers "TRUE,"
// when date + "," + time is greater, byte by byte, than the file-time text of the server file
// (the kind's directory + the local file name), else "FALSE,"; a group whose kind or file name is
// refused answers "FALSE,". A refused project name answers "ERROR1421" alone.
void FileNewer(CPublishRequest& request);

}  // namespace zelto
