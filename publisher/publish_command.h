// "Publish": stores one uploaded file of a project in the directory its kind belongs to. The
// upload text and the decoded bytes go to files of their own in the target directory, and the
// target is replaced by one rename only when the answer is "OK": on every other answer the earlier
// file of that name is unchanged and no file of the upload is left, and uploads of one target at
// the same time leave one whole file equal to one of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "publisher/publish_request.h"

namespace zelto {

// Parameters "projectname", "username", "password", "localfile", "type", "FileSize", "data", and
// "stage" when the file belongs to a whole-project publish (publisher/project_stage.h): the kinds
// of the project folder then go to the stage, and a stage that does not exist is "ERROR1423".
// Answers "OK"; "ERROR1420" when the account check fails, "ERROR1421" for a refused project or
// file name, "ERROR1422" for a "type" that names no kind; the directory words "ERROR1400" to
// "ERROR1404"; "ERROR1416" (no file can be created in the target directory), "ERROR1410"
// (nothing written, also for empty "data"), "ERROR: %d Encoding file" (decoder result),
// "ERROR1411", "ERROR1414" (size differs from "FileSize").
void Publish(CPublishRequest& request);

// Turns back into '+' every space of the base64 text: from three characters after the first
// "base64" in `data`, or from position 203 when there is none, to the end.
void RestorePlusSigns(std::string& data);

// "FileSize" as a number: leading white space, an optional sign, decimal digits (saturating).
std::int64_t ParseFileSize(std::string_view text);

// True if `announced` is -1 (no size) or the file's size equals it.
bool SizeMatches(std::string_view path, std::int64_t announced);

}  // namespace zelto
