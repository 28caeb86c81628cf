// Rewriting a small text file that several processes may change at once (the ODBC data-source
// files, the configuration file with its accounts). Each change reads, changes and replaces the
// file under an exclusive lock (flock(2) on the file itself), so that no change is lost to another
// one made at the same moment. The new text goes into a file of its own beside the old one, with
// the final mode and owner set before its first byte, is flushed and renamed over the old file:
// readers see the old file or the new one whole, and a writer killed at any moment leaves the old
// file as it was (a temporary file it leaves is removed by the next change of that file).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelto::fs {

// The mode of a file that a rewrite creates because it was missing: read and write for its owner,
// read for its group, nothing for others (the files may hold passwords).
inline constexpr unsigned kPrivateFileMode = 0640;

// Replaces the file at `path` by `change(current)`, where `current` is the file's text (empty
// when the file is missing). A symbolic link is followed: the file it leads to is replaced. A
// missing file is created with `newFileMode`; an existing one keeps its mode and owner, and when
// its owner cannot be kept nothing is written. Waits while another rewrite of the same file runs.
// True when the new text is in place; false when the file is as it was (a file that was missing
// stays missing).
[[nodiscard]] bool RewriteFileLocked(
    std::string_view path, unsigned newFileMode,
    const std::function<std::string(std::string_view current)>& change);

}  // namespace zelto::fs
