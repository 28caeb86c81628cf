/*
 * Works on symbolic links themselves and on directory trees, and rewrites paths so that links keep
 * their first-seen targets. The link functions only convert separators, while PinnedPath, which
 * NativePath calls, sends the directory part through the innermost LinkPins. Live LinkPins objects
 * form a stack chained by outer_, so they must be destroyed in reverse order of creation.
 */
#include "platform/file_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/environment.h"
#include "platform/file_system.h"

namespace zelto::fs {
namespace {

LinkPins* innermost = nullptr;

// readlink(2) of a path that lstat(2) calls a link; nothing otherwise.
std::optional<std::string> ReadLinkAt(const std::string& native) {
  struct stat info {};
  if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  // The link may be replaced by a longer one between the two calls, hence the spare room. readlink
  // cuts silently, so a result that fills the buffer is rejected below as possibly incomplete.
  std::vector<char> buffer(static_cast<std::size_t>(info.st_size) + 256);
  ssize_t length = ::readlink(native.c_str(), buffer.data(), buffer.size());
  if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The path with '/' separators and no pinning: links themselves are what these functions handle.
std::string LinkPath(std::string_view path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string Join(const std::string& directory, const std::string& name) {
  // An empty directory means a relative path; adding a slash here would make it absolute.
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

std::optional<std::string> LinkTarget(std::string_view path) { return ReadLinkAt(LinkPath(path)); }

bool MakeLink(std::string_view target, std::string_view path) {
  return env::Current().MakeLink(std::string(target), LinkPath(path)) == 0;
}

bool ExchangePaths(std::string_view first, std::string_view second) {
  return env::Current().Exchange(LinkPath(first), LinkPath(second)) == 0;
}

bool RemoveTree(std::string_view path) {
  const std::string native = LinkPath(path);
  struct stat info {};
  if (::lstat(native.c_str(), &info) != 0) return true;
  // lstat does not follow links, so a link to a directory lands here and is unlinked, leaving its
  // target's contents alone.
  if (!S_ISDIR(info.st_mode)) return env::Current().Remove(native) == 0;
  bool ok = true;
  if (std::optional<std::vector<DirectoryEntry>> entries = ListDirectory(native)) {
    // The recursive call stands before `&& ok`, so the remaining entries are still removed after
    // one has failed.
    for (const DirectoryEntry& entry : *entries) ok = RemoveTree(native + "/" + entry.name) && ok;
  }
  return env::Current().RemoveDirectory(native) == 0 && ok;
}

bool CopyTree(std::string_view from, std::string_view to) {
  const std::string source = NativePath(from), target = NativePath(to);
  std::optional<std::vector<DirectoryEntry>> entries = ListDirectory(source);
  if (!entries) return false;
  bool ok = true;
  for (const DirectoryEntry& entry : *entries) {
    const std::string in = source + "/" + entry.name, out = target + "/" + entry.name;
    // Links must be tested first: isDirectory follows them, so a link to a directory would
    // otherwise be copied as a whole tree.
    if (std::optional<std::string> link = LinkTarget(in)) {
      ok = MakeLink(*link, out) && ok;
    } else if (entry.isDirectory) {
      ok = CreateDirectory(out) && CopyTree(in, out) && ok;
    } else if (FileExists(in)) {
      std::optional<std::string> bytes = ReadFile(in);
      std::optional<std::int64_t> time = ModificationTime(in);
      // The time is set after the write, which would otherwise stamp the copy with the current
      // time.
      ok = bytes && WriteFileAtomic(out, *bytes) && time && SetModificationTime(out, *time) && ok;
    }
  }
  return ok;
}

LinkPins::LinkPins() : outer_(innermost) { innermost = this; }

LinkPins::~LinkPins() { innermost = outer_; }

std::optional<std::string> LinkPins::Pinned(const std::string& link) {
  if (auto it = targets_.find(link); it != targets_.end()) return it->second;
  std::optional<std::string> target = ReadLinkAt(link);
  // Only links are remembered. A path that is no link yet is looked at again next time, so a link
  // created there later in the scope is pinned from then on.
  if (target) targets_.emplace(link, *target);
  return target;
}

// Walks the path from the left and starts over after each link, since a target may contain links
// too. With /a/live naming v1, "/a/live/f" becomes "/a/v1/f" in the first round, and the second
// round finds nothing more to follow.
std::string LinkPins::Resolve(const std::string& path) {
  std::string current = path;
  // A chain of links ends after 40 of them, as the kernel's own resolution does.
  for (int links = 0; links < 40; ++links) {
    std::string done = !current.empty() && current.front() == '/' ? "/" : "";
    std::vector<std::string> parts = PathComponents(current);
    bool followed = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string candidate = Join(done, parts[i]);
      // Dot components are never links themselves; they stay in the text for the kernel to
      // interpret.
      std::optional<std::string> target =
          parts[i] == "." || parts[i] == ".." ? std::nullopt : Pinned(candidate);
      if (!target) {
        done = candidate;
        continue;
      }
      // A relative target counts from the directory that holds the link, which is `done`; an
      // absolute one discards what was walked so far.
      std::string next = !target->empty() && target->front() == '/' ? *target : Join(done, *target);
      for (std::size_t j = i + 1; j < parts.size(); ++j) next = Join(next, parts[j]);
      current = next;
      followed = true;
      break;
    }
    // The rejoined path has lost repeated slashes; an empty input is returned as it came.
    if (!followed) return done.empty() ? current : done;
  }
  return current;
}

std::string PinnedPath(std::string path) {
  if (innermost == nullptr) return path;
  // The last component is the entry itself (a rename or removal acts on it); the directories
  // above it are pinned.
  const std::size_t slash = path.find_last_of('/');
  // A bare name, or an entry directly below the root, has no directory part that could contain a
  // link.
  if (slash == std::string::npos || slash == 0) return path;
  std::string name = path.substr(slash);
  while (!name.empty() && name.size() > 1 && name.back() == '/') name.pop_back();
  return innermost->Resolve(path.substr(0, slash)) + name;
}

}  // namespace zelto::fs
