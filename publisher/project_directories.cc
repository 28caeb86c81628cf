/*
 * Turns the configured server directories and the names in a request into backslash-separated
 * paths, and creates directories on disk. ProjectDirectoriesFor does not check the name it joins,
 * so callers pass it through IsAcceptedProjectName first, as Publish does. An empty base stays
 * empty through every join, and EnsureDirectory then answers -1 for it.
 */
#include "publisher/project_directories.h"

#include <algorithm>

#include "platform/file_system.h"

namespace zelto {
namespace {

constexpr std::size_t kLongestDirectory = 254;

// Adds no separator of its own, so the tail has to begin with one.
std::string Joined(const std::string& base, std::string_view tail) {
  if (base.empty()) return std::string();
  return base + std::string(tail);
}

}  // namespace

std::string WebPathAsDirectory(std::string_view webPath) {
  std::string directory(webPath);
  std::replace(directory.begin(), directory.end(), '/', '\\');
  // Dropping the last separator keeps the later join single: "/projects/" becomes "\projects", and
  // with "\shop" added "\projects\shop".
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
  return directory;
}

ProjectDirectories ProjectDirectoriesFor(const ServerDirectories& configured,
                                         std::string_view projectName) {
  const std::string name = "\\" + std::string(projectName);
  ProjectDirectories directories;
  directories.project = Joined(configured.zlt, name);
  directories.cgi = directories.project;
  directories.icons = Joined(configured.webRootDir, WebPathAsDirectory(configured.zeltoIcons));
  directories.projectWeb =
      Joined(configured.webRootDir, WebPathAsDirectory(configured.serverProjectRootDir) + name);
  directories.graphics = Joined(configured.webRootDir, WebPathAsDirectory(configured.graphics));
  return directories;
}

bool IsAcceptedProjectName(std::string_view projectName) {
  for (char c : projectName) {
    // Where char is signed, bytes from 0x80 up would be negative and refused as control characters
    // without this cast.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (std::string_view("<>\"'&").find(c) != std::string_view::npos) return false;
  }
  return !projectName.empty() && !fs::IsAbsoluteOrDrive(projectName) &&
         !fs::HasHiddenComponent(projectName);
}

std::optional<std::string> LocalFileName(std::string_view localPath) {
  std::size_t separator = localPath.find_last_of("\\/");
  std::string_view name =
      separator == std::string_view::npos ? localPath : localPath.substr(separator + 1);
  if (name.empty() || name.front() == '.') return std::nullopt;
  return std::string(name);
}

std::string PathInDirectory(std::string_view directory, std::string_view fileName) {
  if (directory.empty()) return std::string();
  return std::string(directory) + "\\" + std::string(fileName);
}

int EnsureDirectory(std::string_view path, std::vector<std::string>* made) {
  if (path.empty() || path.size() > kLongestDirectory) return -1;
  if (fs::DirectoryExists(path)) return 0;
  // Every level from the left; a level that exists or cannot be made is passed over here.
  std::string native = fs::NativePath(path);
  // The loop cuts at each slash, so the last level needs one too: "a/b/" gives "a", then "a/b".
  if (native.back() != '/') native.push_back('/');
  for (std::size_t slash = native.find('/'); slash != std::string::npos;
       slash = native.find('/', slash + 1)) {
    if (slash == 0) continue;
    const std::string level = native.substr(0, slash);
    // Asked before creating, so that only levels new in this call are recorded; StoreUpload
    // removes the recorded ones when a publish fails.
    const bool existed = fs::DirectoryExists(level);
    if (fs::CreateDirectory(level) && !existed && made != nullptr) made->push_back(level);
  }
  // The directory's presence decides, so a level that another request made meanwhile does no harm.
  return fs::DirectoryExists(path) ? 1 : -1;
}

}  // namespace zelto
