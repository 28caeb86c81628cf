// A whole project published as one step. The design tool asks for a stage ("StageProject"), a
// new version of the project's folder that starts as a copy of the live one; its "Publish"
// requests name the stage and write into it; "SwitchProject" then makes the stage the live folder
// by one rename of the folder's link, so that a reader sees all the old files or all the new
// ones, never a mix. Single-file publishing without a stage writes into the live folder as before.
//
// On disk, beside the project folder P of the project directory:
//   P                     a symbolic link naming ".P.versions/<version>" (relative, so that every
//                         server mounting the directory anywhere follows it)
//   .P.versions/<version> the versions: the live one, the one before it (readers that began on it
//                         may still be reading) and stages not yet switched
// A project whose folder is still a real directory becomes a link on its first switch: the folder
// and the link trade places in one step where the file system can (renameat2 RENAME_EXCHANGE),
// else by two renames between which the folder is briefly missing. Only the project folder is
// versioned: pages of the project web directory, icons and graphics are written in place, one
// file at a time, also when the request names a stage.
//
// Answers, besides the account and name refusals of Publish ("ERROR1420", "ERROR1421"):
//   StageProject   "OK <stage>"; "ERROR1400" when the stage cannot be made
//   SwitchProject  "OK"; "ERROR1423" for a stage that does not exist; "ERROR1424" when the
//                  switch cannot be made (the live folder is then unchanged)
//   Publish        with "stage": "ERROR1423" for a stage that does not exist
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "publisher/publish_request.h"

namespace zelto {

// Parameters "projectname", "username", "password".
void StageProject(CPublishRequest& request);

// Parameters "projectname", "username", "password", "stage".
void SwitchProject(CPublishRequest& request);

// The folder of stage `stage` of the request's project (its project directory set), or nothing
// when the stage name is not one that StageProject gives or the stage does not exist.
std::optional<std::string> StageDirectory(const CPublishRequest& request, std::string_view stage);

}  // namespace zelto
