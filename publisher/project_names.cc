#include "publisher/project_names.h"

#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "text/encodings.h"

namespace zelto {
namespace {

// A directory's name as the list shows it: HTML-escaped, with control characters (the tab that
// ends an entry among them) as numeric character references.
std::string ListedName(std::string_view name) {
  std::string listed;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      listed += "&#" + std::to_string(byte) + ";";
    } else {
      AppendHtmlEscaped(listed, std::string_view(&c, 1));
    }
  }
  return listed;
}

// Appends the subdirectories of `directory` (shown as `relative`) and theirs to `list`.
// `ancestors` holds the resolved paths of the directories being walked, so that a link back to
// one of them ends that branch.
void ListBelow(const std::string& directory, const std::string& relative,
               std::vector<std::string>& ancestors, std::string& list) {
  std::optional<std::vector<fs::DirectoryEntry>> entries = fs::ListDirectory(directory);
  if (!entries) return;
  for (const fs::DirectoryEntry& entry : *entries) {
    // Names beginning with '.' are the server's own (a project's versions), never projects.
    if (!entry.isDirectory || entry.name.front() == '.') continue;
    const std::string path = directory + "/" + entry.name;
    const std::string name = ListedName(entry.name);
    const std::string shown = relative.empty() ? name : relative + "\\" + name;
    list += shown;
    list += '\t';
    std::optional<std::string> resolved = fs::CanonicalPath(path);
    if (!resolved) continue;
    bool seen = false;
    for (const std::string& ancestor : ancestors) seen = seen || ancestor == *resolved;
    if (seen) continue;
    ancestors.push_back(*resolved);
    ListBelow(path, shown, ancestors, list);
    ancestors.pop_back();
  }
}

}  // namespace

void ProjectNames(CPublishRequest& request) {
  const std::string root = fs::NativePath(request.directories.zlt);
  std::optional<std::string> resolved = root.empty() ? std::nullopt : fs::CanonicalPath(root);
  if (!resolved || !fs::DirectoryExists(root) || !fs::ListDirectory(root)) {
    request.AppendPage("ERROR1416");
    return;
  }
  std::vector<std::string> ancestors{*resolved};
  std::string list;
  ListBelow(root, "", ancestors, list);
  request.AppendPage(list.empty() ? "ERROR1415" : list);
}

}  // namespace zelto
