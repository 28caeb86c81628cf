// Symbolic links and whole directory trees: what publishing a project as one step needs (a folder
// per version, a link that names the live one and is replaced by one rename), and the pinning of
// link targets that lets a reader see one version only.
//
// While a LinkPins object is alive, every path the file functions are given (they all go through
// NativePath) has each symbolic link in its directory part resolved to the target that link named
// the first time the process looked at it in that scope; the last component is left as it is, so
// that a rename or removal still acts on the entry itself. A request that reads several files of
// a project whose folder link is switched meanwhile thus reads them all from the version it began
// with.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zelto::fs {

// The functions on links take `path` as given (no pinning): the last component may itself be a
// link.

// The target that symbolic link `path` names (as stored), or nothing when it is no symbolic link.
std::optional<std::string> LinkTarget(std::string_view path);

// Creates the symbolic link `path` naming `target` as given. False when it cannot (it exists).
[[nodiscard]] bool MakeLink(std::string_view target, std::string_view path);

// The two paths trade places in one step (both must exist). False when the file system cannot
// (some network file systems) or either is missing.
[[nodiscard]] bool ExchangePaths(std::string_view first, std::string_view second);

// Removes `path` and, for a directory, everything below it; links are removed, never followed.
// True when nothing is left.
[[nodiscard]] bool RemoveTree(std::string_view path);

// Copies the regular files, directories and symbolic links below directory `from` into the
// existing directory `to`, keeping the files' modification times and the links' targets as they
// are written; other files are left out. True when everything was copied.
[[nodiscard]] bool CopyTree(std::string_view from, std::string_view to);

// While alive, links keep the targets they were first seen with (see above). Scopes nest; the
// innermost one holds the targets.
class LinkPins {
 public:
  LinkPins();
  ~LinkPins();
  LinkPins(const LinkPins&) = delete;
  LinkPins& operator=(const LinkPins&) = delete;

  // `path` ('/'-separated) with every symbolic link on it, the last component included, replaced
  // by its pinned target.
  std::string Resolve(const std::string& path);

 private:
  std::optional<std::string> Pinned(const std::string& link);

  LinkPins* outer_;
  std::map<std::string, std::string> targets_;  // link path -> the target first read
};

// `path` with its directory part resolved by the innermost live LinkPins, or unchanged when there
// is none.
std::string PinnedPath(std::string path);

}  // namespace zelto::fs
