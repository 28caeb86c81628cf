/*
 * Tells the client, for each group of four fields, whether its file is newer than the server's.
 * The project name is checked before anything else because the directories set from it locate the
 * server file of each group.
 */
#include "publisher/file_newer.h"

#include <optional>
#include <string>
#include <vector>

#include "publisher/file_kinds.h"
#include "publisher/file_time.h"
#include "publisher/project_directories.h"

namespace zelto {
namespace {

std::vector<std::string> BufferFields(std::string_view buffer) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start <= buffer.size()) {
    std::size_t end = buffer.find_first_of(",\n", start);
    if (end == std::string_view::npos) end = buffer.size();
    // Adjacent separators give end == start, so "a,,b" yields just "a" and "b".
    if (end > start) fields.emplace_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// `group` must point at four consecutive fields; the loop in FileNewer guarantees that.
bool LocalIsNewer(const CPublishRequest& request, const std::string* group) {
  const FileKind* kind = FindFileKind(group[0]);
  std::optional<std::string> fileName = LocalFileName(group[1]);
  if (kind == nullptr || !fileName) return false;
  const std::string server = PathInDirectory(DirectoryPath(request, kind->target), *fileName);
  // A missing server file gives "00000000,000000", so a local date such as "20010315" counts as
  // newer.
  return group[2] + "," + group[3] > FileTimeText(server);
}

}  // namespace

void FileNewer(CPublishRequest& request) {
  const std::string projectName = request.GetParam("projectname");
  if (!IsAcceptedProjectName(projectName)) {
    request.AppendPage("ERROR1421");
    return;
  }
  request.SetProjectDirectories(projectName);
  const std::vector<std::string> fields = BufferFields(request.GetParam("buffer"));
  for (std::size_t i = 0; i + 4 <= fields.size(); i += 4) {
    request.AppendPage(LocalIsNewer(request, &fields[i]) ? "TRUE," : "FALSE,");
  }
}

}  // namespace zelto
