// "ProjectNames": the directories below the project directory.
#pragma once

#include "publisher/publish_request.h"

namespace zelto {

// Lists every directory below the "ZLT" directory, depth first, each before its own
// subdirectories, siblings in name order: its path relative to "ZLT" with '\' between levels,
// then a tab. Names are HTML-escaped, control characters written as "&#N;"; a directory whose name
// begins with '.' is left out with everything below it. A directory reached again through a
// symbolic link is listed but not entered again.
// "ERROR1415" when there is none, "ERROR1416" when the "ZLT" directory cannot be read.
void ProjectNames(CPublishRequest& request);

}  // namespace zelto
