// Where a project's files go on the server: the five directories of a project computed from the
// configured values, the names a request may use for projects and files, and the creation of a
// directory path. A project name is a path below the project directory whose levels are separated
// by `\` or `/` ("shop\sub" is the directory "sub" in "shop").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/server_config.h"

namespace zelto {

struct ProjectDirectories {
  std::string project;     // "ZLT" + "\" + project name
  std::string icons;       // "WebRootDir" + the "ZeltoICONS" web path as a directory
  std::string cgi;         // the same path as the project directory
  std::string projectWeb;  // "WebRootDir" + "ServerProjectRootDir" as a directory + "\" + name
  std::string graphics;    // "WebRootDir" + the "GRAPHICS" web path as a directory
};

// The five directories of project `projectName`. A directory whose base is not configured (an
// empty "ZLT" for the project and "cgi" directories, an empty "WebRootDir" for the others) is
// empty: nothing is ever stored below the file system's root for want of a configured value.
ProjectDirectories ProjectDirectoriesFor(const ServerDirectories& configured,
                                         std::string_view projectName);

// A web path as a directory below the web root: every '/' becomes '\' and one trailing '\' is
// dropped ("/graphics/" -> "\graphics").
std::string WebPathAsDirectory(std::string_view webPath);

// False for a project name that is empty, absolute, holds a drive colon, a level beginning with
// '.' (".." among them), a control character or markup ('<', '>', '"', '\'', '&').
bool IsAcceptedProjectName(std::string_view projectName);

// The file name with its extension of a designer's local path (what follows the last '\' or '/'),
// or nothing when that is empty or begins with '.' (".", ".." and hidden names, which no command
// serves).
std::optional<std::string> LocalFileName(std::string_view localPath);

// `directory` + "\" + `fileName`, or empty when the directory is not configured (empty).
std::string PathInDirectory(std::string_view directory, std::string_view fileName);

// Makes sure the directory exists, creating every missing level: 0 if it existed, 1 if it was
// created, -1 if it does not exist afterwards (also for an empty path or one of more than 254
// characters). Each level this call made is appended to `made` when given, outermost first.
int EnsureDirectory(std::string_view path, std::vector<std::string>* made = nullptr);

}  // namespace zelto
